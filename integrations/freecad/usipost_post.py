# FreeCAD CAM post-processor: turns the operations FreeCAD hands a post into a usipost job (one
# toolpath per operation, records streamed to record files) and exports it with the `usipost`
# command, whose machine programs it publishes; FreeCAD's editor gets their decoded listing.
# Lines and arcs are written as the command's G-code import writes them (a path posted here and
# the same path posted as G-code and imported give the same records); drilling cycles move as
# LinuxCNC's interpreter runs them. docs/freecad.md says how to install and use it.
import argparse
import contextlib
import json
import math
import os
import pathlib
import shlex
import shutil
import sqlite3
import struct
import subprocess
import tempfile

TOOLTIP = """Exports the job with the usipost post-processor module: one machine program per
toolpath, layer or job as the machine profile says, tools and their wear in the usipost tool
database. The programs are binary; the editor shows their decoded listing."""

TOOLTIP_ARGS = """
--profile=MACHINE.ini   the machine profile (required)
--section=NAME          the profile section of the machine (required)
--tools=TOOLS.db        the tool database (default $USIPOST_TOOLS, else ./tools.db)
--out=DIR               where the programs go (default: the folder of the output file);
                        they are named from the output file's name, STEM-1.nc, STEM-2.nc ...
--usipost=PATH          the usipost command (default: on the PATH, else beside this post)
--set KEY=VALUE         a profile key for this export only (may be given again)
--keep-depths           cut the job's own depths in one pass
--allow-empty           export even when a toolpath lies wholly above the profile's Z band
--listing               an exact index of the writes, FILE.idx, beside each program
--view                  a 3D view, FILE.html, beside each program
--force                 replace programs that already exist
--no-show-editor        do not show the listing in FreeCAD's editor
"""

MM_PER_M = 1000.0
ARC_TOLERANCE_MM = 0.01  # helical arcs and arcs out of XY become lines within this
SAME_POINT_MM = 1e-9  # points closer than this are one point
PECK_RAPID_DELTA_MM = 0.254  # G83 comes back down to this far above a peck, G73 goes this far up
MAX_PECKS = 10000
LISTING_LINES = 20000  # lines of one program's listing returned to FreeCAD
EDITOR_BYTES = 100000  # FreeCAD's posts show no longer text in the editor
RECORD = struct.Struct("<B6d")
RAPID, LINE, CW, CCW = 0, 1, 2, 3
FLUSH_BYTES = 1 << 20


class PostError(Exception):
    """A fault FreeCAD shows to the user: bad arguments, a job the post cannot take, a failed export."""


# ---- Arguments ---------------------------------------------------------------------------


class _Parser(argparse.ArgumentParser):
    def error(self, message):
        raise PostError("usipost_post: " + message + " (arguments: " + TOOLTIP_ARGS.strip() + ")")


def parse_arguments(argstring):
    parser = _Parser(prog="usipost_post", add_help=False, allow_abbrev=False)
    parser.add_argument("--profile", required=True)
    parser.add_argument("--section", required=True)
    parser.add_argument("--tools")
    parser.add_argument("--out")
    parser.add_argument("--usipost")
    parser.add_argument("--set", action="append", default=[], dest="settings")
    for flag in ("--keep-depths", "--allow-empty", "--listing", "--view", "--force",
                 "--no-show-editor"):
        parser.add_argument(flag, action="store_true")
    try:
        words = shlex.split(argstring or "")
    except ValueError as e:
        raise PostError("usipost_post: the arguments do not split into words: %s" % e)
    return parser.parse_args(words)


def find_usipost(given):
    """The command: as given, else on the PATH, else in bin/ beside share/usipost/freecad/."""
    if given:
        return given
    found = shutil.which("usipost")
    if found:
        return found
    here = os.path.dirname(os.path.abspath(__file__))
    beside = os.path.normpath(os.path.join(here, "..", "..", "..", "bin", "usipost"))
    if os.access(beside, os.X_OK):
        return beside
    raise PostError("usipost_post: the usipost command is not on the PATH nor at %s: give "
                    "--usipost=PATH" % beside)


# ---- FreeCAD's objects --------------------------------------------------------------------


def is_tool_controller(obj):
    return hasattr(obj, "ToolNumber") and hasattr(obj, "SpindleSpeed")


def controller_of(obj):
    """The tool controller of an operation, through its dressups."""
    while obj is not None:
        tc = getattr(obj, "ToolController", None)
        if tc is not None:
            return tc
        obj = getattr(obj, "Base", None)
        if isinstance(obj, (list, tuple)):
            return None
    return None


