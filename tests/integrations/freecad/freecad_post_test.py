# Posts FreeCAD CAM jobs headless through usipost_post (loaded by FreeCAD's own post loader from
# the post path, as a user selects it) and through FreeCAD's linuxcnc_post, and checks that the
# usipost programs lie on the LinuxCNC program's path within the machine increment, that each
# tool controller's tool, speed and feeds arrived, and that the wear was booked once.
# Run by freecadcmd; the environment names the command, the post's folder and a work folder:
#   USIPOST=build/bin/usipost USIPOST_POST_DIR=integrations/freecad USIPOST_WORK=/tmp/w \
#   USIPOST_JOBS=ci|full freecadcmd tests/integrations/freecad/freecad_post_test.py
import json
import os
import re
import shutil
import subprocess
import sys
import traceback

HERE = os.path.dirname(os.path.abspath(__file__)) if "__file__" in globals() else \
    os.environ["USIPOST_TEST_DIR"]
sys.path.insert(0, HERE)

import FreeCAD  # noqa: E402
import PathScripts.PathPreferences as PathPreferences  # noqa: E402
from PathScripts.PathPostProcessor import PostProcessor  # noqa: E402

import freecad_jobs  # noqa: E402
import path_check  # noqa: E402

USIPOST = os.path.abspath(os.environ["USIPOST"])
WORK = os.path.abspath(os.environ["USIPOST_WORK"])
PROFILE = os.path.join(HERE, "freecad_machine.ini")
INCREMENT_MM = 0.001
EM, FINISH, DRILL = "TC: 5mm Endmill", "TC: 5mm Endmill finish", "TC: 5mm Drill"
CHAMFER, VBIT, THREAD = "TC: 45 Chamfer", "TC: 60 Vbit", "TC: Thread cutter"


def floor(b):
    return [(b.job.Model.Group[0], [freecad_jobs.pocket_floor(b.job.Model.Group[0])])]


def hole(b):
    return [(b.job.Model.Group[0], [freecad_jobs.hole_wall(b.job.Model.Group[0])])]


def top(b):
    return [(b.job.Model.Group[0], [freecad_jobs.top_face(b.job.Model.Group[0])])]


# G-code a Custom operation holds: what FreeCAD's own operations do not write (a G73 cycle
# under G99, arcs in the XZ and YZ planes, a full circle, a helix of more than one turn).
CUSTOM_GCODE = ["G0 X10 Y5 Z12", "G99", "G73 X10 Y5 Z-2 R3 Q0.7 F100", "G73 X14 Y5 Z-2 R3 Q0.7", "G80",
                "G0 Z2", "G1 X5 Y35 Z1 F200", "G18", "G2 X9 Z1 I2 K0", "G3 X5 Z1 I-2 K0",
                "G19", "G3 Y31 Z1 J-2 K0", "G17", "G2 X5 Y31 I0 J2", "G3 X5 Y31 Z-1 I0 J2",
                "G0 Z12"]


def build(kind):
    """The CI job: several operations on one plate with all six tool controllers; the full
    job adds every other operation and dressup."""
    b = freecad_jobs.Builder("CI" if kind == "ci" else "Full")
    profile = b.operation("PathProfile", "Profile outside", EM)
    b.dress("tags", profile)
    b.operation("PathPocketShape", "PocketShape", EM, Base=floor)
    pocket_profile = b.operation("PathProfile", "Profile pocket", FINISH, Base=floor,
                                 processHoles=False)
    b.dress("dogbone", pocket_profile)
    b.operation("PathDrilling", "Drilling G83", DRILL, Base=hole, PeckEnabled=True,
                PeckDepth=1.5)
    b.operation("PathHelix", "Helix", EM, Base=hole)
    b.operation("PathDeburr", "Deburr", CHAMFER, Base=top)
    text = b.text("FC", 5, 30, 6)
    b.operation("PathEngrave", "Engrave", VBIT, BaseShapes=[text])
    custom = b.operation("PathCustom", "Custom", DRILL)
    custom.Gcode = CUSTOM_GCODE
    if kind == "full":
        lead = b.operation("PathProfile", "Profile lead", FINISH, OffsetExtra=0.5)
        b.dress("leadinout", lead)
        ramp = b.operation("PathProfile", "Profile ramp", EM, Base=floor, processHoles=False,
                           OffsetExtra=-0.5)
        b.dress("ramp", ramp)
        b.operation("PathPocket", "Pocket", FINISH, Base=floor)
        b.operation("PathAdaptive", "Adaptive", EM, Base=floor)
        b.operation("PathMillFace", "MillFace", EM)
        b.operation("PathDrilling", "Drilling G81", DRILL, Base=hole)
        b.operation("PathDrilling", "Drilling G82", DRILL, Base=hole, DwellEnabled=True,
                    DwellTime=0.5)
        b.operation("PathThreadMilling", "ThreadMilling", THREAD, Base=hole)
        b.operation("PathSlot", "Slot", EM, Base=floor)
    b.doc.recompute()
    return b


