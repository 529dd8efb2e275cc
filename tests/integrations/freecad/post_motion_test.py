# The FreeCAD post's motion without FreeCAD: path commands as FreeCAD holds them (names and
# parameters) through the post's converter, held against the command's G-code import (lines,
# arcs, the first moves: the records must be the same doubles) and against LinuxCNC's
# interpreter rs274 (drilling cycles: the same moves), and its arguments and refusals.
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.environ.get("USIPOST_POST_DIR", os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "integrations", "freecad")))
import usipost_post as post  # noqa: E402

import path_check  # noqa: E402  (beside this file)

USIPOST = os.environ.get("USIPOST", "usipost")


class Command:
    """A path command as FreeCAD's Path.Command shows it to a post."""

    def __init__(self, line):
        words = re.findall(r"([A-Z])\s*([-+]?[\d.]+)", line.upper())
        self.Name = words[0][0] + words[0][1] if words else line
        self.Parameters = {letter: float(value) for letter, value in words[1:]}
        self.line = line

    def toGCode(self):
        return self.line


def convert(lines):
    """The records the post writes for `lines`, as (type, end, centre) in millimetres."""
    with tempfile.TemporaryDirectory() as folder:
        m = post.Motion()
        m.where = "operation Test"
        m.sink = post.RecordSink(os.path.join(folder, "1.rec"))
        try:
            post.convert_path(m, [Command(line) for line in lines])
        finally:
            m.sink.close()
        data = open(os.path.join(folder, "1.rec"), "rb").read()
    return [(r[0], tuple(v * 1000 for v in r[1:4]), tuple(v * 1000 for v in r[4:7]))
            for r in post.RECORD.iter_unpack(data)]


def imported(lines):
    """The records `usipost import` writes for the same program."""
    with tempfile.TemporaryDirectory() as folder:
        program = os.path.join(folder, "p.nc")
        with open(program, "w") as f:
            f.write("\n".join(lines) + "\nM2\n")
        done = subprocess.run([USIPOST, "import", program, "-o", os.path.join(folder, "p.json"),
                               "--quiet"], capture_output=True, text=True)
        if done.returncode != 0:
            raise AssertionError("usipost import: " + done.stderr)
        job = json.load(open(os.path.join(folder, "p.json")))
    records = []
    for layer in job["layers"]:
        for toolpath in layer["toolpaths"]:
            for r in toolpath["records"]:
                kind = next(k for k in ("rapid", "line", "cw", "ccw") if k in r)
                records.append(({"rapid": 0, "line": 1, "cw": 2, "ccw": 3}[kind],
                                tuple(v * 1000 for v in r[kind]),
                                tuple(v * 1000 for v in r.get("centre", [0, 0, 0]))))
    return records


def interpreted(lines):
    """LinuxCNC's moves for the program: [(type, end)], 0 a traverse, 1 a feed."""
    with tempfile.TemporaryDirectory() as folder:
        program = os.path.join(folder, "p.ngc")
        with open(program, "w") as f:
            f.write("G21 G90 G17 F100\n" + "\n".join(lines) + "\nM2\n")
        out = path_check.run_rs274(["-g", program]).stdout
    moves = []
    for kind, values in re.findall(r"(STRAIGHT_TRAVERSE|STRAIGHT_FEED)\(([^)]*)\)", out):
        moves.append((0 if kind == "STRAIGHT_TRAVERSE" else 1,
                      tuple(float(v) for v in values.split(",")[:3])))
    return moves


def path_of(records):
    """Moves without the ones that go nowhere, as (type, end) rounded as rs274 prints them."""
    moves, last = [], None
    for kind, end, *_ in records:
        end = tuple(round(v, 4) + 0.0 for v in end)
        if end != last:
            moves.append((kind, end))
        last = end
    return moves