def is_fixture(obj):
    """FreeCAD hands each fixture as a plain object with a label and a path, no document object."""
    return not hasattr(obj, "TypeId") and hasattr(obj, "Path")


def job_of(objects):
    """The CAM job the operations belong to, or None (a post may be handed loose paths)."""
    for obj in objects:
        for parent in getattr(obj, "InList", []):
            if hasattr(parent, "Operations") and hasattr(parent, "OrderOutputBy"):
                return parent
            for grand in getattr(parent, "InList", []):
                if hasattr(grand, "Operations") and hasattr(grand, "OrderOutputBy"):
                    return grand
    return None


def split_objects(objects):
    """FreeCAD's post list in its order: fixtures and tool controllers, whose paths move too,
    and operations. Returns [(label, tool controller, [paths]), ...]: the moves of fixtures and
    tool changes go with the operation after them, the ones after the last into the last."""
    fixtures = {obj.Label for obj in objects if is_fixture(obj)}
    if len(fixtures) > 1:
        raise PostError("usipost_post: the job uses %d work offsets (%s); a usipost job has "
                        "one: post each fixture as a job of its own"
                        % (len(fixtures), ", ".join(sorted(fixtures))))
    operations, pending, current_tc = [], [], None
    for obj in objects:
        # Reading a document object's Path copies every command: ask its property list instead.
        if not is_fixture(obj) and "Path" not in getattr(obj, "PropertiesList", ()):
            continue
        if is_fixture(obj) or is_tool_controller(obj):
            if is_tool_controller(obj):
                current_tc = obj
            pending.append(obj.Path)
            continue
        tc = controller_of(obj) or current_tc
        if tc is None:
            raise PostError("usipost_post: the operation %s has no tool controller" % obj.Label)
        operations.append((obj.Label, tc, pending + [obj.Path]))
        pending = []
    if not operations:
        raise PostError("usipost_post: there is no operation to post")
    if pending:
        operations[-1][2].extend(pending)
    return operations


def layer_key(order_by):
    """How toolpaths fall into layers: one per operation, or one per run of one controller."""
    if order_by == "Operation":
        return lambda index, tc: index
    return lambda index, tc: tc.Name


# ---- Motion: FreeCAD's path commands as host records ----------------------------------------


def metres_on_grid(mm):
    """Millimetres as metres on a grid of a picometre, as the G-code import writes them, so that
    computed points lose their rounding noise (sin(pi) is not 0)."""
    picometres = mm * 1e9
    if not abs(picometres) < 9e18:
        return mm / MM_PER_M
    return int(picometres + (-0.5 if picometres < 0 else 0.5)) / 1e12


class RecordSink:
    """The record file of one toolpath, written in blocks of FLUSH_BYTES."""

    __slots__ = ("path", "file", "buffer", "count")

    def __init__(self, path):
        self.path = path
        self.file = open(path, "wb")
        self.buffer = bytearray()
        self.count = 0

    def close(self):
        self.file.write(self.buffer)
        self.buffer = bytearray()
        self.file.close()


class Motion:
    """Where the tool is and the modes in force, across the whole job in FreeCAD's order."""

    __slots__ = ("pos", "known", "start_ready", "plane", "retract_to_r", "cycle", "initial_z",
                 "r", "bottom", "q", "sink", "where", "started_at_origin", "arcs_as_lines", "skipped")

    def __init__(self):
        self.pos = [0.0, 0.0, 0.0]  # mm
        self.known = [False, False, False]
        self.start_ready = False  # every axis known: feeds and arcs may start
        self.plane = 17
        self.retract_to_r = True  # G99, as LinuxCNC starts; FreeCAD says G98 or G99
        self.cycle = None  # the drilling cycle in force: "G81" ...
        self.initial_z = 0.0  # the level the cycle began at
        self.r = self.bottom = self.q = None
        self.sink = None
        self.where = ""  # the operation being converted, for messages
        self.started_at_origin = None  # the axes taken at 0 before the first feed
        self.arcs_as_lines = 0
        self.skipped = set()  # M codes without a meaning here, skipped