def post_list(job):
    import PathScripts.PathPost as PathPost

    lists = PathPost.CommandPathPost().buildPostList(job)
    return [obj for sub in lists for obj in sub]


def tools_in(db):
    done = subprocess.run([USIPOST, "tools", "export", "--db", db], capture_output=True,
                          text=True, check=True)
    return {t["name"]: t for t in json.loads(done.stdout)["tools"]}


def used(tools):
    return {name: sum(c["used"] for c in t["copies"]) for name, t in tools.items()}


class Checks:
    def __init__(self):
        self.passed, self.failed = 0, 0

    def check(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print("FAILED: " + what)


def linuxcnc_program(objects, folder):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "part.ngc")
    post = PostProcessor.load("linuxcnc")
    post.export(objects, path, "--no-show-editor --precision=6 --no-header")
    return path


def operation_blocks(ngc, labels):
    """The operations of the LinuxCNC program with the tool number and S in force."""
    blocks, current, tool, speed = [], None, None, None
    for line in open(ngc):
        line = line.strip()
        m = re.match(r"\(begin operation: (.*)\)", line)
        if m:
            current = None
            if m.group(1) in labels:
                current = {"label": m.group(1), "T": tool, "S": speed}
                blocks.append(current)
        t = re.match(r"M6 T(\d+)", line)
        if t:
            tool = int(t.group(1))
        s = re.match(r"M3 S(\d+(\.\d*)?)", line)
        if s:
            speed = float(s.group(1))
    return blocks


def program_heads(usipost_text):
    """Per program of the listing: tool name, reference, T, S, cut and plunge feeds (mm/min)."""
    heads = []
    for m in re.finditer(r"\(TOOL ([^,]*), REFERENCE ([^,]*), DIAMETER ([\d.]+) MM\)\s*\n"
                         r".*?T(\d+) M6 S(\d+) M3 \(CUT F([\d.]+) PLUNGE F([\d.]+)\)", usipost_text):
        heads.append({"tool": m.group(1), "reference": m.group(2), "diameter": float(m.group(3)),
                      "T": int(m.group(4)), "S": float(m.group(5)), "cut": float(m.group(6)),
                      "plunge": float(m.group(7))})
    return heads


# A tool the database has before the first export: its wear stays, the controller's values
# replace its stale speed and feeds.
SEEDED = {"name": "T2", "kind": "flat", "dim0": 0.005, "speed_nominal": 999, "feed_cut": 9,
          "reference": "old drill", "copies": [{"t": 2, "used": 5.0, "life": 1000}]}


def seed_database(db, folder):
    path = os.path.join(folder, "seed.json")
    with open(path, "w") as f:
        json.dump({"tools": [SEEDED]}, f)
    subprocess.run([USIPOST, "tools", "import", path, "--db", db], check=True,
                   capture_output=True)


