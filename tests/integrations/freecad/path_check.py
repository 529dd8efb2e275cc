# Holds a usipost program against a G-code program: the G-code is run through LinuxCNC's own
# interpreter (rs274), whose canonical moves are the path; every point the usipost program cuts to
# must lie on that path, and every end of a cut of the G-code must be a point of the program.
import fcntl
import json
import math
import re
import subprocess

CANON = re.compile(r"(STRAIGHT_TRAVERSE|STRAIGHT_FEED|ARC_FEED)\(([^)]*)\)")
CELL_MM = 2.0


def run_rs274(args):
    """rs274 with these arguments, its output as text. Several at once can die of SIGBUS: one
    runs at a time under the lock the C++ tests take too, and one killed by a signal is run
    again."""
    with open("/tmp/usipost-rs274.lock", "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        for _ in range(5):
            done = subprocess.run(["rs274"] + args, capture_output=True, text=True,
                                  stdin=subprocess.DEVNULL)
            if done.returncode >= 0:
                break
    return done


def rs274_moves(ngc_path):
    """[(kind, start, end, arc)] with kind "rapid", "feed" or "arc"; arc = (centre, (first,
    second, normal axis), turns: positive counter-clockwise). The interpreter starts at 0, 0, 0
    and must reach the program's end."""
    table = ngc_path + ".tbl"
    with open(table, "w") as f:  # the interpreter stops at a tool change to a tool not listed
        f.writelines("T%d P%d D1 ;\n" % (t, t) for t in range(1, 100))
    done = run_rs274(["-t", table, "-g", ngc_path])
    if "PROGRAM_END()" not in done.stdout:
        raise RuntimeError("rs274 stopped before the end of %s: %s"
                           % (ngc_path, (done.stdout + done.stderr)[-1500:]))
    moves, plane, pos = [], "XY", (0.0, 0.0, 0.0)
    for line in done.stdout.splitlines():
        if "SELECT_PLANE(CANON_PLANE_" in line:
            plane = line.split("CANON_PLANE_")[1][:2]
        match = CANON.search(line)
        if not match:
            continue
        values = [float(v) for v in match.group(2).split(",")]
        if match.group(1) == "ARC_FEED":
            end, arc = arc_of(plane, values)
            moves.append(("arc", pos, end, arc))
        else:
            end = tuple(values[:3])
            moves.append(("rapid" if "TRAVERSE" in match.group(1) else "feed", pos, end, None))
        pos = end
    return moves


def arc_of(plane, v):
    """ARC_FEED(first_end, second_end, first_axis, second_axis, rotation, axis_end, ...)."""
    first, second, normal = {"XY": (0, 1, 2), "YZ": (1, 2, 0), "XZ": (2, 0, 1)}[plane]
    end, centre = [0.0] * 3, [0.0] * 3
    end[first], end[second], end[normal] = v[0], v[1], v[5]
    centre[first], centre[second] = v[2], v[3]
    return tuple(end), (tuple(centre), (first, second, normal), int(v[4]))


def program_points(usipost, program):
    """The points a usipost program cuts to (feed and arc records), in millimetres."""
    done = subprocess.run([usipost, "decode", program, "--json"], capture_output=True, text=True,
                          check=True)
    items = json.loads(done.stdout)["items"]
    return [tuple(i["values"]) for i in items
            if i.get("kind") == "record" and i.get("name") in ("feed", "arc")]


def distance_to_move(point, move):
    kind, start, end, arc = move
    if kind != "arc":
        return distance_to_segment(point, start, end)
    centre, (a, b, n), turns = arc
    r0 = math.hypot(start[a] - centre[a], start[b] - centre[b])
    r1 = math.hypot(end[a] - centre[a], end[b] - centre[b])
    angle0 = math.atan2(start[b] - centre[b], start[a] - centre[a])
    sweep = math.atan2(end[b] - centre[b], end[a] - centre[a]) - angle0
    if turns > 0:
        while sweep <= 0:
            sweep += 2 * math.pi
        sweep += 2 * math.pi * (turns - 1)
    else:
        while sweep >= 0:
            sweep -= 2 * math.pi
        sweep -= 2 * math.pi * (-turns - 1)
    pa, pb = point[a] - centre[a], point[b] - centre[b]
    t = (math.atan2(pb, pa) - angle0) / sweep
    best = min(distance(point, start), distance(point, end))
    for k in range(-3, 4):  # the arc may wind more than once along a helix
        f = t + k * 2 * math.pi / abs(sweep)
        if 0 <= f <= 1:
            angle, radius = angle0 + sweep * f, r0 + (r1 - r0) * f
            on = [0.0] * 3
            on[a] = centre[a] + radius * math.cos(angle)
            on[b] = centre[b] + radius * math.sin(angle)
            on[n] = start[n] + (end[n] - start[n]) * f
            best = min(best, distance(point, on))
    return best


def distance(p, q):
    return math.sqrt(sum((p[i] - q[i]) ** 2 for i in range(3)))


def distance_to_segment(p, s, e):
    d = [e[i] - s[i] for i in range(3)]
    length2 = sum(x * x for x in d)
    if length2 == 0:
        return distance(p, s)
    t = max(0.0, min(1.0, sum((p[i] - s[i]) * d[i] for i in range(3)) / length2))
    return distance(p, [s[i] + d[i] * t for i in range(3)])


def cells_of(move):
    """The grid cells a move's box covers (an arc: its circle's box)."""
    kind, start, end, arc = move
    lo = [min(start[i], end[i]) for i in range(3)]
    hi = [max(start[i], end[i]) for i in range(3)]
    if kind == "arc":
        centre, (a, b, _), _ = arc
        r = max(math.hypot(start[a] - centre[a], start[b] - centre[b]),
                math.hypot(end[a] - centre[a], end[b] - centre[b]))
        for axis in (a, b):
            lo[axis], hi[axis] = centre[axis] - r, centre[axis] + r
    ranges = [range(int(math.floor(lo[i] / CELL_MM)), int(math.floor(hi[i] / CELL_MM)) + 1)
              for i in range(3)]
    return [(x, y, z) for x in ranges[0] for y in ranges[1] for z in ranges[2]]


def cell(point):
    return tuple(int(math.floor(point[i] / CELL_MM)) for i in range(3))


def off_path(points, moves, tolerance):
    """The points further than `tolerance` from every move, with their distance."""
    grid = {}
    for move in moves:
        for c in cells_of(move):
            grid.setdefault(c, []).append(move)
    far = []
    for p in points:
        near = {}
        cx, cy, cz = cell(p)
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                for dz in (-1, 0, 1):
                    for m in grid.get((cx + dx, cy + dy, cz + dz), ()):
                        near[id(m)] = m
        best = min((distance_to_move(p, m) for m in near.values()), default=float("inf"))
        if best > tolerance:
            far.append((p, best))
    return far


def missing_ends(moves, points, tolerance):
    """The ends of the G-code's cuts that no point of the program reaches."""
    grid = {}
    for p in points:
        grid.setdefault(cell(p), []).append(p)
    missing = []
    for kind, _, end, _ in moves:
        if kind == "rapid":
            continue
        cx, cy, cz = cell(end)
        near = [q for dx in (-1, 0, 1) for dy in (-1, 0, 1) for dz in (-1, 0, 1)
                for q in grid.get((cx + dx, cy + dy, cz + dz), [])]
        if not any(distance(end, q) <= tolerance for q in near):
            missing.append(end)
    return missing