def emit(m, kind, end, centre=None):
    """Packs one record; the grid rounding of metres_on_grid, written out for speed (this runs
    once per record), with metres_on_grid itself for values off the grid's range."""
    try:
        x, y, z = end[0] * 1e9, end[1] * 1e9, end[2] * 1e9
        x = int(x + (-0.5 if x < 0 else 0.5)) / 1e12
        y = int(y + (-0.5 if y < 0 else 0.5)) / 1e12
        z = int(z + (-0.5 if z < 0 else 0.5)) / 1e12
        if centre is None:
            cx = cy = cz = 0.0
        else:
            cx, cy, cz = centre[0] * 1e9, centre[1] * 1e9, centre[2] * 1e9
            cx = int(cx + (-0.5 if cx < 0 else 0.5)) / 1e12
            cy = int(cy + (-0.5 if cy < 0 else 0.5)) / 1e12
            cz = int(cz + (-0.5 if cz < 0 else 0.5)) / 1e12
        if not (abs(x) < 9e6 and abs(y) < 9e6 and abs(z) < 9e6 and abs(cx) < 9e6
                and abs(cy) < 9e6 and abs(cz) < 9e6):
            raise OverflowError
    except (OverflowError, ValueError):
        g = metres_on_grid
        x, y, z = g(end[0]), g(end[1]), g(end[2])
        cx, cy, cz = (0.0, 0.0, 0.0) if centre is None else \
            (g(centre[0]), g(centre[1]), g(centre[2]))
    sink = m.sink
    sink.buffer += RECORD.pack(kind, x, y, z, cx, cy, cz)
    sink.count += 1
    if len(sink.buffer) >= FLUSH_BYTES:
        sink.file.write(sink.buffer)
        sink.buffer = bytearray()


def fail(m, message):
    raise PostError(message)  # convert_path says where


def rapid(m, p):
    m.cycle = None  # any move ends a drilling cycle
    pos, known = m.pos, m.known
    for i, axis in enumerate("XYZ"):
        if axis in p:
            pos[i] = float(p[axis])
            known[i] = True
    if known[0] and known[1] and known[2]:
        m.start_ready = True
        emit(m, RAPID, pos)


def require_start(m):
    """A feed or an arc before X, Y and Z are known starts where the axes not given are 0 (the
    work origin), with a rapid there, as the G-code import takes a program that does so."""
    if m.start_ready:
        return
    missing = [i for i in range(3) if not m.known[i]]
    for i in missing:
        m.pos[i] = 0.0
        m.known[i] = True
    m.start_ready = True
    m.started_at_origin = "".join("XYZ"[i] for i in missing)
    emit(m, RAPID, m.pos)


def target(m, p):
    pos = m.pos
    return [float(p["X"]) if "X" in p else pos[0], float(p["Y"]) if "Y" in p else pos[1],
            float(p["Z"]) if "Z" in p else pos[2]]


def feed(m, p):
    m.cycle = None
    require_start(m)
    m.pos = target(m, p)
    emit(m, LINE, m.pos)


# The plane of an arc: its two axes (a then b, a x b the normal), and the centre words along them.
ARC_PLANES = {17: (0, 1, 2, "I", "J"), 18: (2, 0, 1, "K", "I"), 19: (1, 2, 0, "J", "K")}


def arc(m, p, clockwise):
    """G2, G3: the centre from I, J, K relative to the start. Arcs in the XY plane become arc
    records of at most half a turn each (the module takes a longer arc for a straight move);
    helical arcs and arcs in the XZ and YZ planes become lines within ARC_TOLERANCE_MM."""
    m.cycle = None
    require_start(m)
    if "R" in p:
        fail(m, "an arc given by its radius R: the post takes arcs with their centre I, J, K")
    a, b, normal, word_a, word_b = ARC_PLANES[m.plane]
    if abs(float(p.get("IJK"[normal], 0.0))) > SAME_POINT_MM:  # FreeCAD writes it, as 0
        fail(m, "%s is no arc centre word in the G%d plane" % ("IJK"[normal], m.plane))
    start, end = m.pos, target(m, p)
    ca = start[a] + float(p.get(word_a, 0.0))
    cb = start[b] + float(p.get(word_b, 0.0))
    r0 = math.hypot(start[a] - ca, start[b] - cb)
    r1 = math.hypot(end[a] - ca, end[b] - cb)
    if r0 <= SAME_POINT_MM:
        fail(m, "the arc has no radius: its centre is its start point")
    if abs(r0 - r1) > ARC_TOLERANCE_MM:
        fail(m, "the end point is not on the arc: %.4f mm from the centre at the start, %.4f mm "
             "at the end" % (r0, r1))
    angle0 = math.atan2(start[b] - cb, start[a] - ca)
    if math.hypot(end[a] - start[a], end[b] - start[b]) <= SAME_POINT_MM:
        sweep = -2 * math.pi if clockwise else 2 * math.pi  # a full circle
    else:
        sweep = math.atan2(end[b] - cb, end[a] - ca) - angle0
        if clockwise and sweep >= 0:
            sweep -= 2 * math.pi
        if not clockwise and sweep <= 0:
            sweep += 2 * math.pi
    m.pos = end
    shape = (ca, cb, r0, r1, angle0, sweep)
    if abs(end[normal] - start[normal]) > SAME_POINT_MM or m.plane != 17:
        arc_lines(m, (a, b, normal), shape, start, end)
    else:
        arc_records(m, shape, start, end, CW if clockwise else CCW)