def check_job(c, kind):
    b = build(kind)
    folder = os.path.join(WORK, kind)
    shutil.rmtree(folder, ignore_errors=True)
    objects = post_list(b.job)
    ngc = linuxcnc_program(objects, os.path.join(folder, "linuxcnc"))
    moves = path_check.rs274_moves(ngc)
    db = os.path.join(folder, "tools.db")
    out = os.path.join(folder, "usipost")
    os.makedirs(out, exist_ok=True)
    seed_database(db, folder)
    post = PostProcessor.load("usipost")
    c.check(post.tooltip is not None and post.tooltipArgs is not None, "TOOLTIP and TOOLTIP_ARGS")
    args = "--profile=%s --section=FREECAD --tools=%s --usipost=%s --keep-depths --listing" % (
        PROFILE, db, USIPOST)
    check_failure(c, kind, post, objects, out, args, db)
    listing = post.export(objects, os.path.join(out, "part.nc"), args)
    programs = sorted((f for f in os.listdir(out) if f.endswith(".nc")),
                      key=lambda n: int(n.split("-")[-1].split(".")[0]))
    controllers, tc = {}, None
    for o in objects:
        if hasattr(o, "ToolNumber"):
            tc = o
        elif hasattr(o, "Proxy"):
            controllers[o.Label] = tc
    c.check(len(programs) == len(controllers), "%s: %d programs for %d operations"
            % (kind, len(programs), len(controllers)))
    points = []
    for name in programs:
        points += path_check.program_points(USIPOST, os.path.join(out, name))
    far = path_check.off_path(points, moves, INCREMENT_MM)
    c.check(not far, "%s: %d of %d points off the LinuxCNC path, first %s"
            % (kind, len(far), len(points), far[:3]))
    missing = path_check.missing_ends(moves, points, INCREMENT_MM)
    c.check(not missing, "%s: %d ends of cuts of the LinuxCNC program missing, first %s"
            % (kind, len(missing), missing[:3]))
    check_tools(c, kind, controllers, listing, ngc, db)
    check_wear(c, kind, post, objects, out, args, db)
    check_layers(c, kind, post, b, folder)
    check_listing(c, kind, post, listing, [os.path.join(out, p) for p in programs])
    FreeCAD.closeDocument(b.doc.Name)


def check_listing(c, kind, post, listing, programs):
    """The listing FreeCAD shows is the decoded programs, cut at LISTING_LINES lines each."""
    whole = "\n".join(subprocess.run([USIPOST, "decode", p], capture_output=True, text=True,
                                     check=True).stdout for p in programs)
    c.check(listing == whole and "O0100" in listing, "%s: the listing is the decoded programs"
            % kind)
    kept = post.script.LISTING_LINES
    post.script.LISTING_LINES = 3
    try:
        cut = post.script.decoded_listing(USIPOST, programs[:1])
    finally:
        post.script.LISTING_LINES = kept
    lines = cut.splitlines()
    c.check(lines[:3] == whole.splitlines()[:3] and len(lines) == 4
            and lines[3] == "... more: usipost decode " + programs[0],
            "%s: a long listing is cut: %s" % (kind, lines))


def check_layers(c, kind, post, b, folder):
    """Layers follow FreeCAD's "order output by": a run of operations of one tool controller
    (by tool, and by fixture), or each operation (by operation)."""
    for order in ("Tool", "Fixture", "Operation"):
        b.job.OrderOutputBy = order
        objects = post_list(b.job)
        work = os.path.join(folder, "layers-" + order)
        os.makedirs(work)
        job_file = post.script.write_job(objects, "x", work, "")[0]
        layers = json.load(open(job_file))["layers"]
        ops, runs, last = [], [], None
        for o in objects:
            if hasattr(o, "ToolNumber"):
                tc = o
            elif hasattr(o, "Proxy"):
                ops.append(o.Label)
                if order == "Operation" or tc is not last:
                    runs.append([])
                runs[-1].append(o.Label)
                last = tc
        got = [[t["name"] for t in layer["toolpaths"]] for layer in layers]
        c.check(got == runs and len(runs) > 1, "%s: layers ordered by %s: %s, wanted %s"
                % (kind, order, got, runs))


def check_failure(c, kind, post, objects, out, args, db):
    """A failed export raises usipost's own message, publishes nothing and takes back the tools
    the post added and the values it changed."""
    before = tools_in(db)
    try:
        post.export(objects, os.path.join(out, "part.nc"), args.replace("FREECAD", "NO_SUCH"))
        c.check(False, "%s: an export with a missing profile section fails" % kind)
    except Exception as e:
        c.check(str(e).startswith("usipost: error:") and "NO_SUCH" in str(e),
                "%s: the failure says usipost's message: %s" % (kind, e))
    c.check(os.listdir(out) == [], "%s: nothing published: %s" % (kind, os.listdir(out)))
    c.check(tools_in(db) == before, "%s: the tool database is as before the failed export" % kind)
    for argstring, words in (("--section=FREECAD", "--profile"),
                             (args + " --bogus", "--bogus")):
        try:
            post.export(objects, os.path.join(out, "part.nc"), argstring)
            c.check(False, "%s: %s refused" % (kind, argstring))
        except Exception as e:
            c.check(words in str(e), "%s: bad arguments named: %s" % (kind, e))


