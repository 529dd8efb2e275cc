// The context's starting values and the settings derived from a loaded profile: the Z level
// checks, the feed and spindle fill-ins, the cylinder geometry, the axis matrix checks and the
// offset switch, each against the messages the in-memory host receives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "reference_host/memory_host.h"
#include "module/motion/axis_matrix.h"
#include "module/profile/context_setup.h"
#include "module/profile/profile_keys.h"
#include "support/host_fixture.h"
#include "support/host_message_text.h"
#include "support/profile_file.h"

namespace usipost {
namespace {

using testing_support::HostMessageText;

// The values a profile without any key leaves in the fields the derived settings read.
void SetProfileDefaults(ExportContext& ctx) {
  // With both factors at 1000, the scale expected from their product is 1e6 and a start Z of 0.02
  // becomes 20 in machine units.
  for (int i = 0; i < 3; ++i) {
    ctx.settings.XyzVTM[i] = ctx.settings.XyzMTI[i] = ctx.settings.IjkVTM[i] =
        ctx.settings.IjkMTI[i] = 1000.0;
  }
  // All three rest heights lie above the clearance ZP of 0.002, so a Z case can lower one of them
  // and trigger its check alone.
  ctx.settings.XyzIni[2] = ctx.settings.XyzUp[2] = ctx.settings.XyzTch[2] = 0.02;
  // The Z levels satisfy the checks as they stand: ZF lies below ZD, ZD below ZP, and ZG is not
  // negative. Changing a value here can change which message a row of the Z table gets.
  ctx.settings.ZP = 0.002;
  ctx.settings.ZD = 0.0;
  ctx.settings.ZF = -0.1;
  ctx.settings.ZI = 0.1;
  ctx.settings.ZG = 0.001;
  ctx.settings.AutomaticVecto = 1;
  ctx.settings.AF = 1e-05;
  ctx.settings.AVM = 5e-05;
  ctx.settings.AVMA = 100.0;
  ctx.settings.MatAxeNo = -1;
  // The three frame points are distinct and not on one line, so they define a usable frame. A
  // profile that moves B onto A, as one row of the profile texts does, makes it degenerate.
  const double a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, c[3] = {0, 0, 1};
  std::memcpy(ctx.settings.MatAxeA, a, sizeof a);
  std::memcpy(ctx.settings.MatAxeB, b, sizeof b);
  std::memcpy(ctx.settings.MatAxeC, c, sizeof c);
  ctx.settings.Pmin = 1;
  ctx.settings.Pincr = 1;
  ctx.settings.Nmin = 1;
  ctx.settings.Nincr = 1;
  // The start speed equals Smin, which is why the default machine spindle value comes out as 0.
  ctx.settings.Sini = 5000.0;
  ctx.settings.Smin = 5000.0;
  ctx.settings.Smax = 18000.0;
  ctx.settings.StoMac = 1.0;
  ctx.settings.SmMin = 0.0;
  ctx.settings.Tmin = 0;
  ctx.settings.Tmax = 255;
  ctx.settings.Dmin = 0;
  ctx.settings.Dmax = 255;
  ctx.settings.Fini = 0.6;
  ctx.settings.Fmin = 0.001;
  ctx.settings.Fmax = 24.0;
  ctx.settings.Frmin = 12.0;
  ctx.settings.Frmax = 24.0;
  // Exactly -1 marks a Z feed limit as left open, to be filled from the matching plain limit.
  // Other negative values, such as -2, are kept as given.
  ctx.settings.Fzmin = ctx.settings.Fzmax = ctx.settings.Fzrmin = ctx.settings.Fzrmax = -1.0;
  ctx.settings.FtoMac = 16.66667;
  // Unlike the limits above, this factor is replaced by FtoMac whenever it is zero or negative.
  ctx.settings.FZtoMac = -1.0;
}

// A rotary axis as the process keys leave it for TypeAxe=2 (CylAxe 0: angle on Y, axis along X).
void SetRotaryAxis(ExportContext& ctx) {
  ctx.settings.TypeAxe = 2;
  // No profile is loaded on this path, so the derived switch is set by hand along with the
  // settings.
  ctx.derived.cylWrapOn = 1;
  ctx.settings.CylD1 = ctx.settings.CylD2 = 0.114592;
  // Sections 0.1 apart are well clear of the too-close check, and with equal diameters the radius
  // slope is 0.
  ctx.settings.CylP1 = 0.0;
  ctx.settings.CylP2 = 0.1;
}

void SetPoint(double p[3], double x, double y, double z) {
  p[0] = x;
  p[1] = y;
  p[2] = z;
}

// The context begins each test as if an empty profile had been loaded, but without touching a
// file, so a test changes just the settings it is about.
class ContextSetupTest : public testing::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // This call clears the whole context, the job handle included, so it has to come before the
    // profile values and the handle. The table tests repeat the same order for each row.
    SetContextDefaults(ctx);
    SetProfileDefaults(ctx);
    ctx.walk.job = reference_host::JobHandle();
  }

  // Members are initialised in the order they are declared, so the owner must stand before the
  // reference that is bound to it.
  std::unique_ptr<ExportContext> owner = std::make_unique<ExportContext>();
  ExportContext& ctx = *owner;
};