def arc_records(m, shape, start, end, kind):
    ca, cb, r0, r1, angle0, sweep = shape
    pieces = max(1, int(math.ceil(abs(sweep) / math.pi - 1e-9)))
    centre = (ca, cb, start[2])
    for k in range(1, pieces):
        f = k / pieces
        angle, radius = angle0 + sweep * f, r0 + (r1 - r0) * f
        emit(m, kind, (ca + radius * math.cos(angle), cb + radius * math.sin(angle), start[2]),
             centre)
    emit(m, kind, end, centre)


def arc_lines(m, axes, shape, start, end):
    a, b, normal = axes
    ca, cb, r0, r1, angle0, sweep = shape
    radius = max(r0, r1)
    step = math.pi / 2
    if ARC_TOLERANCE_MM < radius:
        step = min(step, 2 * math.acos(1 - ARC_TOLERANCE_MM / radius))
    lines = max(1, int(math.ceil(abs(sweep) / step)))
    m.arcs_as_lines += 1
    point = [0.0, 0.0, 0.0]
    for k in range(1, lines):
        f = k / lines
        angle, r = angle0 + sweep * f, r0 + (r1 - r0) * f
        point[a] = ca + r * math.cos(angle)
        point[b] = cb + r * math.sin(angle)
        point[normal] = start[normal] + (end[normal] - start[normal]) * f
        emit(m, LINE, point)
    emit(m, LINE, end)


def drill(m, p, cycle):
    """G73, G81, G82, G83: one hole at X, Y (or where the tool stands) from the R plane down to Z,
    with the moves a machine makes. The level the cycle began at is the retract level under G98
    (raised to the R plane), the R plane under G99; G83 goes back to the R plane after each peck
    of Q, G73 only PECK_RAPID_DELTA_MM up; a dwell P moves nothing."""
    require_start(m)
    if m.cycle is None:
        m.initial_z = m.pos[2]
    m.cycle = cycle
    m.r = float(p["R"]) if "R" in p else m.r
    m.bottom = float(p["Z"]) if "Z" in p else m.bottom
    m.q = abs(float(p["Q"])) if "Q" in p else m.q
    if m.r is None or m.bottom is None:
        fail(m, "a drilling cycle needs its R plane and its depth Z")
    if float(p.get("L", 1)) != 1:
        fail(m, "a drilling cycle with repeats (L) cannot be posted")
    r, bottom = m.r, m.bottom
    if bottom > r:
        fail(m, "the bottom of the hole (Z %.4f mm) lies above the R plane (%.4f mm)" % (bottom, r))
    pecking = cycle in ("G73", "G83")
    if pecking and not (m.q and m.q > 0):
        fail(m, "peck drilling (%s) needs a peck depth Q above 0" % cycle)
    if pecking and (r - bottom) / m.q > MAX_PECKS:
        fail(m, "the peck depth Q is too small for the hole: more than %d pecks" % MAX_PECKS)
    x, y, z = float(p.get("X", m.pos[0])), float(p.get("Y", m.pos[1])), m.pos[2]
    top = max(m.initial_z, r)
    if z < r:
        to(m, RAPID, m.pos[0], m.pos[1], r)
        z = r
    approach = z if m.retract_to_r else max(z, top)
    to(m, RAPID, x, y, approach)
    if approach != r:
        to(m, RAPID, x, y, r)
    if pecking:
        depth = r - m.q
        while depth > bottom:
            to(m, LINE, x, y, depth)
            if cycle == "G83":
                to(m, RAPID, x, y, r)
            to(m, RAPID, x, y, depth + PECK_RAPID_DELTA_MM)
            depth = depth - m.q
    to(m, LINE, x, y, bottom)
    to(m, RAPID, x, y, r if m.retract_to_r else top)


def to(m, kind, x, y, z):
    m.pos = [x, y, z]
    emit(m, kind, m.pos)


