// Drilling cycles as the reference interpreter expands them: every cycle in the three planes,
// G98 and G99, L repeats under G90 and G91, peck loops in millimetres and inches, and a cycle
// that starts below its R plane; each program is also run through rs274 where it is installed,
// and so are random series of holes, every move of which must be the reference's.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/reference_compare.h"

namespace usipost {
namespace {

using test_support::ReferenceCase;

class CyclePrograms : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(CyclePrograms, ExpandToTheseMoves) { test_support::ExpectPinnedRecords(GetParam()); }

TEST_P(CyclePrograms, AgreeWithTheReference) { test_support::ExpectReferenceRecords(GetParam()); }

#define START "G21 G90 G17 M3 S1000 F100\nG0 X0 Y0 Z10\n"

const ReferenceCase kCases[] = {
    {"PolarHolesTurnEachRepeat",
     "G20 G90 G17 F10\nG0 X1.5 Y0 Z0\nG91 G81 R.1 Z-.5 ^60 L3\nM2\n",
     {"rapid 38.1 0 0", "rapid 38.1 0 2.54", "rapid 19.05 32.9956 2.54",
      "line 19.05 32.9956 -10.16", "rapid 19.05 32.9956 2.54", "rapid -19.05 32.9956 2.54",
      "line -19.05 32.9956 -10.16", "rapid -19.05 32.9956 2.54", "rapid -38.1 0 2.54",
      "line -38.1 0 -10.16", "rapid -38.1 0 2.54"}},
    {"PolarHoleInAbsoluteDistances",
     START "G98 G81 @1 ^90 R2 Z-3\nM2\n",
     {"rapid 0 0 10", "rapid 0 1 10", "rapid 0 1 2", "line 0 1 -3", "rapid 0 1 10"}},
    {"LeftHandTappingMovesAsTapping",
     "G21 G90 G17 M4 S1000 F100\nG0 X0 Y0 Z10\nG98 G74 X1 Z-1 R2\nM2\n",
     {"rapid 0 0 10", "rapid 1 0 10", "rapid 1 0 2", "line 1 0 -1", "line 1 0 10"}},
    {"TappingFeedsBackToTheInitialLevel",
     START "G98 G84 X5 Z-3 R2\nM2\n",
     {"rapid 0 0 10", "rapid 5 0 10", "rapid 5 0 2", "line 5 0 -3", "line 5 0 10"}},
    {"TappingUnderG99FeedsBackToR",
     START "G99 G84 X5 Z-3 R2\nM2\n",
     {"rapid 0 0 10", "rapid 5 0 10", "rapid 5 0 2", "line 5 0 -3", "line 5 0 2"}},
    {"BoringFeedsToRThenRapids",
     START "G98 G85 X6 Z-3 R2\nM2\n",
     {"rapid 0 0 10", "rapid 6 0 10", "rapid 6 0 2", "line 6 0 -3", "line 6 0 2", "rapid 6 0 10"}},
    {"BoringWithDwellFeedsBackToTheInitialLevel",
     START "G98 G89 X8 Z-3 R2 P1\nM2\n",
     {"rapid 0 0 10", "rapid 8 0 10", "rapid 8 0 2", "line 8 0 -3", "line 8 0 10"}},
    {"BoringWithSpindleStopRapidsOut",
     START "G98 G86 X7 Z-3 R2 P1\nG82 X9 Z-3 R2 P1\nM2\n",
     {"rapid 0 0 10", "rapid 7 0 10", "rapid 7 0 2", "line 7 0 -3", "rapid 7 0 10", "rapid 9 0 10",
      "rapid 9 0 2", "line 9 0 -3", "rapid 9 0 10"}},
    {"PecksBackToRAndDownAgain",
     START "G99 G83 X1 Y1 Z-5 R1 Q2\nM2\n",
     {"rapid 0 0 10", "rapid 1 1 10", "rapid 1 1 1", "line 1 1 -1", "rapid 1 1 1",
      "rapid 1 1 -0.746", "line 1 1 -3", "rapid 1 1 1", "rapid 1 1 -2.746", "line 1 1 -5",
      "rapid 1 1 1"}},
    {"ChipBreakingInInches",
     "G20 G90 G17 F4\nG0 X0 Y0 Z1\nG98 G73 X1 Z-0.2 R0.1 Q0.15\nM2\n",
     {"rapid 0 0 25.4", "rapid 25.4 0 25.4", "rapid 25.4 0 2.54", "line 25.4 0 -1.27",
      "rapid 25.4 0 -1.016", "line 25.4 0 -5.08", "rapid 25.4 0 -4.826", "line 25.4 0 -5.08",
      "rapid 25.4 0 25.4"}},
    {"IncrementalRepeatsFromTheInitialLevel",
     START "G91 G99 G81 X1 Y1 Z-2 R-1 L3\nX1 Z-2 R-1\nM2\n",
     {"rapid 0 0 10", "rapid 1 1 10", "rapid 1 1 9", "line 1 1 7", "rapid 1 1 9", "rapid 2 2 9",
      "line 2 2 7", "rapid 2 2 9", "rapid 3 3 9", "line 3 3 7", "rapid 3 3 9", "rapid 4 3 9",
      "line 4 3 7", "rapid 4 3 9"}},
    {"BelowTheRPlaneRisesFirst",
     "G21 G90 F100\nG0 X0 Y0 Z0\nG98 G81 X4 Z-2 R1\nM2\n",
     {"rapid 0 0 0", "rapid 0 0 1", "rapid 4 0 1", "line 4 0 -2", "rapid 4 0 1"}},
    {"XZPlaneDrillsAlongY",
     "G21 G90 G18 F100\nG0 X0 Y0 Z0\nG98 G83 X5 Z5 Y-3 R2 Q2\nG80\nG91 G81 X1 Z1 Y-3 R2 L2\nM2\n",
     {"rapid 0 0 0", "rapid 0 2 0", "rapid 5 2 5", "line 5 0 5", "rapid 5 2 5", "rapid 5 0.254 5",
      "line 5 -2 5", "rapid 5 2 5", "rapid 5 -1.746 5", "line 5 -3 5", "rapid 5 2 5", "rapid 5 4 5",
      "rapid 6 4 6", "line 6 1 6", "rapid 6 4 6", "rapid 7 4 7", "line 7 1 7", "rapid 7 4 7"}},
    {"YZPlaneDrillsAlongX",
     "G21 G90 G19 F100\nG0 X5 Y0 Z0\nG91 G99 G81 Y1 Z1 X-3 R2 L2\nM2\n",
     {"rapid 5 0 0", "rapid 7 0 0", "rapid 7 1 1", "line 4 1 1", "rapid 7 1 1", "rapid 7 2 2",
      "line 4 2 2", "rapid 7 2 2"}},
    // The level the tool goes over to a hole at: a G98 hole after G99 holes goes over at the
    // initial level; a G99 hole under a higher R plane goes straight to it; a hole whose R plane
    // lies below the tool goes over at the tool's level.
    {"G98HoleAfterG99HolesGoesOverAtTheInitialLevel",
     START "G99 G81 X1 Z-5 R2\nG98 X2 R2\nG99 X3 R4\nG98 X4 R-1\nM2\n",
     {"rapid 0 0 10", "rapid 1 0 10", "rapid 1 0 2", "line 1 0 -5", "rapid 1 0 2", "rapid 2 0 10",
      "rapid 2 0 2", "line 2 0 -5", "rapid 2 0 10", "rapid 3 0 10", "rapid 3 0 4", "line 3 0 -5",
      "rapid 3 0 4", "rapid 4 0 4", "rapid 4 0 -1", "line 4 0 -5", "rapid 4 0 10"}},
    {"G99HoleUnderAHigherRPlaneGoesStraightToIt",
     START "G99 G81 X1 Z-5 R2\nX2 R4\nM2\n",
     {"rapid 0 0 10", "rapid 1 0 10", "rapid 1 0 2", "line 1 0 -5", "rapid 1 0 2", "rapid 2 0 4",
      "line 2 0 -5", "rapid 2 0 4"}},
    // With the R plane above the initial level the tool goes to it where it stands, up or down.
    {"RPlaneAboveTheInitialLevelIsReachedWhereTheToolStands",
     "G21 G90 G17 F100\nG0 X0 Y0 Z1\nG98 G81 X1 Z-5 R2\nX2 R4\nX3 R3\nM2\n",
     {"rapid 0 0 1", "rapid 0 0 2", "rapid 1 0 2", "line 1 0 -5", "rapid 1 0 2", "rapid 1 0 4",
      "rapid 2 0 4", "line 2 0 -5", "rapid 2 0 4", "rapid 2 0 3", "rapid 3 0 3", "line 3 0 -5",
      "rapid 3 0 3"}},
    // Back boring: off the axis by I, J, down past the bottom, back, up to K and down again; the
    // offsets and K are modal, and under G91 K is measured from the bottom.
    {"BackBoringOffTheAxisAndUp",
     START "G98 G87 X10 Y5 Z-5 R2 I1 J0.5 K-2\nG91 X10 Z-1 I1 J0 K-1\nM2\n",
     {"rapid 0 0 10", "rapid 10 5 10", "rapid 10 5 2", "rapid 11 5.5 2", "rapid 11 5.5 -5",
      "rapid 10 5 -5", "line 10 5 -2", "line 10 5 -5", "rapid 11 5.5 -5", "rapid 11 5.5 10",
      "rapid 10 5 10", "rapid 10 5 12", "rapid 20 5 12", "rapid 21 5 12", "rapid 21 5 11",
      "rapid 20 5 11", "line 20 5 10", "line 20 5 11", "rapid 21 5 11", "rapid 21 5 12",
      "rapid 20 5 12"}},
    {"BackBoringInXZUnderG99",
     "G21 G90 G18 M3 S1000 F100\nG0 X0 Y5 Z0\nG99 G87 X10 Z5 Y-5 R2 I1 K0.5 J-2\nM2\n",
     {"rapid 0 5 0", "rapid 10 5 5", "rapid 10 2 5", "rapid 11 2 5.5", "rapid 11 -5 5.5",
      "rapid 10 -5 5", "line 10 -2 5", "line 10 -5 5", "rapid 11 -5 5.5", "rapid 11 2 5.5",
      "rapid 10 2 5"}},
};

#undef START

INSTANTIATE_TEST_SUITE_P(, CyclePrograms, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A random series of holes: a cycle in a random plane and distance mode, each hole under G98 or
// G99 with its own R plane, some repeated, some after G80 and a move of the drill axis.
std::string RandomCycleProgram(unsigned seed) {
  std::mt19937 random(seed);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  static const char* kPlanes[][4] = {{"G17", "X", "Y", "Z"}, {"G18", "Z", "X", "Y"},
                                     {"G19", "Y", "Z", "X"}};
  static const char* kCycles[] = {"G81", "G82 P1", "G85", "G83 Q1.5", "G73 Q1", "G84", "G89 P1"};
  const auto& plane = kPlanes[pick(3)];
  const bool incremental = pick(3) == 0;
  static const int kStarts[] = {0, 1, 3, 10};
  std::string text = std::string("G21 ") + plane[0] + " G90 F100\nG0 X0 Y0 Z0\nG0 " + plane[3] +
                     std::to_string(kStarts[pick(4)]) + "\n" + (incremental ? "G91\n" : "");
  const std::string cycle = kCycles[pick(7)];
  bool enter = true;
  for (int hole = 0, holes = 2 + pick(3); hole < holes; ++hole) {
    static const int kAbsoluteR[] = {-1, 0, 2, 4, 6, 12}, kIncrementalR[] = {-3, -1, 2, 4};
    const int r = incremental ? kIncrementalR[pick(4)] : kAbsoluteR[pick(6)];
    const int depth = pick(2) ? 2 : 5;
    const int bottom = incremental ? -depth : r - depth;
    text += std::string(pick(2) ? "G98 " : "G99 ") + (enter ? cycle + " " : "") + plane[1] +
            std::to_string(1 + pick(9)) + " " + plane[3] + std::to_string(bottom) + " R" +
            std::to_string(r) + (pick(3) == 0 ? " L2" : "") + "\n";
    enter = pick(7) == 0;
    if (enter) {
      text += std::string("G80\nG0 ") + plane[3] + std::to_string(kStarts[1 + pick(3)]) + "\n";
    }
  }
  return text + "G80\nM2\n";
}

// The records without a move that goes nowhere (the reference writes some a machine never sees).
std::vector<std::string> Moving(const std::vector<std::string>& records) {
  std::vector<std::string> out;
  for (const std::string& r : records) {
    const std::string point = r.substr(r.find(' '));
    if (out.empty() || out.back().substr(out.back().find(' ')) != point) out.push_back(r);
  }
  return out;
}

// Every move of every hole, rapids included, as the reference makes it (120 programs, of which
// the reference reads about half: the others put a hole's bottom above its R plane).
TEST(RandomCyclePrograms, MoveAsTheReferenceMoves) {
  if (!test_support::ReferenceInstalled()) GTEST_SKIP() << "rs274 is not installed";
  int compared = 0;
  for (unsigned seed = 1; seed <= 120; ++seed) {
    const std::string program = RandomCycleProgram(seed);
    const test_support::ReferenceRun reference = test_support::RunReference(program);
    if (!reference.ran) continue;
    ++compared;
    const test_support::ImportRun run = test_support::Import(program);
    ASSERT_TRUE(run.ok) << program << run.error.message;
    const std::vector<std::string> mine = Moving(test_support::AllRecords(run.job));
    EXPECT_TRUE(test_support::SameRecords(mine, Moving(reference.records),
                                          test_support::kReferencePrintMm))
        << program;
  }
  EXPECT_GT(compared, 40);
}

}  // namespace
}  // namespace usipost