// The defaults must not depend on what the memory held before, because the table tests call them
// again on a context already used.
TEST_F(ContextSetupTest, DefaultsClearEveryFieldOutsideTheStartingTable) {
  // A fresh context may already be zero, which would hide a field that is not cleared; this fill
  // makes each byte nonzero first.
  std::memset(&ctx, 0xA5, sizeof ctx);
  SetContextDefaults(ctx);

  // A sample from every section: handles, counters, settings, texts, lists, run state.
  EXPECT_EQ(ctx.walk.job, nullptr);
  EXPECT_EQ(ctx.walk.pcr, nullptr);
  EXPECT_EQ(ctx.walk.fileOut, nullptr);
  EXPECT_EQ(ctx.counters.blockNumber, 0);
  EXPECT_EQ(ctx.settings.ZP, 0.0);
  EXPECT_EQ(ctx.settings.CylP1, 0.0);
  EXPECT_EQ(ctx.settings.CylZ1, 0.0);
  EXPECT_EQ(ctx.settings.CylZ2, 0.0);
  EXPECT_EQ(ctx.walk.cylAngleAccum, 0.0);
  EXPECT_EQ(ctx.walk.cylAnglePrev, 0.0);
  EXPECT_EQ(ctx.walk.recordsRead, 0);
  EXPECT_EQ(ctx.settings.XyzVTM[2], 0.0);
  EXPECT_EQ(ctx.modal.machinePos[1], 0.0);
  EXPECT_STREQ(ctx.settings.Nszf, "");
  EXPECT_STREQ(ctx.settings.Xyz[2].szf, "");
  EXPECT_STREQ(ctx.tool.toolName, "");
  EXPECT_EQ(ctx.settings.HeadPcr.count, 0);
  EXPECT_STREQ(ctx.settings.EndTot.lines[19], "");
  EXPECT_EQ(ctx.tool.toolRecord.copyT[9], 0);
  EXPECT_EQ(ctx.extents.toolpathBox.machine.v[5], 0.0);
  EXPECT_EQ(ctx.modal.moduloPos[0], 0.0);
}

TEST_F(ContextSetupTest, DefaultsSetTheStartingTable) {
  std::memset(&ctx, 0xA5, sizeof ctx);
  SetContextDefaults(ctx);

  EXPECT_EQ(ctx.settings.CylD1, 0.114);
  EXPECT_EQ(ctx.settings.CylD2, 0.114);
  EXPECT_EQ(ctx.settings.CylP2, 0.1);
  EXPECT_EQ(ctx.settings.CylDirDmin, 0.002);
  EXPECT_EQ(ctx.derived.cylAngleIndex, 1);
  EXPECT_EQ(ctx.derived.cylAxisIndex, 0);
  // In a 4 by 4 matrix stored as 16 values the diagonal lies at 0, 5, 10 and 15, the multiples of
  // 5.
  for (int k = 0; k < 16; ++k) {
    const double identity = (k % 5 == 0) ? 1.0 : 0.0;
    EXPECT_EQ(ctx.derived.matAxeMatrix[k], identity) << "forward element " << k;
    EXPECT_EQ(ctx.derived.matAxeInverse[k], identity) << "inverse element " << k;
  }
  EXPECT_EQ(ctx.derived.moduloAxis, -1);
  EXPECT_EQ(ctx.modal.rotaryDirection, 1.0);
  // A merely cleared entry would read as tool 0, a number the default Tmin of 0 admits, so the
  // entries start at -1 instead.
  for (const OccurrenceEntry& entry : ctx.tool.occurrences) {
    EXPECT_EQ(entry.toolNumber, -1);
    EXPECT_EQ(entry.count, -1);
  }
  for (const VarSlot& slot : ctx.derived.varSlots) {
    EXPECT_EQ(slot.value, 0.0);
    // A cleared multiplier would turn each product into 0; 1 leaves the value as it is.
    EXPECT_EQ(slot.multiplier, 1.0);
    EXPECT_STREQ(slot.format, "%.0f");
    EXPECT_EQ(slot.avp, 0);
    EXPECT_EQ(slot.av0, 0);
  }
  ASSERT_NE(ctx.clock, nullptr);
  // The context's clock is read between two readings of the system time. Comparing it with a
  // single reading could fail when the second changes between the calls.
  const std::time_t before = std::time(nullptr);
  const std::time_t read = ctx.clock();
  EXPECT_GE(read, before);
  EXPECT_LE(read, std::time(nullptr));
}