def end_cycle(m, p=None):
    m.cycle = None


def set_mode(attribute, value):
    def handler(m, p):
        setattr(m, attribute, value)
    return handler


def refuse(reason):
    def handler(m, p):
        fail(m, reason)
    return handler


def skip(m, p):
    pass


def arc_cw(m, p):
    arc(m, p, True)


def arc_ccw(m, p):
    arc(m, p, False)


# What each command of a path does; a name not here is refused. Both spellings of the motion
# codes occur (FreeCAD's own operations write G0, imported paths may hold G00).
HANDLERS = {}
for _names, _handler in (
        (("G0", "G00"), rapid),
        (("G1", "G01"), feed),
        (("G2", "G02"), arc_cw),
        (("G3", "G03"), arc_ccw),
        (("G73",), lambda m, p: drill(m, p, "G73")),
        (("G81",), lambda m, p: drill(m, p, "G81")),
        (("G82",), lambda m, p: drill(m, p, "G82")),
        (("G83",), lambda m, p: drill(m, p, "G83")),
        (("G80",), end_cycle),
        (("G98",), set_mode("retract_to_r", False)),
        (("G99",), set_mode("retract_to_r", True)),
        (("G17",), set_mode("plane", 17)),
        (("G18",), set_mode("plane", 18)),
        (("G19",), set_mode("plane", 19)),
        (("G90", "G21", "G40", "G49", "G94", "G61", "G61.1", "G64", "G4", "G04", "G43", "G54",
          "G55", "G56", "G57", "G58", "G59", "G59.1", "G59.2", "G59.3", "M0", "M00", "M1",
          "M01", "M3", "M03", "M4", "M04", "M5", "M05", "M6", "M06", "M7", "M07", "M8", "M08",
          "M9", "M09", "M2", "M02", "M30"), skip),
        (("G91",), refuse("incremental motion (G91) cannot be posted: the post takes the "
                          "absolute coordinates FreeCAD's paths hold")),
        (("G20",), refuse("inches (G20) cannot be posted: FreeCAD's paths hold millimetres")),
        (("G41", "G42"), refuse("cutter radius compensation (G41, G42) cannot be posted: the path "
                                "would move by the tool radius")),
        (("G28", "G30", "G53"), refuse("moves to machine positions (G28, G30, G53) cannot be "
                                       "posted: the job holds no place the path does not give"))):
    for _name in _names:
        HANDLERS[_name] = _handler


def skip_unknown(m, name, p):
    """An M code the post does not know, without axis words, switches something that cannot
    move the tool: skipped and named once (as the G-code import does); anything else is refused."""
    if name.startswith("M") and not any(axis in p for axis in "XYZ"):
        m.skipped.add(name)
        return
    fail(m, "%s is not a command the post can follow: what it does to the path cannot be told"
         % name)


def convert_path(m, commands):
    """Every command of one path through its handler; comments are skipped."""
    handlers = HANDLERS
    index, c = 0, None
    try:
        for index, c in enumerate(commands):
            name = c.Name
            handler = handlers.get(name)
            if handler is None:
                if name.startswith("(") or not name:
                    continue
                skip_unknown(m, name, c.Parameters)
                continue
            handler(m, c.Parameters)
    except PostError as e:
        raise PostError("usipost_post: %s, command %d (%s): %s"
                        % (m.where, index + 1, c.toGCode().strip(), e)) from None


# ---- Tools: each tool controller as a tool of the usipost tool database ---------------------

# FreeCAD's bit shapes as the tool kinds of the database; any other shape cuts as a flat end.
KINDS = {"ballend": "ball", "v-bit": "vee", "chamfer": "vee", "bullnose": "bull"}
# The columns a tool controller sets in a tool already in the database; the others, its copies
# and their wear stay as the database has them.
CONTROLLER_COLUMNS = ("kind", "dim0", "angle1", "dim2", "reference", "speed_nominal", "feed_cut",
                      "feed_second", "feed_plunge", "feed_fast")
KIND_NUMBERS = {"flat": 1, "ball": 2, "vee": 3, "bull": 4}
FEED_M_PER_MIN = 60.0 / MM_PER_M  # FreeCAD keeps feeds in mm/s; the database in m/min


def quantity(value):
    """A FreeCAD quantity (or a plain number) as its value in FreeCAD's units (mm, mm/s, deg)."""
    return float(getattr(value, "Value", value) or 0.0)