def check_tools(c, kind, controllers, listing, ngc, db):
    heads = program_heads(listing)
    blocks = operation_blocks(ngc, controllers)
    c.check(len(heads) == len(blocks) and len(heads) > 0, "%s: %d program heads, %d operations "
            "in the LinuxCNC program" % (kind, len(heads), len(blocks)))
    tools = tools_in(db)
    for head, block in zip(heads, blocks):
        where = "%s, %s" % (kind, block["label"])
        c.check(head["T"] == block["T"], "%s: T%s, LinuxCNC T%s" % (where, head["T"], block["T"]))
        c.check(head["S"] == block["S"], "%s: S%s, LinuxCNC S%s" % (where, head["S"], block["S"]))
        tc = controllers[block["label"]]
        feeds = {round(tc.HorizFeed.Value * 60, 3), round(tc.VertFeed.Value * 60, 3)}
        c.check({head["cut"], head["plunge"]} == feeds, "%s: feeds %s and %s, the controller's %s"
                % (where, head["cut"], head["plunge"], sorted(feeds)))
        c.check(head["tool"] in tools, "%s: tool %s in the database" % (where, head["tool"]))
    drill = tools["T2"]
    c.check((drill["speed_nominal"], drill["reference"]) == (3000, "5mm Drill"),
            "%s: the stored T2 takes the controller's speed and bit: %s, %s"
            % (kind, drill["speed_nominal"], drill["reference"]))
    c.check(abs(drill["feed_cut"] - 3.0 * 60 / 1000) < 1e-12 and drill["copies"][0]["life"] == 1000,
            "%s: T2's feed from the controller, its copy as stored" % kind)
    endmills = {h["tool"] for h in heads if h["T"] == 1}
    c.check(endmills == {"T1 " + freecad_jobs.CONTROLLERS[0][0],
                         "T1 " + freecad_jobs.CONTROLLERS[1][0]},
            "%s: the two controllers of tool 1 stay distinct: %s" % (kind, sorted(endmills)))


def check_wear(c, kind, post, objects, out, args, db):
    """Each export books its wear once: a second export of the same job books as much again.
    This one also asks for the 3D views."""
    first = used(tools_in(db))
    post.export(objects, os.path.join(out, "part.nc"), args + " --force --view")
    second = used(tools_in(db))
    programs = [f for f in os.listdir(out) if f.endswith(".nc")]
    c.check(all(os.path.exists(os.path.join(out, p + ".html")) for p in programs),
            "%s: --view writes a 3D view beside each program" % kind)
    for name, value in second.items():
        seeded = SEEDED["copies"][0]["used"] if name == SEEDED["name"] else 0
        booked = first[name] - seeded
        c.check(booked > 0, "%s: tool %s has wear booked" % (kind, name))
        c.check(abs((value - first[name]) - booked) < 1e-9 * max(1, value),
                "%s: tool %s: %s booked by the first export, %s by the second"
                % (kind, name, booked, value - first[name]))


def main():
    # FreeCAD lists the posts it finds in the CAM workbench's default file path: point it at the
    # post's folder as a user would in the preferences.
    PathPreferences.preferences().SetString(PathPreferences.DefaultFilePath,
                                            os.path.abspath(os.environ["USIPOST_POST_DIR"]))
    c = Checks()
    c.check("usipost" in PathPreferences.allAvailablePostProcessors(), "usipost is listed")
    for kind in os.environ.get("USIPOST_JOBS", "ci").split(","):
        check_job(c, kind)
    print("%d passed, %d failed" % (c.passed, c.failed))
    return 1 if c.failed else 0


try:
    code = main()
except Exception:
    traceback.print_exc()
    code = 1
sys.stdout.flush()
# freecadcmd ends with status 0 after an exception; the status must say the test failed.
os._exit(code)