TEST_F(ContextSetupTest, DefaultProfilePassesTheChecksAndStartsAtTheStartPoint) {
  // The two switches get opposite values, so copying one into the other's place would show. They
  // are copied to an object outside the context, which is why another test derives them the other
  // way round.
  ctx.settings.ScalcAuto = 1;
  ctx.settings.FcalcAuto = 0;
  ASSERT_EQ(DeriveSettings(ctx), 1);
  EXPECT_TRUE(host.messages.empty());

  EXPECT_EQ(toolCalcSwitches.ScalcAuto, 1);
  EXPECT_EQ(toolCalcSwitches.FcalcAuto, 0);
  EXPECT_EQ(ctx.derived.xyzScale[0], 1e6);
  EXPECT_EQ(ctx.derived.ijkScale[2], 1e6);
  // The increment is the reciprocal of the scale's size, the length of one machine step: 1 / 1e6
  // here.
  EXPECT_DOUBLE_EQ(ctx.derived.xyzIncrement[1], 1e-6);
  EXPECT_EQ(ctx.settings.VTA, 0);

  EXPECT_DOUBLE_EQ(ctx.derived.startPoint[2], 0.02);
  EXPECT_EQ(ctx.modal.machinePos[0], 0.0);
  // Start Z is 0.02, and times 1000 that is 20. The start point itself stays in profile units, and
  // both forms are kept.
  EXPECT_EQ(ctx.modal.machinePos[2], 20.0);
  for (int i = 0; i < 3; ++i) {
    // The last host point begins at the start point with no machine movement pending, so a first
    // move is measured from there.
    EXPECT_EQ(ctx.modal.lastHostPoint[i], ctx.derived.startPoint[i]);
    EXPECT_EQ(ctx.modal.machineDelta[i], 0.0);
  }
  EXPECT_DOUBLE_EQ(ctx.derived.retractPoint[2], 0.02);
  EXPECT_DOUBLE_EQ(ctx.derived.toolChangePoint[2], 0.02);

  EXPECT_DOUBLE_EQ(ctx.settings.ZP, 0.002);
  EXPECT_EQ(ctx.derived.clearanceZ, 2.0);
  EXPECT_EQ(ctx.tool.passStep, ctx.settings.ZP);
  EXPECT_EQ(ctx.walk.passTop, 0.0);
  EXPECT_EQ(ctx.walk.passBottom, -0.1);
  // The deepest level starts at ZF, in profile units and, times 1000, in machine units.
  EXPECT_DOUBLE_EQ(ctx.tool.deepestZ, -0.1);
  EXPECT_EQ(ctx.tool.deepestZMachine, -100.0);

  // The program and block counters start from Pmin and Nmin, the tool and corrector numbers from
  // Tmin and Dmin.
  EXPECT_EQ(ctx.counters.programNumber, 1);
  EXPECT_EQ(ctx.counters.blockNumber, 1);
  EXPECT_EQ(ctx.tool.toolNumber, 0);
  EXPECT_EQ(ctx.tool.correctorNumber, 0);
  EXPECT_DOUBLE_EQ(ctx.derived.initialFeed, 16.66667 * 0.6);
  EXPECT_EQ(ctx.tool.spindleSpeed, 5000.0);
  EXPECT_EQ(ctx.tool.spindleMachine, 0.0);
  EXPECT_EQ(ctx.derived.cylInterpolated, 0);
  EXPECT_EQ(ctx.derived.xyzOffOn, 0);
}

// The switches live outside the context, so deriving from any context overwrites them. This pair
// is the reverse of the one in the default profile test, so between them each switch is seen at 0
// and at 1.
TEST_F(ContextSetupTest, SwitchesKeepTheLastDerivedValues) {
  ctx.settings.ScalcAuto = 0;
  ctx.settings.FcalcAuto = 1;
  ASSERT_EQ(DeriveSettings(ctx), 1);
  EXPECT_EQ(toolCalcSwitches.ScalcAuto, 0);
  EXPECT_EQ(toolCalcSwitches.FcalcAuto, 1);
}

// A case is one change to the default profile values and the single message that change should
// bring.
struct ZLevelCase {
  const char* name;
  void (*setup)(ExportContext&);
  int message;  // host message expected, 0 when the checks pass
};

// A level equal to the clearance passes; it has to lie below, or for the first pass above, to be
// refused. Where several checks would fail, just the first one reports, and the last three rows
// fix that order: 53 before 54, 55 before 58 and 57 before 56.
const ZLevelCase kZLevelCases[] = {
    {"final depth above the first pass", [](ExportContext& c) { c.settings.ZF = 0.001; }, 53},
    {"first pass above the clearance",
     [](ExportContext& c) {
       c.settings.ZD = 0.5;
       c.settings.ZF = 0.0;
     },
     54},
    {"first pass above the rounded clearance",
     [](ExportContext& c) {
       // The clearance is rounded to the 1e-6 step before the comparison, while ZD is taken as
       // given. ZP 0.0020004 becomes 0.002, so ZD 0.0020002 lies above it, though it is below the
       // value in the profile.
       c.settings.ZP = 0.0020004;
       c.settings.ZD = 0.0020002;
       c.settings.ZF = 0.0;
     },
     54},
    {"first pass below the clearance once rounded up",
     [](ExportContext& c) {
       // The opposite direction: 0.0049996 rounds up to 0.005, which leaves ZD 0.0049998 below the
       // clearance although it exceeds ZP as written.
       c.settings.ZP = 0.0049996;
       c.settings.ZD = 0.0049998;
       c.settings.ZF = 0.0;
     },
     0},
    {"first pass at the clearance", [](ExportContext& c) { c.settings.ZD = 0.002; }, 0},
    {"check bit 1 skips the Z checks",
     [](ExportContext& c) {
       c.settings.ZD = 0.5;
       // The setting is a bit mask and the bit of value 1 turns the Z checks off. So 1 and 3 skip
       // them and 2 does not.
       c.settings.WithCtrlZlevel = 1;
     },
     0},
    {"check bit 2 keeps the Z checks",
     [](ExportContext& c) {
       c.settings.ZD = 0.5;
       c.settings.WithCtrlZlevel = 2;
     },
     54},
    {"both check bits skip the Z checks",
     [](ExportContext& c) {
       c.settings.ZD = 0.5;
       c.settings.WithCtrlZlevel = 3;
     },
     0},
    {"further Z level negative", [](ExportContext& c) { c.settings.ZG = -0.001; }, 55},
    {"retract below the clearance", [](ExportContext& c) { c.settings.XyzUp[2] = 0.001; }, 57},
    {"retract taken from the start, below the clearance",
     [](ExportContext& c) {
       // With this flag the retract height comes from the start height, so lowering the start to
       // 0.001 lowers both. The retract check runs first, hence 57 and not 56.
       c.settings.XyzUpW[2] = 1;
       c.settings.XyzIni[2] = 0.001;
     },
     57},
    {"start below the clearance", [](ExportContext& c) { c.settings.XyzIni[2] = 0.0; }, 56},
    {"start taken from the retract passes",
     [](ExportContext& c) {
       c.settings.XyzIni[2] = 0.0;
       // The start Z is taken from the retract height of 0.02, so the 0.0 above is not what gets
       // checked.
       c.settings.XyzIniW[2] = 1;
     },
     0},
    {"start rounding up to the clearance passes",
     [](ExportContext& c) { c.settings.XyzIni[2] = 0.0019996; }, 0},
    {"tool change below the clearance", [](ExportContext& c) { c.settings.XyzTch[2] = 0.001; }, 58},
    {"clearance at every rest position", [](ExportContext& c) { c.settings.ZP = 0.02; }, 0},
    {"the earlier check wins: 55 before 58",
     [](ExportContext& c) {
       c.settings.ZG = -1.0;
       c.settings.XyzTch[2] = 0.0;
     },
     55},
    {"the earlier check wins: 57 before 56",
     [](ExportContext& c) {
       c.settings.XyzUp[2] = 0.0;
       c.settings.XyzIni[2] = 0.0;
     },
     57},
    {"the earlier check wins: 53 before 54",
     [](ExportContext& c) {
       // ZD 0.5 is above the clearance and ZF 0.6 is above ZD, so both checks would fail.
       c.settings.ZD = 0.5;
       c.settings.ZF = 0.6;
     },
     53},
};