def printable(text, limit):
    """A name the job and the program take: no control character, no ( ) ;, cut to `limit`
    bytes at a character boundary."""
    text = "".join("_" if ord(ch) < 0x20 or ord(ch) == 0x7F or ch in "();" else ch
                   for ch in str(text))
    data = text.encode("utf-8")[:limit]
    return data.decode("utf-8", "ignore")


def tool_record(tc, name):
    """The tool of the database for one tool controller (lengths in metres, feeds in m/min)."""
    bit = tc.Tool
    shape = str(getattr(bit, "ShapeName", "") or getattr(bit, "ToolType", "")).lower()
    kind = KINDS.get(shape, "flat")
    diameter = quantity(getattr(bit, "Diameter", 0))
    record = {
        "name": name, "kind": kind, "dim0": diameter / MM_PER_M, "angle1": 0.0, "dim2": 0.0,
        "reference": printable(getattr(bit, "Label", "") or getattr(bit, "Name", ""), 64),
        "speed_nominal": float(tc.SpindleSpeed),
        "feed_cut": quantity(tc.HorizFeed) * FEED_M_PER_MIN,
        "feed_second": quantity(tc.HorizFeed) * FEED_M_PER_MIN,
        "feed_plunge": quantity(tc.VertFeed) * FEED_M_PER_MIN,
        "feed_fast": quantity(getattr(tc, "HorizRapid", 0)) * FEED_M_PER_MIN,
        "dim3": quantity(getattr(bit, "Length", 0)) / MM_PER_M,
        "max_cut_depth": quantity(getattr(bit, "CuttingEdgeHeight", 0)) / MM_PER_M,
        "copies": [{"t": int(tc.ToolNumber)}],
    }
    if kind == "vee":
        record["angle1"] = math.radians(quantity(getattr(bit, "CuttingEdgeAngle", 0)))
        record["dim2"] = quantity(getattr(bit, "TipDiameter", 0)) / MM_PER_M or \
            2 * quantity(getattr(bit, "FlatRadius", 0)) / MM_PER_M
    elif kind == "bull":
        record["dim2"] = (diameter / 2 - quantity(getattr(bit, "FlatRadius", 0))) / MM_PER_M
    return record


def controller_settings(tc):
    return (quantity(getattr(tc.Tool, "Diameter", 0)), float(tc.SpindleSpeed),
            quantity(tc.HorizFeed), quantity(tc.VertFeed), quantity(getattr(tc, "HorizRapid", 0)))


def tool_names(controllers):
    """The database name of each tool controller: T<number>, the name G-code programs give
    their tools, while all controllers of that number cut alike; when two of one number differ
    in diameter, speed or feeds, each is T<number> <its label>, so that each keeps its own
    speed, feeds and wear."""
    settings = {}
    for tc in controllers:
        settings.setdefault(int(tc.ToolNumber), set()).add(controller_settings(tc))
    names = {}
    for tc in controllers:
        number = int(tc.ToolNumber)
        names[tc.Name] = "T%d" % number if len(settings[number]) == 1 else \
            printable("T%d %s" % (number, tc.Label), 127)
    return names


def stored_tools(db, names):
    """The controller columns of the tools already in the database, by name."""
    if not os.path.exists(db):
        return {}
    uri = pathlib.Path(db).absolute().as_uri() + "?mode=ro"  # as_uri escapes ? and # in names
    with contextlib.closing(sqlite3.connect(uri, uri=True, timeout=10)) as conn:
        found = {}
        for name in names:
            row = conn.execute("SELECT %s FROM tools WHERE name = ?" % ", ".join(
                CONTROLLER_COLUMNS), (name,)).fetchone()
            if row is not None:
                found[name] = dict(zip(CONTROLLER_COLUMNS, row))
    return found


def database_value(record, column):
    value = record[column]
    return KIND_NUMBERS[value] if column == "kind" else value


def update_tools(db, changes):
    """Sets the controller columns of tools already in the database, in one transaction."""
    if not changes:
        return
    conn = sqlite3.connect(db, timeout=10, isolation_level=None)
    try:
        conn.execute("BEGIN IMMEDIATE")
        for name, values in changes.items():
            columns = sorted(values)
            conn.execute("UPDATE tools SET %s WHERE name = ?" % ", ".join(
                "%s = ?" % c for c in columns), [values[c] for c in columns] + [name])
        conn.execute("COMMIT")
    finally:
        conn.close()