# Programs whose records must be exactly those of the G-code import.
AS_IMPORTED = [
    ("rapids before every axis is known", ["G0 Z5", "G0 X10 Y5", "G1 Z-1", "G1 X20"]),
    ("a feed before any axis is known starts at 0", ["G1 X5 Y5 F100", "G1 Z-2"]),
    ("a feed after Z alone", ["G0 Z3", "G1 X4 Y-2"]),
    ("XY arcs, a full circle, 270 degrees", ["G0 X0 Y0 Z1", "G2 X10 Y0 I5 J0",
                                            "G3 X10 Y0 I-5 J0", "G2 X0 Y10 I-10 J0"]),
    ("arcs given to the tolerance of a CAM", ["G0 X41.76776693753542 Y31.767766937535416 Z6",
                                              "G2 X42.5 Y30.0 Z6 I-1.7677669902199824 "
                                              "J-1.7677669902199789"]),
    ("a helix of one turn and one of half a turn", ["G0 X5 Y0 Z0", "G2 X5 Y0 Z-1 I-5 J0",
                                                    "G3 X-5 Y0 Z-1.5 I-5 J0"]),
    ("arcs in the XZ and YZ planes", ["G0 X0 Y0 Z0", "G18", "G2 X4 Z0 I2 K0",
                                      "G19", "G3 Y4 Z0 J2 K0", "G17", "G1 X1"]),
]

# Drilling cycles: the moves must be LinuxCNC's.
AS_INTERPRETED = [
    ("G81 under G98, two holes", ["G0 X0 Y0 Z10", "G98", "G81 X5 Y5 Z-3 R2 F100",
                                  "G81 X10 Y5 Z-3 R2"]),
    ("G99 then G98 goes back to the level the cycle began at",
     ["G0 X0 Y0 Z10", "G99", "G81 X5 Y5 Z-3 R2", "G81 X10 Z-3 R2", "G98", "G81 X20 Z-3 R2"]),
    ("starting below the R plane, R above and below the start level",
     ["G0 X0 Y0 Z1", "G98", "G81 X5 Y5 Z-3 R2", "G81 X10 R5 Z-3", "G81 X20 R0.5 Z-3",
      "G99", "G81 X30 R3 Z-3", "G81 X40 R0.5 Z-3", "G98", "G81 X50 R0.5 Z-3"]),
    ("G82 dwells without moving; the R plane without G98", ["G0 X0 Y0 Z10",
                                                             "G82 X5 Y5 Z-2 R1 P0.5"]),
    ("G83 pecks back to R", ["G0 X0 Y0 Z10", "G98", "G83 X5 Y5 Z-3 R2 Q1", "G83 X9 Z-3.3 R2 Q1",
                             "G80", "G0 Z12", "G83 X12 Y5 Z-1 R2 Q4"]),
    ("G73 breaks the chip", ["G0 X0 Y0 Z10", "G99", "G73 X5 Y5 Z-2 R1 Q0.7",
                             "G73 X8 Y5 Z-2 R1 Q0.2"]),
]

# Commands the post refuses, with a word of its message.
REFUSED = [
    (["G0 X0 Y0 Z0", "G91"], "incremental"),
    (["G0 X0 Y0 Z0", "G20"], "inches"),
    (["G0 X0 Y0 Z0", "G41 D1"], "compensation"),
    (["G0 X0 Y0 Z0", "G28"], "machine positions"),
    (["G0 X0 Y0 Z0", "G5 X1"], "G5 is not a command"),
    (["G0 X0 Y0 Z0", "M62 X1"], "M62 is not a command"),
    (["G0 X0 Y0 Z0", "G2 X2 Y0 R1"], "radius R"),
    (["G0 X0 Y0 Z0", "G2 X3 Y0 I1 J0"], "not on the arc"),
    (["G0 X0 Y0 Z0", "G2 X1 Y0 I0 J0"], "no radius"),
    (["G0 X0 Y0 Z0", "G2 X2 Y0 I1 J0 K1"], "K is no arc centre word"),
    (["G0 X0 Y0 Z5", "G81 X1 Y1 Z-1"], "R plane"),
    (["G0 X0 Y0 Z5", "G81 X1 Y1 Z2 R1"], "above the R plane"),
    (["G0 X0 Y0 Z5", "G83 X1 Y1 Z-1 R1"], "peck depth"),
    (["G0 X0 Y0 Z5", "G83 X1 Y1 Z-100 R1 Q0.001"], "too small"),
    (["G0 X0 Y0 Z5", "G81 X1 Y1 Z-1 R1 L3"], "repeats"),
]