TEST_F(ContextSetupTest, ZLevelChecks) {
  for (const ZLevelCase& row : kZLevelCases) {
    SCOPED_TRACE(row.name);
    // Deriving writes back into the settings, filling open limits and switching VTA, so each row
    // has to start from fresh values.
    SetContextDefaults(ctx);
    SetProfileDefaults(ctx);
    ctx.walk.job = reference_host::JobHandle();
    host.messages.clear();
    row.setup(ctx);

    const int result = DeriveSettings(ctx);
    if (row.message == 0) {
      EXPECT_EQ(result, 1);
      EXPECT_TRUE(host.messages.empty());
    } else {
      EXPECT_EQ(result, 0);
      // Comparing the whole list also shows that no second message followed the first.
      EXPECT_EQ(host.messages, std::vector<std::string>{HostMessageText(row.message)});
      // The program number is set to Pmin, 1, by a step after the Z checks, so the cleared 0
      // proves that the derivation stopped.
      EXPECT_EQ(ctx.counters.programNumber, 0) << "later steps must not run";
    }
  }
}

// The same cases as the profile states them: the loaded profile, then the derived settings.
TEST_F(ContextSetupTest, ProfileTexts) {
  // A null check means the row is concerned with the result and the messages alone.
  struct Row {
    const char* lines;                   // the profile section
    std::vector<std::string> messages;   // host messages expected; none: the settings derive
    void (*check)(const ExportContext&); // the derived values, when they derive
  };
  const Row rows[] = {
      {"", {},
       [](const ExportContext& c) {
         // The empty section yields the values that SetProfileDefaults writes by hand. If a loader
         // default changes, this row fails and that function has to follow.
         EXPECT_DOUBLE_EQ(c.settings.ZP, 0.002);
         EXPECT_EQ(c.derived.clearanceZ, 2.0);
         EXPECT_DOUBLE_EQ(c.derived.startPoint[2], 0.02);
         EXPECT_EQ(c.modal.machinePos[2], 20.0);
         EXPECT_EQ(c.settings.Fzmin, c.settings.Fmin);
         EXPECT_EQ(c.settings.Fzrmax, c.settings.Frmax);
         EXPECT_EQ(c.settings.FZtoMac, c.settings.FtoMac);
         EXPECT_EQ(c.tool.spindleSpeed, 5000.0);
         EXPECT_EQ(c.settings.VTA, 0);
       }},
      {"ZD=0.5", {HostMessageText(54)}, nullptr},
      {"ZD=0.5\nWithCtrlZlevel=1", {}, nullptr},
      {"ZD=0.5\nWithCtrlZlevel=2", {HostMessageText(54)}, nullptr},
      {"ZG=-0.001", {HostMessageText(55)}, nullptr},
      {"XyzIni=0,0,0", {HostMessageText(56)}, nullptr},
      {"XyzIni=0,0,0\nXyzIniW=0,0,1\nXyzUp=0,0,0.02", {},
       [](const ExportContext& c) { EXPECT_DOUBLE_EQ(c.derived.startPoint[2], 0.02); }},
      {"Fzmin=-2", {}, [](const ExportContext& c) { EXPECT_EQ(c.settings.Fzmin, -2.0); }},
      {"FZtoMac=0", {}, [](const ExportContext& c) { EXPECT_EQ(c.settings.FZtoMac, 16.66667); }},
      {"Sini=20000", {},
       [](const ExportContext& c) {
         EXPECT_EQ(c.settings.Sini, 18000.0);
         EXPECT_EQ(c.tool.spindleSpeed, 18000.0);
       }},
      {"TypeAxe=2\nCylP1=0\nCylP2=0.0005",
       {HostMessageText(4, int{'X'}, 0.0, int{'X'}, 5e-07, 1.0)}, nullptr},
      {"TypeAxe=2\nCylDir=1\nCylDirDmin=0", {},
       [](const ExportContext& c) {
         // A zero smallest diameter is replaced by 0.002, and wrapping ends up off. VTA is still 1
         // because TypeAxe=2 had wrapping on when segmentation was decided.
         EXPECT_EQ(c.settings.CylDirDmin, 0.002);
         EXPECT_EQ(c.derived.cylWrapOn, 0);
         EXPECT_EQ(c.settings.VTA, 1);
       }},
      {"XyzVTM=1000,-1000,1000", {}, [](const ExportContext& c) { EXPECT_EQ(c.settings.VTA, 0); }},
      {"XyzVTM=1000,500,1000", {}, [](const ExportContext& c) { EXPECT_EQ(c.settings.VTA, 1); }},
      {"XyzOff=0,0,-0.0", {}, [](const ExportContext& c) { EXPECT_EQ(c.derived.xyzOffOn, 0); }},
      {"MatAxeNo=0\nMatAxeB=1,0,0", {HostMessageText(20)}, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lines);
    const testing::ProfileFile profile = testing::ProfileFile::Section(row.lines);
    // SetProfileDefaults is left out here on purpose of the test: LoadProfile has to supply the
    // values itself.
    SetContextDefaults(ctx);
    ctx.walk.job = reference_host::JobHandle();
    host.messages.clear();
    ASSERT_EQ(LoadProfile(ctx, profile.c_str(), testing::kTestSection), 1);

    const int result = DeriveSettings(ctx);
    EXPECT_EQ(host.messages, row.messages);
    EXPECT_EQ(result, row.messages.empty() ? 1 : 0);
    if (result == 1 && row.check != nullptr) row.check(ctx);
  }
}

