# How long FreeCAD's posts take on one large Adaptive operation: usipost_post from export()
# called to the programs published and to the listing returned, against FreeCAD's linuxcnc_post.
# Run by scripts/bench-freecad-post, which says what the environment holds.
import os
import sys
import time

sys.path.insert(0, os.environ["USIPOST_TEST_DIR"])
import PathScripts.PathPreferences as PathPreferences  # noqa: E402
import PathScripts.PathPost as PathPost  # noqa: E402
from PathScripts.PathPostProcessor import PostProcessor  # noqa: E402

import freecad_jobs  # noqa: E402

WORK = os.environ["USIPOST_WORK"]
SCALE = float(os.environ.get("USIPOST_SCALE", "21"))


def main():
    PathPreferences.preferences().SetString(PathPreferences.DefaultFilePath,
                                            os.environ["USIPOST_POST_DIR"])
    started = time.time()
    b = freecad_jobs.Builder("Bench", scale=SCALE)
    model = b.job.Model.Group[0]
    b.operation("PathAdaptive", "Adaptive", "TC: 5mm Endmill",
                Base=[(model, [freecad_jobs.pocket_floor(model)])], StepOver=3, StepDown=0.25, Tolerance=0.01)
    for op in list(b.job.Operations.Group):
        if op.Label != "Adaptive":
            b.job.Operations.removeObject(op)
    commands = len(b.job.Operations.Group[0].Path.Commands)
    made = time.time() - started
    objects = [o for sub in PathPost.CommandPathPost().buildPostList(b.job) for o in sub]
    post = PostProcessor.load("usipost")
    published = {}
    listing = post.script.decoded_listing

    def timed_listing(usipost, files):
        published["at"] = time.time()
        return listing(usipost, files)

    post.script.decoded_listing = timed_listing
    args = "--profile=%s --section=FREECAD --tools=%s --keep-depths --usipost=%s" % (
        os.environ["USIPOST_PROFILE"], os.path.join(WORK, "tools.db"), os.environ["USIPOST"])
    start = time.time()
    text = post.export(objects, os.path.join(WORK, "adaptive.nc"), args)
    done = time.time()
    linuxcnc = PostProcessor.load("linuxcnc")
    lstart = time.time()
    linuxcnc.export(objects, os.path.join(WORK, "adaptive.ngc"), "--no-show-editor")
    lend = time.time()
    print("RESULT adaptive of %d commands, made in %.1f s" % (commands, made))
    print("RESULT usipost_post: %.2f s from export() to published, %.2f s to the listing "
          "returned (%d characters)" % (published["at"] - start, done - start, len(text)))
    print("RESULT linuxcnc_post: %.2f s" % (lend - lstart))


main()
sys.stdout.flush()
os._exit(0)