def remove_new_tools(db, names):
    """Takes back the tools this post added, when its export failed (none has wear then)."""
    conn = sqlite3.connect(db, timeout=10, isolation_level=None)
    try:
        conn.execute("BEGIN IMMEDIATE")
        for name in names:
            used = conn.execute("SELECT COALESCE(SUM(used), 0) FROM tool_copies WHERE tool = ?",
                                (name,)).fetchone()[0]
            if used == 0:
                for table, key in (("tool_copies", "tool"), ("tool_steps", "tool"),
                                   ("tools", "name")):
                    conn.execute("DELETE FROM %s WHERE %s = ?" % (table, key), (name,))
        conn.execute("COMMIT")
    finally:
        conn.close()


class ToolBooking:
    """What the post changed in the tool database, to take back if the export fails."""

    __slots__ = ("db", "added", "previous")

    def __init__(self, db):
        self.db, self.added, self.previous = db, [], {}

    def take_back(self):
        try:
            update_tools(self.db, self.previous)
            if self.added:
                remove_new_tools(self.db, self.added)
        except sqlite3.Error:
            pass  # the export's own message is the one that matters


def book_tools(usipost, db, records, workdir):
    """Adds the tools the database lacks (through `usipost tools import`) and brings the
    controller columns of those it has up to the controllers' values."""
    booking = ToolBooking(db)
    try:
        stored = stored_tools(db, [r["name"] for r in records])
        fresh = [r for r in records if r["name"] not in stored]
        changes = {}
        for r in records:
            old = stored.get(r["name"])
            if old is None:
                continue
            new = {c: database_value(r, c) for c in CONTROLLER_COLUMNS
                   if c != "feed_fast" or r["feed_fast"] > 0}
            changed = {c: v for c, v in new.items() if old[c] != v}
            if changed:
                changes[r["name"]] = changed
                booking.previous[r["name"]] = {c: old[c] for c in changed}
        if fresh:
            for r in fresh:
                if r["feed_fast"] <= 0:
                    del r["feed_fast"]
            tool_file = os.path.join(workdir, "tools.json")
            with open(tool_file, "w", encoding="utf-8") as f:
                json.dump({"tools": fresh}, f)
            run(usipost, ["tools", "import", tool_file, "--db", db])
            booking.added = [r["name"] for r in fresh]
        update_tools(db, changes)
    except sqlite3.Error as e:
        booking.take_back()
        raise PostError("usipost_post: the tool database %s: %s" % (db, e))
    except PostError:
        booking.take_back()
        raise
    return booking


def run(usipost, arguments):
    """Runs the command; its own message is the error when it fails."""
    try:
        done = subprocess.run([usipost] + arguments, capture_output=True, text=True,
                              stdin=subprocess.DEVNULL)
    except OSError as e:
        raise PostError("usipost_post: cannot run %s: %s" % (usipost, e))
    if done.returncode != 0:
        raise PostError(done.stderr.strip() or "usipost %s failed with exit status %d"
                        % (arguments[0], done.returncode))
    return done


# ---- The job and its export ----------------------------------------------------------------


def material_box(job):
    stock = getattr(job, "Stock", None) if job is not None else None
    if stock is None or not hasattr(stock, "Shape"):
        raise PostError("usipost_post: the operations belong to no job with a stock: the "
                        "job's material box comes from its stock")
    box = stock.Shape.BoundBox
    return {"min": [metres_on_grid(box.XMin), metres_on_grid(box.YMin), metres_on_grid(box.ZMin)],
            "max": [metres_on_grid(box.XMax), metres_on_grid(box.YMax), metres_on_grid(box.ZMax)]}