struct FeedLimitCase {
  const char* name;
  // A pointer to member lets one loop set and read back whichever limit a row names.
  double Settings::*field;        // the limit or factor under test
  double value;                   // as the profile gives it
  double expected;                // after the derived settings
};

// The open marker is compared exactly, so -1 is filled while -2 and -1.5 stay. FZtoMac follows
// another rule, where 0 and -3 both count as not given.
const FeedLimitCase kFeedLimitCases[] = {
    {"Fzmin open takes Fmin", &Settings::Fzmin, -1.0, 0.001},
    {"Fzmin -2 stays", &Settings::Fzmin, -2.0, -2.0},
    {"Fzmax open takes Fmax", &Settings::Fzmax, -1.0, 24.0},
    {"Fzmax given stays", &Settings::Fzmax, 3.0, 3.0},
    {"Fzrmin open takes Frmin", &Settings::Fzrmin, -1.0, 12.0},
    {"Fzrmax open takes Frmax", &Settings::Fzrmax, -1.0, 24.0},
    {"Fzrmax -1.5 stays", &Settings::Fzrmax, -1.5, -1.5},
    {"FZtoMac 0 takes FtoMac", &Settings::FZtoMac, 0.0, 16.66667},
    {"FZtoMac negative takes FtoMac", &Settings::FZtoMac, -3.0, 16.66667},
    {"FZtoMac given stays", &Settings::FZtoMac, 8.0, 8.0},
};

TEST_F(ContextSetupTest, FeedLimitsLeftOpenAreFilledIn) {
  for (const FeedLimitCase& row : kFeedLimitCases) {
    SCOPED_TRACE(row.name);
    SetContextDefaults(ctx);
    SetProfileDefaults(ctx);
    ctx.settings.*row.field = row.value;
    ASSERT_EQ(DeriveSettings(ctx), 1);
    EXPECT_EQ(ctx.settings.*row.field, row.expected);
  }
}

// The clamped speed and the machine value are listed apart because the call delivers both, one
// through its argument and one as its result.
struct SpindleCase {
  double speed, smin, smax, stoMac, smMin;  // speed and the spindle keys
  double clamped;                           // speed after the call
  double machine;                           // machine value returned
};

// The machine value is (clamped speed - smin) * stoMac + smMin. For 18000 in the fourth row that
// is 13000 * 16000 / 13000 + 2000 = 18000, and for 5000 just the offset of 2000 remains.
const SpindleCase kSpindleCases[] = {
    {10000, 5000, 18000, 1.0, 0, 10000, 5000},
    {20000, 5000, 18000, 1.0, 0, 18000, 13000},
    {4000, 5000, 18000, 1.0, 0, 5000, 0},
    {18000, 5000, 18000, 16000.0 / 13000.0, 2000, 18000, 18000},
    {5000, 5000, 18000, 16000.0 / 13000.0, 2000, 5000, 2000},
    // Smin above Smax: a speed below Smin takes Smin without the upper test.
    {9000, 10000, 8000, 1.0, 0, 10000, 0},
    {12000, 10000, 8000, 1.0, 0, 8000, -2000},
};

TEST_F(ContextSetupTest, SpindleSpeedIsClampedThenScaled) {
  for (const SpindleCase& row : kSpindleCases) {
    SCOPED_TRACE(row.speed);
    ctx.settings.Smin = row.smin;
    ctx.settings.Smax = row.smax;
    ctx.settings.StoMac = row.stoMac;
    ctx.settings.SmMin = row.smMin;
    // The function clamps its argument in place, so it gets a copy and the row keeps the original
    // speed.
    double speed = row.speed;
    EXPECT_DOUBLE_EQ(SpindleToMachine(ctx.settings, speed), row.machine);
    EXPECT_EQ(speed, row.clamped);
  }
}