class MotionTest(unittest.TestCase):
    def test_records_are_those_of_the_import(self):
        for name, lines in AS_IMPORTED:
            with self.subTest(name):
                self.assertEqual(convert(lines), imported(lines))

    def test_drilling_cycles_move_as_linuxcnc(self):
        for name, lines in AS_INTERPRETED:
            with self.subTest(name):
                ours = path_of(convert(lines))
                theirs = path_of(interpreted(lines))
                # rs274 starts at 0, 0, 0 and moves there first; the post knows no position then.
                self.assertEqual(ours, theirs[theirs.index(ours[0]):])

    def test_refusals_name_the_operation_and_the_command(self):
        for lines, words in REFUSED:
            with self.subTest(lines[-1]):
                with self.assertRaises(post.PostError) as caught:
                    convert(lines)
                message = str(caught.exception)
                self.assertIn(words, message)
                self.assertIn("operation Test, command %d (%s)" % (len(lines), lines[-1]),
                              message)

    def test_the_zero_offset_along_the_normal_freecad_writes_is_taken(self):
        self.assertEqual(convert(["G0 X0 Y0 Z0", "G2 X2 Y0 I1 J0 K0"]),
                         convert(["G0 X0 Y0 Z0", "G2 X2 Y0 I1 J0"]))

    def test_comments_and_modes_without_motion_are_skipped(self):
        lines = ["(Profile)", "G0 X0 Y0 Z0", "G90", "G21", "M3 S1000", "M6 T2", "G54", "M62 P1",
                 "G1 X1"]
        self.assertEqual(convert(lines), [(0, (0, 0, 0), (0, 0, 0)), (1, (1, 0, 0), (0, 0, 0))])


class ArgumentsTest(unittest.TestCase):
    def test_arguments(self):
        opts = post.parse_arguments("--profile=m.ini --section=MILL --tools='my tools.db' "
                                    "--set ZP=0.01 --set=ZD=0 --keep-depths --view --force")
        self.assertEqual((opts.profile, opts.section, opts.tools), ("m.ini", "MILL", "my tools.db"))
        self.assertEqual(opts.settings, ["ZP=0.01", "ZD=0"])
        args = post.export_arguments(opts, "job.json", "t.db", "/out", "nc")
        self.assertEqual(args, ["export", "job.json", "--profile", "m.ini", "--section", "MILL",
                                "--tools", "t.db", "--out", "/out", "--ext", "nc",
                                "--set", "ZP=0.01", "--set", "ZD=0", "--keep-depths", "--view",
                                "--force"])

    def test_bad_arguments_are_refused(self):
        for argstring, words in (("--section=A", "--profile"), ("--profile=a.ini", "--section"),
                                 ("--profile=a --section=b --unknown", "--unknown"),
                                 ("--profile=a --section=b --prof=c", "--prof"),
                                 ("--profile='a --section=b", "split")):
            with self.subTest(argstring):
                with self.assertRaises(post.PostError) as caught:
                    post.parse_arguments(argstring)
                self.assertIn(words, str(caught.exception))

    def test_names_lose_what_the_job_refuses(self):
        self.assertEqual(post.printable("Pocket (deep); 2\tx", 63), "Pocket _deep__ 2_x")
        self.assertEqual(post.printable("é" * 40, 63), "é" * 31)

    def test_published_files_are_read_from_the_summary(self):
        summary = ("exported part: 2 files, 10 bytes\n  /o/part-1.nc\n  /o/part-2.nc\n"
                   "2 toolpaths in 1 layer, 5 records read, 0.00 s\n  not a file\n")
        self.assertEqual(post.published_files(summary), ["/o/part-1.nc", "/o/part-2.nc"])


if __name__ == "__main__":
    unittest.main()
