// The word-code rows of the template interpreter's dispatch: one row per code letter, joined to
// the handler that reads the code's variant and prints its word.
#include "module/blocks/word_codes.h"

#include "module/blocks/code_handlers.h"

namespace usipost {

const TemplateCode kWordCodes[] = {
    {'a', AngleCode},      // arc angle a; a0, a1; curve angle ac
    {'c', CylinderCode},   // cylinder settings c, c0 to c7
    {'d', CorrectorCode},  // corrector word d, d?
    {'f', FeedCode},       // feed f, f0 to f4
    {'g', GWordCode},      // G word of entry Gini
    {'h', DwellCode},      // dwell word h, h?
    {'i', CentreICode},    // arc centre I: i, i!, i0, i!0
    {'j', CentreJCode},    // arc centre J
    {'k', CentreKCode},    // arc centre K
    {'m', MFunctionCode},  // M functions m n, m? n; cut pressure m1
    {'r', RadiusCode},     // arc radius
    {'s', SpindleCode},    // spindle s, s1, stop s0, each with ?
    {'t', ToolCode},       // tool number and tool data
    {'x', AxisXCode},      // X: x, x!, x0, xd and the modulo axis
    {'y', AxisYCode},      // Y
    {'z', AxisZCode},      // Z, with the Z levels z1, z2, z3
    {'p', ProgramCode},    // P word, p0, extents, names, files and dates
};

const int kWordCodeCount = static_cast<int>(sizeof kWordCodes / sizeof kWordCodes[0]);

}  // namespace usipost