TEST_F(ContextSetupTest, StartSpindleSpeedAboveSmaxIsClampedInPlace) {
  ctx.settings.Sini = 20000.0;
  ASSERT_EQ(DeriveSettings(ctx), 1);
  EXPECT_EQ(ctx.settings.Sini, 18000.0);
  EXPECT_EQ(ctx.tool.spindleSpeed, 18000.0);
  // From the clamped speed, (18000 - 5000) * 1 + 0 gives 13000; the unclamped 20000 would have
  // given 15000.
  EXPECT_EQ(ctx.tool.spindleMachine, 13000.0);
}

struct SegmentationCase {
  const char* name;
  double xyzVtmY, ijkVtmY;  // Y factors; X factors stay 1000
  int automaticVecto;
  int vta;                  // VTA after the derived settings
};

// The X and Y factors are compared by size, so a mirrored axis (-1000 against 1000) keeps its arcs
// whole. Unequal sizes would turn a circle into an ellipse, which is why they switch segmentation
// on.
const SegmentationCase kSegmentationCases[] = {
    {"equal factors", 1000, 1000, 1, 0},
    {"opposite signs compare equal", -1000, 1000, 1, 0},
    {"XyzVTM differs", 500, 1000, 1, 1},
    {"IjkVTM differs", 1000, 500, 1, 1},
    {"differences without AutomaticVecto", 500, 500, 0, 0},
};

TEST_F(ContextSetupTest, ArcsAreSegmentedWhenXAndYScaleDifferently) {
  for (const SegmentationCase& row : kSegmentationCases) {
    SCOPED_TRACE(row.name);
    // VTA set by one row would otherwise carry over into the last one, which expects 0.
    SetContextDefaults(ctx);
    SetProfileDefaults(ctx);
    ctx.settings.XyzVTM[1] = row.xyzVtmY;
    ctx.settings.IjkVTM[1] = row.ijkVtmY;
    ctx.settings.AutomaticVecto = row.automaticVecto;
    ASSERT_EQ(DeriveSettings(ctx), 1);
    EXPECT_EQ(ctx.settings.VTA, row.vta);
  }
}

// The scale keeps the sign of the factor, -1000 * 1000 = -1e6, but a step length has to be
// positive, so the increment uses the scale's size.
TEST_F(ContextSetupTest, IncrementIsPositiveForANegativeFactor) {
  ctx.settings.XyzVTM[1] = -1000.0;
  ASSERT_EQ(DeriveSettings(ctx), 1);
  EXPECT_EQ(ctx.derived.xyzScale[1], -1e6);
  EXPECT_DOUBLE_EQ(ctx.derived.xyzIncrement[1], 1e-6);
}

// A zero factor makes the scale 0, which has no reciprocal to serve as increment. The export stops
// before the clearance is derived, and the message names the key and the axis.
TEST_F(ContextSetupTest, ZeroUnitFactorStopsTheExport) {
  ctx.settings.XyzMTI[2] = 0.0;
  EXPECT_EQ(DeriveSettings(ctx), 0);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], "Profile key XyzMTI: the factor of axis Z is 0; export stopped");
  EXPECT_EQ(ctx.derived.clearanceZ, 0.0) << "later steps must not run";
}

// A fresh rotary-axis context for each row of a table.
void ResetRotaryContext(ExportContext& ctx) {
  // The clear comes first because it would wipe the rotary settings and the job handle as well.
  SetContextDefaults(ctx);
  SetProfileDefaults(ctx);
  ctx.walk.job = reference_host::JobHandle();
  SetRotaryAxis(ctx);
}

// Sections closer than one thousandth stop the export with message 4, which names the cylinder
// axis and the two positions; the later steps (the offset switch) do not run.
TEST_F(ContextSetupTest, CylinderSectionsTooCloseStopTheExportNamingTheAxis) {
  struct Row {
    // The two indices put the cylinder along X or along Y, so the letter must come from the index
    // and not be fixed.
    int angleIndex, axisIndex;  // where the angle and the cylinder axis go
    double p1, p2;              // the sections' axial positions
    int letter;                 // the axis the message names
  };
  const Row rows[] = {
      {1, 0, 0.0, 0.0005, 'X'},
      {0, 1, 0.02, 0.0205, 'Y'},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.letter);
    host.messages.clear();
    ResetRotaryContext(ctx);
    ctx.derived.cylAngleIndex = row.angleIndex;
    ctx.derived.cylAxisIndex = row.axisIndex;
    ctx.settings.CylP1 = row.p1;
    ctx.settings.CylP2 = row.p2;
    // An offset other than zero would switch xyzOffOn on if the later step ran, so the 0 checked
    // below shows that it did not.
    ctx.settings.XyzOff[0] = 0.1;
    EXPECT_EQ(DeriveSettings(ctx), 0);
    EXPECT_EQ(host.messages, std::vector<std::string>{HostMessageText(
                                 4, row.letter, row.p1 * 0.001, row.letter, row.p2 * 0.001, 1.0)});
    EXPECT_EQ(ctx.derived.xyzOffOn, 0);
  }
}