def write_job(objects, stem, workdir, input_file):
    """The job file and a record file per operation; returns its path and the tools it names."""
    job = job_of(objects)
    operations = split_objects(objects)
    controllers = list({tc.Name: tc for _, tc, _ in operations}.values())
    names = tool_names(controllers)
    key = layer_key(getattr(job, "OrderOutputBy", "Tool"))
    m = Motion()
    layers, last = [], None
    for index, (label, tc, paths) in enumerate(operations):
        m.where = "operation %s" % label
        m.sink = RecordSink(os.path.join(workdir, "%d.rec" % (index + 1)))
        try:
            for path in paths:
                convert_path(m, path.Commands)
        finally:
            m.sink.close()
        if key(index, tc) != last:
            last = key(index, tc)
            layers.append({"name": printable(label if key(index, tc) == index else tc.Label, 200),
                           "toolpaths": []})
        layers[-1]["toolpaths"].append({"name": printable(label, 200), "tool": names[tc.Name],
                                        "input_file": input_file,
                                        "records_file": "%d.rec" % (index + 1)})
    document = {"output_name": printable(stem, 200), "material": material_box(job),
                "layers": layers}
    path = os.path.join(workdir, "job.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(document, f, indent=1)
    return path, [tool_record(tc, names[tc.Name]) for tc in controllers], m


def export_arguments(opts, job_file, db, out, ext):
    arguments = ["export", job_file, "--profile", opts.profile, "--section", opts.section,
                 "--tools", db, "--out", out, "--ext", ext]
    for setting in opts.settings:
        arguments += ["--set", setting]
    for flag in ("keep_depths", "allow_empty", "listing", "view", "force"):
        if getattr(opts, flag):
            arguments.append("--" + flag.replace("_", "-"))
    return arguments


def published_files(summary):
    """The programs the export's summary lists: the indented lines after "exported"."""
    files, listing = [], False
    for line in summary.splitlines():
        if line.startswith("exported "):
            listing = True
        elif listing and line.startswith("  "):
            files.append(line.strip())
        else:
            listing = False
    return files


def decoded_listing(usipost, files):
    """What FreeCAD's editor shows: each program decoded, at most LISTING_LINES lines of each
    (the decoder is stopped there, so a long program costs no more than a short one)."""
    parts = []
    for name in files:
        lines = []
        with subprocess.Popen([usipost, "decode", name], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                              text=True) as decoder:
            for line in decoder.stdout:
                if len(lines) == LISTING_LINES:
                    lines.append("... more: usipost decode %s\n" % name)
                    decoder.kill()
                    break
                lines.append(line)
            decoder.stdout.close()
            error = decoder.stderr.read()
            if decoder.wait() != 0 and len(lines) <= LISTING_LINES:
                raise PostError(error.strip() or "usipost decode %s failed" % name)
        parts.append("".join(lines))
    return "\n".join(parts)


def console(text, warning=False):
    try:
        import FreeCAD
        (FreeCAD.Console.PrintWarning if warning else FreeCAD.Console.PrintMessage)(text + "\n")
    except ImportError:
        print(text)


def export(objectslist, filename, argstring):
    """FreeCAD's entry: posts the objects into machine programs named from `filename`'s stem in
    its folder (or --out) and returns their decoded listing."""
    opts = parse_arguments(argstring)
    usipost = find_usipost(opts.usipost)
    if filename == "-" and not opts.out:
        raise PostError("usipost_post: without an output file the programs need --out=DIR")
    stem, ext = os.path.splitext(os.path.basename(filename))
    if filename == "-":
        stem, ext = "job", ""
    out = os.path.abspath(opts.out or os.path.dirname(os.path.abspath(filename)))
    db = os.path.abspath(opts.tools or os.environ.get("USIPOST_TOOLS") or "tools.db")
    document = next((o.Document for o in objectslist if hasattr(o, "Document")), None)
    input_file = printable(os.path.basename(getattr(document, "FileName", "") or ""), 200)
    workdir = tempfile.mkdtemp(prefix="usipost-freecad-")
    try:
        job_file, tools, motion = write_job(objectslist, stem, workdir, input_file)
        if motion.started_at_origin:
            console("usipost_post: warning: the first operation moves before it gives %s: the "
                    "tool is taken to start at 0 on those axes" % motion.started_at_origin, True)
        if motion.arcs_as_lines:
            console("usipost_post: %d arcs (helical, or out of the XY plane) made into lines "
                    "within %g mm" % (motion.arcs_as_lines, ARC_TOLERANCE_MM))
        if motion.skipped:
            console("usipost_post: warning: M codes the post does not know skipped: %s"
                    % ", ".join(sorted(motion.skipped)), True)
        booking = book_tools(usipost, db, tools, workdir)
        try:
            done = run(usipost, export_arguments(opts, job_file, db, out, ext.lstrip(".") or "nc"))
        except PostError:
            booking.take_back()
            raise
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    if done.stderr.strip():
        console(done.stderr.strip(), True)
    console(done.stdout.strip())
    listing = decoded_listing(usipost, published_files(done.stdout))
    if not opts.no_show_editor:
        show_in_editor(listing)
    return listing


def show_in_editor(listing):
    """In FreeCAD's window the listing shows in the editor its own posts use (only to read: the
    programs are already published)."""
    try:
        import FreeCAD
        if not FreeCAD.GuiUp or len(listing) > EDITOR_BYTES:
            return
        from PathScripts import PostUtils
    except ImportError:
        return
    dialog = PostUtils.GCodeEditorDialog()
    dialog.editor.setText(listing)
    dialog.exec_()
