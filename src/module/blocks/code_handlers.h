// The handlers of the word codes, one per code letter, that the rows of the code reference
// (code_reference.cpp) join to the template interpreter. Each is entered with cur.pos on its letter, consumes exactly the
// characters of its variant, appends its word and sets afterFirst.
#pragma once

#include "module/blocks/block_cursor.h"

namespace usipost {

// axis_codes.cpp: x, y, z (with "!", "0", "d", z1, z2, z3, "|" and the modulo axis); i, j, k.
void AxisXCode(ExportContext& ctx, BlockCursor& cur);
void AxisYCode(ExportContext& ctx, BlockCursor& cur);
void AxisZCode(ExportContext& ctx, BlockCursor& cur);
void CentreICode(ExportContext& ctx, BlockCursor& cur);
void CentreJCode(ExportContext& ctx, BlockCursor& cur);
void CentreKCode(ExportContext& ctx, BlockCursor& cur);

// arc_cylinder_codes.cpp: a, a0, a1, ac; r; c, c0 to c7.
void AngleCode(ExportContext& ctx, BlockCursor& cur);
void RadiusCode(ExportContext& ctx, BlockCursor& cur);
void CylinderCode(ExportContext& ctx, BlockCursor& cur);

// feed_spindle_codes.cpp: f, f0 to f4; s, s1, s0, s?; g; d, d?; h, h?.
void FeedCode(ExportContext& ctx, BlockCursor& cur);
void SpindleCode(ExportContext& ctx, BlockCursor& cur);
void GWordCode(ExportContext& ctx, BlockCursor& cur);
void CorrectorCode(ExportContext& ctx, BlockCursor& cur);
void DwellCode(ExportContext& ctx, BlockCursor& cur);

// m_function_codes.cpp: "m" n, "m?" n and the pressure m1.
void MFunctionCode(ExportContext& ctx, BlockCursor& cur);

// tool_codes.cpp: t, t0 to t3, tc, tn, to, tp, tr, ts, tt, tx, tz, each with "?".
void ToolCode(ExportContext& ctx, BlockCursor& cur);

// program_codes.cpp: the P word, p0, the extents px, py, pz; hands the rest to the name codes.
void ProgramCode(ExportContext& ctx, BlockCursor& cur);

// name_codes.cpp: p1, ph, p4, p2, p3, pf, pg, pi, pn, pu. Runs the name, file or date code of
// `selector` (the character after the "p") and returns true, or returns false, consuming nothing,
// when `selector` is not one of them.
bool RunNameCode(ExportContext& ctx, BlockCursor& cur, char selector);

}  // namespace usipost