TEST_F(ContextSetupTest, CylinderGeometry) {
  struct Row {
    // The slopes are changes per unit of axial distance, with the diameter difference halved for
    // the radius. In the second row 0.01 / 0.1 gives 0.1 and (0.12 - 0.1) / 2 / 0.1 gives 0.1.
    // With equal positions there is no distance to divide by, so both slopes stay 0 whatever Z and
    // D say. Reversed sections flip both signs and give the same slopes.
    const char* name;
    double p1, p2, z1, z2, d1, d2;  // the two sections
    int interpolated;
    double zSlope, radiusSlope;
  };
  const Row rows[] = {
      {"one section", 0.05, 0.05, 0.01, 0.03, 0.1, 0.2, 0, 0.0, 0.0},
      {"two sections", 0.0, 0.1, 0.0, 0.01, 0.1, 0.12, 1, 0.1, 0.1},
      {"sections exactly 0.001 apart", 0.0, 0.001, 0.0, 0.001, 0.1, 0.1, 1, 1.0, 0.0},
      {"sections in decreasing order", 0.1, 0.0, 0.01, 0.0, 0.12, 0.1, 1, 0.1, 0.1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetContextDefaults(ctx);
    SetProfileDefaults(ctx);
    SetRotaryAxis(ctx);
    ctx.settings.CylP1 = row.p1;
    ctx.settings.CylP2 = row.p2;
    ctx.settings.CylZ1 = row.z1;
    ctx.settings.CylZ2 = row.z2;
    ctx.settings.CylD1 = row.d1;
    ctx.settings.CylD2 = row.d2;
    ASSERT_EQ(DeriveSettings(ctx), 1);
    EXPECT_EQ(ctx.derived.cylWrapOn, 1);
    EXPECT_EQ(ctx.derived.cylInterpolated, row.interpolated);
    EXPECT_DOUBLE_EQ(ctx.derived.cylZSlope, row.zSlope);
    EXPECT_DOUBLE_EQ(ctx.derived.cylRadiusSlope, row.radiusSlope);
    // The X and Y factors are equal here, so it is the wrapping alone that sets VTA.
    EXPECT_EQ(ctx.settings.VTA, 1) << "a rotary axis turns segmentation on";
  }
}

TEST_F(ContextSetupTest, RotaryAxisWithoutAutomaticVectoLeavesVtaAlone) {
  SetRotaryAxis(ctx);
  ctx.settings.AutomaticVecto = 0;
  ASSERT_EQ(DeriveSettings(ctx), 1);
  EXPECT_EQ(ctx.settings.VTA, 0);
}

// The direct mapping replaces the wrapping and keeps a positive smallest diameter; the rotary
// axis segments its arcs only when it was wrapping.
TEST_F(ContextSetupTest, DirectMappingReplacesTheWrappingAndKeepsADiameter) {
  // The last row starts with wrapping already off and so leaves VTA at 0. In the other two,
  // segmentation is decided while wrapping is still on, before the direct mapping turns it off;
  // swapping those steps would lose their VTA.
  struct Row {
    const char* name;
    int axeCart;         // CylAxeCart: 1 turned the wrapping off before
    double dmin;         // CylDirDmin as read
    double keptDmin;     // after the derived settings
    int vta;             // VTA after the derived settings
  };
  const Row rows[] = {
      {"zero diameter", 0, 0.0, 0.002, 1},
      {"positive diameter", 0, 0.01, 0.01, 1},
      {"negative diameter, wrapping already off", 1, -0.5, 0.002, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ResetRotaryContext(ctx);
    ctx.settings.CylAxeCart = row.axeCart;
    // These switches are normally derived from the keys during loading, so they are set here to
    // match the row.
    ctx.derived.cylWrapOn = row.axeCart == 1 ? 0 : 1;
    ctx.settings.CylDir = 1;
    ctx.derived.cylDirOn = 1;
    ctx.settings.CylDirDmin = row.dmin;
    ASSERT_EQ(DeriveSettings(ctx), 1);
    EXPECT_EQ(ctx.derived.cylWrapOn, 0);
    // The sections lie 0.1 apart and would be interpolated under wrapping; the direct mapping
    // leaves that off.
    EXPECT_EQ(ctx.derived.cylInterpolated, 0);
    EXPECT_EQ(ctx.settings.CylDirDmin, row.keptDmin);
    EXPECT_EQ(ctx.settings.VTA, row.vta);
  }
}

struct AxisMatrixCase {
  const char* name;
  int cylDirOn;
  int cylAxisIndex;     // cylinder axis; the angle goes on the other of X and Y
  // Mode 0 takes the direction from A to B as the frame's X axis, mode 1 as its Y axis. C fixes
  // the side on which Z points.
  int matAxeMode;       // as MatAxeNo set it
  double a[3], b[3], c[3];
  int message;          // 0: the matrices are built
  int letter;           // argument of messages 25 and 26
  double mapped[3];     // the host point (1, 2, 3) in the frame, when built
};

// In the quarter-turn row the frame's X runs along host Y and its Y along minus host X, so (1, 2,
// 3) becomes (2, -1, 3). In mode 1 the same points give the host's own axes. With a cylinder,
// message 25 means a point whose angle coordinate is not zero, and 26 means that C is at another
// axial position than A, such as 0.2 against 0.
const AxisMatrixCase kAxisMatrixCases[] = {
    {"identity frame", 0, 0, 0, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0, 0, {1, 2, 3}},
    {"quarter-turn frame", 0, 0, 0, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, 0, {2, -1, 3}},
    {"mode 1 keeps the same points upright", 0, 0, 1, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, 0,
     {1, 2, 3}},
    {"degenerate frame", 0, 0, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, 20, 0, {}},
    {"cylinder along X", 1, 0, 1, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0, 0, {1, 2, 3}},
    {"cylinder along Y takes mode 1", 1, 1, 0, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, 0, {1, 2, 3}},
    {"cylinder along X, second point off the plane", 1, 0, 0, {0, 0, 0}, {1, 0.5, 0}, {0, 0, 1},
     25, 'Y', {}},
    {"cylinder along X, first point off the plane", 1, 0, 0, {0, 0.1, 0}, {1, 0, 0}, {0, 0, 1},
     25, 'Y', {}},
    {"cylinder along Y, point off the plane", 1, 1, 1, {0.1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 25, 'X',
     {}},
    {"cylinder along X, side point beside another section", 1, 0, 0, {0, 0, 0}, {1, 0, 0},
     {0.2, 0, 1}, 26, 'X', {}},
    {"cylinder along Y, side point beside another section", 1, 1, 1, {0, 0, 0}, {0, 1, 0},
     {0, 0.3, 1}, 26, 'Y', {}},
    {"cylinder frame degenerate", 1, 0, 0, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, 20, 0, {}},
};

TEST_F(ContextSetupTest, AxisMatrixChecks) {
  for (const AxisMatrixCase& row : kAxisMatrixCases) {
    SCOPED_TRACE(row.name);
    SetContextDefaults(ctx);
    SetProfileDefaults(ctx);
    ctx.walk.job = reference_host::JobHandle();
    host.messages.clear();
    if (row.cylDirOn) {
      SetRotaryAxis(ctx);
      ctx.derived.cylDirOn = 1;
      ctx.derived.cylAxisIndex = row.cylAxisIndex;
      // The angle and the cylinder axis share X and Y between them, so 1 minus one index gives the
      // other.
      ctx.derived.cylAngleIndex = 1 - row.cylAxisIndex;
    }
    ctx.derived.matAxeOn = 1;
    ctx.derived.matAxeMode = row.matAxeMode;
    std::memcpy(ctx.settings.MatAxeA, row.a, sizeof row.a);
    std::memcpy(ctx.settings.MatAxeB, row.b, sizeof row.b);
    std::memcpy(ctx.settings.MatAxeC, row.c, sizeof row.c);
    // An offset other than zero makes the final step visible: xyzOffOn becomes 1 when the matrices
    // are built and stays 0 when a check stops the derivation.
    ctx.settings.XyzOff[0] = 0.25;

    const int result = DeriveSettings(ctx);
    if (row.message == 0) {
      ASSERT_EQ(result, 1);
      EXPECT_TRUE(host.messages.empty());
      if (row.cylDirOn) {
        // With a cylinder the mode follows its axis, whatever the row asked for: along X it
        // becomes 0 and along Y 1.
        EXPECT_EQ(ctx.derived.matAxeMode, row.cylAxisIndex);
      }
      const double host_point[3] = {1, 2, 3};
      double frame[3], back[3];
      TransformPoint(ctx.derived.matAxeMatrix, host_point, frame);
      // Mapping forward and back must return the same point, which ties the inverse to the matrix.
      // The small tolerance allows for rounding in the two products.
      TransformPoint(ctx.derived.matAxeInverse, frame, back);
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(frame[i], row.mapped[i], 1e-12) << "axis " << i;
        EXPECT_NEAR(back[i], host_point[i], 1e-12) << "axis " << i;
      }
      EXPECT_EQ(ctx.derived.xyzOffOn, 1);
    } else {
      EXPECT_EQ(result, 0);
      // Message 20 takes no argument, while 25 and 26 name an axis by its letter.
      const std::string expected =
          row.message == 20 ? HostMessageText(20) : HostMessageText(row.message, row.letter);
      EXPECT_EQ(host.messages, std::vector<std::string>{expected});
      EXPECT_EQ(ctx.derived.xyzOffOn, 0) << "later steps must not run";
    }
  }
}

TEST_F(ContextSetupTest, OffsetSwitch) {
  struct Row {
    double off[3];
    int on;
  };
  // Negative zero equals zero and leaves the switch off, while 1e-300 turns it on, so the test is
  // for exact zero with no tolerance. One nonzero component is enough, whichever axis it is on.
  const Row rows[] = {
      {{0, 0, 0}, 0},
      {{0, 0, -0.0}, 0},
      {{0, 0, 0.001}, 1},
      {{-0.001, 0, 0}, 1},
      {{0, 1e-300, 0}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.off[0] << "," << row.off[1] << "," << row.off[2]);
    SetContextDefaults(ctx);
    SetProfileDefaults(ctx);
    SetPoint(ctx.settings.XyzOff, row.off[0], row.off[1], row.off[2]);
    ASSERT_EQ(DeriveSettings(ctx), 1);
    EXPECT_EQ(ctx.derived.xyzOffOn, row.on);
  }
}

// Release is called on a context that has been fully derived and reports success as 1, like the
// derivation itself.
TEST_F(ContextSetupTest, ReleaseSucceeds) {
  ASSERT_EQ(DeriveSettings(ctx), 1);
  EXPECT_EQ(ReleaseContext(ctx, "machine.ini", "MACHINE"), 1);
}

}  // namespace
}  // namespace usipost
