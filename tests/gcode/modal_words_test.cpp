// Words and modes that change how the axis words read: polar coordinates (@ radius, ^ angle,
// absolute and incremental, in an offset system), inches and millimetres switched mid-program,
// absolute and incremental arc centres and inverse-time feeds; each program is also run
// through rs274 where it is installed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/reference_compare.h"

namespace usipost {
namespace {

using test_support::ReferenceCase;

class ModalPrograms : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(ModalPrograms, ImportToTheseRecords) { test_support::ExpectPinnedRecords(GetParam()); }

TEST_P(ModalPrograms, AgreeWithTheReference) { test_support::ExpectReferenceRecords(GetParam()); }

const ReferenceCase kCases[] = {
    {"PolarAbsoluteAndKeptWords",
     "G21 G90 G17 F100\nG0 X0 Y0 Z0\nG1 @10 ^90\n@5\n^0\nG1 @10 ^45 Z2\nG3 @10 ^135 R10\nM2\n",
     {"rapid 0 0 0", "line 0 10 0", "line 0 5 0", "line 5 0 0", "line 7.0711 7.0711 2",
      "ccw -7.0711 7.0711 2 @ 0 0 2"}},
    {"PolarIncrementalAddsToRadiusAndAngle",
     "G21 G90 G17 F100\nG0 X5 Y0 Z0\nG91 G1 @5\n^90\nG0 @-2 ^-45 Z1\nM2\n",
     {"rapid 5 0 0", "line 10 0 0", "line 0 10 0", "rapid 5.6569 5.6569 1"}},
    {"PolarAboutTheOriginOfTheSystem",
     "G21 G90 G17 F100\nG0 X1 Y1 Z0\nG10 L2 P1 X5\nG1 @10 ^0\nG92 X0\n@1 ^0\nG91 @0 ^90\nM2\n",
     {"rapid 1 1 0", "line 15 0 0", "line 16 0 0", "line 15 1 0"}},
    {"UnitsSwitchedMidProgram",
     "G20 G90 G17 F10\nG0 X1 Y1 Z0.1\nG1 X2\nG21 Y10\nG91 G20 X1\nG21 G2 X10 Y0 I5 J0\nM2\n",
     {"rapid 25.4 25.4 2.54", "line 50.8 25.4 2.54", "line 50.8 10 2.54", "line 76.2 10 2.54",
      "cw 86.2 10 2.54 @ 81.2 10 2.54"}},
    {"AbsoluteArcCentres",
     "G21 G90 G17 F100\nG0 X10 Y0 Z0\nG90.1 G3 X0 Y10 I0 J0\nG91.1 G2 X10 Y0 I0 J-10\nM2\n",
     {"rapid 10 0 0", "ccw 0 10 0 @ 0 0 0", "cw 10 0 0 @ 0 0 0"}},
    {"InverseTimeFeedsKeepThePath",
     "G21 G90 G17 F100\nG0 X0 Y0 Z0\nG93 G1 X10 F2\nG3 X0 Y10 R10 F1\nG94 G1 X0 Y0 F100\nM2\n",
     {"rapid 0 0 0", "line 10 0 0", "ccw 0 10 0 @ 0 0 0", "line 0 0 0"}},
};

INSTANTIATE_TEST_SUITE_P(, ModalPrograms, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace usipost
