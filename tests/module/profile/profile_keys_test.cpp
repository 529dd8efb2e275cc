// Loading a whole profile into the context: the defaults of an empty profile, the keys read only
// under conditions, what is derived while reading, and the shape of the key tables.
#include "module/profile/profile_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "module/profile/context_setup.h"
#include "module/profile/key_tables.h"
#include "module/profile/profile_readers.h"
#include "support/host_fixture.h"
#include "support/profile_file.h"

namespace usipost {
namespace {

using testing::ProfileFile;

// Every load starts from a context that went through SetContextDefaults, because a key whose
// condition fails is not read and keeps what the context already held. Without that step such
// fields would show whatever a bare ExportContext contains.
std::unique_ptr<ExportContext> DefaultContext() {
  auto ctx = std::make_unique<ExportContext>();
  SetContextDefaults(*ctx);
  return ctx;
}

// A context that went through the defaults and then loaded section `lines`.
std::unique_ptr<ExportContext> Loaded(const std::string& lines) {
  auto ctx = DefaultContext();
  const ProfileFile file = ProfileFile::Section(lines);
  // LoadProfile returns 1 when the profile is accepted and 0 when it is refused. EXPECT is used,
  // not ASSERT, since a fatal gtest assertion cannot stand in a function that returns a value;
  // `lines` in the output tells which of several loads failed.
  EXPECT_EQ(LoadProfile(*ctx, file.c_str(), testing::kTestSection), 1) << lines;
  return ctx;
}

// The default of item `item` as its row gives it: fixed, or chosen by the TyDri read.
double RowDefault(const ExportContext& ctx, const ProfileKey& key, int item) {
  // The rule decides who supplies the number. Fixed takes the row's own item; TyDriZ does so for
  // items 0 and 1 and leaves item 2 to TyDri; the remaining rules go to TyDriDefault. Since
  // ctx.settings.TyDri is consulted, the context must already be loaded: with TyDri=1 item 2 of
  // XyzIni is 0.01, with TyDri=7 it is 0.02.
  if (key.defaultRule == KeyDefault::Fixed) return key.defaults[item];
  if (key.defaultRule == KeyDefault::TyDriZ && item != 2) return key.defaults[item];
  return TyDriDefault(key.defaultRule, ctx.settings.TyDri);
}

// An empty profile leaves every key it reads at its row's default, in the key's own destination:
// a destination that overlaps another key's, a list item at the wrong stride or a default stored
// as the wrong kind shows here. (Keys not read keep the context defaults; text lists have none.)
TEST(ProfileKeys, EmptyProfileLeavesEveryReadKeyAtItsRowDefault) {
  const auto ctx = Loaded("");
  int checked = 0;
  for (const auto table : {ProcessKeys(), WordKeys()}) {
    for (const ProfileKey& key : table) {
      // The condition is judged on the loaded context. A key it excludes was not read, so its
      // destination holds the context default, which need not equal the row default.
      if (!KeyConditionHolds(*ctx, key.condition)) continue;
      SCOPED_TRACE(key.name);
      // For block lines `count` is the capacity of one BlockList, not a number of destinations, so
      // one item is visited. For the other kinds each item has its own destination.
      const int items = key.kind == KeyKind::BlockLines ? 1 : key.count;  // count: lines kept
      for (int i = 0; i < items; ++i) {
        const void* at = KeyDestination(*ctx, key, i);
        // Row defaults are held as doubles for all numeric kinds, so the comparison below converts
        // them: a cast for integers, a test against 0 for flags.
        const double fallback = RowDefault(*ctx, key, i);
        switch (key.kind) {
          case KeyKind::Int:
          case KeyKind::IntList:
            EXPECT_EQ(*static_cast<const int*>(at), static_cast<int>(fallback)) << i;
            break;
          case KeyKind::Flag:
          case KeyKind::FlagList:
            // Flags are normalised while loading, so a row default other than 0 must arrive as
            // exactly 1.
            EXPECT_EQ(*static_cast<const int*>(at), fallback != 0 ? 1 : 0) << i;
            break;
          case KeyKind::Real:
          case KeyKind::RealList:
            EXPECT_EQ(*static_cast<const double*>(at), fallback) << i;
            break;
          // The row keeps its default text with escapes still written out, whereas the context
          // holds the decoded text. DecodeEscapes works in place, so it is given a copy and the
          // table row stays untouched.
          case KeyKind::Text: {
            char decoded[kBlockLineSize];
            std::snprintf(decoded, sizeof decoded, "%s", key.text);
            DecodeEscapes(decoded);
            EXPECT_STREQ(static_cast<const char*>(at), decoded);
            break;
          }
          case KeyKind::TextList: break;
          case KeyKind::BlockLines:
            EXPECT_EQ(static_cast<const BlockList*>(at)->count, 0);
            break;
        }
      }
      ++checked;
    }
  }
  // A floor on the number of keys compared: if the tables were empty or the conditions excluded
  // nearly everything, the loop would compare little and the test would pass without proving
  // anything.
  EXPECT_GT(checked, 400);  // the conditions left most keys to read
}

// An absent file or section is no error: the result is still 1 and the keys take their defaults. A
// result of 0 is what a refused value gives. The Tmax=9 under OTHER shows that a key in a
// different section does not leak in, as Tmax stays 255.
TEST(ProfileKeys, MissingFileOrSectionLoadsTheDefaults) {
  auto ctx = DefaultContext();
  EXPECT_EQ(LoadProfile(*ctx, "/nonexistent/usipost.ini", "MACHINE"), 1);
  EXPECT_EQ(ctx->settings.Tmax, 255);
  const ProfileFile other = ProfileFile::Section("Tmax=9\n", "OTHER");
  EXPECT_EQ(LoadProfile(*ctx, other.c_str(), "MACHINE"), 1);
  EXPECT_EQ(ctx->settings.Tmax, 255);
}

// An item falls back to "%.3f" both when it is written as "" (Xyz[1]) and when the list ends
// before it (Box[2]). Ijkszf gives all three items, so no fallback applies there; its trailing
// comma adds no item.
TEST(ProfileKeys, ListFormatsFillEmptyItemsWithThreeDecimals) {
  const auto ctx = Loaded(
      "Xyzszf=\"%.4f\",\"\",\"%.2f\",\n"
      "Boxszf=\"%.1f\",\n"
      "Ijkszf=\"%.0f\",\"%.1f\",\"%.2f\",\n");
  EXPECT_STREQ(ctx->settings.Xyz[0].szf, "%.4f");
  EXPECT_STREQ(ctx->settings.Xyz[1].szf, "%.3f");
  EXPECT_STREQ(ctx->settings.Xyz[2].szf, "%.2f");
  EXPECT_STREQ(ctx->settings.Box[0].szf, "%.1f");
  EXPECT_STREQ(ctx->settings.Box[2].szf, "%.3f");
  EXPECT_STREQ(ctx->settings.Ijk[2].szf, "%.2f");
}

TEST(ProfileKeys, SpindleFactorIsRecomputedWhenSmMinIsSet) {
  const auto ctx = Loaded("Smax=18000\nStoMac=1.0\nSmMin=2000\n");
  // Smin is absent and defaults to 5000. The recomputed factor maps speeds 5000 to 18000 onto 2000
  // to 18000, so it is (18000 - 2000) / (18000 - 5000) = 16000 / 13000, and the StoMac of 1.0 from
  // the profile is replaced.
  EXPECT_DOUBLE_EQ(ctx->settings.StoMac, 16000.0 / 13000.0);
  EXPECT_DOUBLE_EQ(
      (ctx->settings.Smin - ctx->settings.Smin) * ctx->settings.StoMac + ctx->settings.SmMin,
      2000.0);
  // The upper end of the line: 13000 * 16000 / 13000 + 2000 gives 18000, the same output that Smax
  // had with the factor 1.0 as read.
  EXPECT_DOUBLE_EQ(
      (ctx->settings.Smax - ctx->settings.Smin) * ctx->settings.StoMac + ctx->settings.SmMin,
      18000.0);

  EXPECT_EQ(Loaded("StoMac=2.5\n")->settings.StoMac, 2.5);  // SmMin 0: as read
  // Smax equal to Smin leaves no speed range: StoMac stays as read instead of dividing by zero.
  EXPECT_EQ(Loaded("Smin=6000\nSmax=6000\nStoMac=1.5\nSmMin=2000\n")->settings.StoMac, 1.5);
}

// A flag becomes 1 for a nonzero number of either sign, so 5 and -1 both give 1. This holds for
// single flags and for each item of a flag list, while plain integers such as Mset3=8 are stored
// unchanged.
TEST(ProfileKeys, FlagsAreStoredAsZeroOrOne) {
  const auto ctx = Loaded(
      "Favp=5\nXyzavp=0,2,0\nXyzav0=-1\nIjkavp=3,0,7\nBoxavp=0,5\nWithMessage=-3\n"
      "XyzIniW=0,2,0\nMset3=8\nVarAv09=4\nVarAv08=0\n");
  EXPECT_EQ(ctx->settings.F.avp, 1);
  EXPECT_EQ(ctx->settings.Xyz[0].avp, 0);
  EXPECT_EQ(ctx->settings.Xyz[1].avp, 1);
  EXPECT_EQ(ctx->settings.Xyz[0].av0, 1);
  EXPECT_EQ(ctx->settings.Xyz[1].av0, 0);  // items after the last number take their default
  EXPECT_EQ(ctx->settings.Ijk[2].avp, 1);
  EXPECT_EQ(ctx->settings.Box[0].avp, 0);
  EXPECT_EQ(ctx->settings.Box[1].avp, 1);
  // Boxavp lists two numbers, so the third item takes its row default, which is 1 here, in
  // contrast to the 0 of Xyzav0 above.
  EXPECT_EQ(ctx->settings.Box[2].avp, 1);
  EXPECT_EQ(ctx->settings.WithMessage, 1);
  EXPECT_EQ(ctx->settings.XyzIniW[1], 2);  // integer lists that are not flags keep the number
  EXPECT_EQ(ctx->settings.Mset[3], 8);
  // The key is VarAv0 followed by slot 9. Its value reaches two places, the setting itself and the
  // derived slot table, and both must hold the normalised 1 and not the 4 from the profile.
  EXPECT_EQ(ctx->settings.VarAv09, 1);
  EXPECT_EQ(ctx->derived.varSlots[9].av0, 1);
  EXPECT_EQ(ctx->derived.varSlots[8].av0, 0);
}

// TyUs selects which of three keys fills the single endBlockCount: 0 takes PcrNbBlocEnd (5), 1
// takes LayNbBlocEnd (4) and 2 takes TotNbBlocEnd (3). A value outside 0 to 2, such as 5 or -1, is
// stored as 0 and so also gives 5.
TEST(ProfileKeys, FileOrganisationChoosesTheEndBlockCountKey) {
  struct Case {
    const char* tyUs;
    int organisation;
    int endBlockCount;
  } const cases[] = {{"0", 0, 5}, {"1", 1, 4}, {"2", 2, 3}, {"5", 0, 5}, {"-1", 0, 5}};
  for (const Case& c : cases) {
    const auto ctx = Loaded(std::string("TyUs=") + c.tyUs +
                            "\nTotNbBlocEnd=3\nLayNbBlocEnd=4\nPcrNbBlocEnd=5\n");
    EXPECT_EQ(ctx->settings.TyUs, c.organisation) << c.tyUs;
    EXPECT_EQ(ctx->settings.endBlockCount, c.endBlockCount) << c.tyUs;
  }
}

// Loaded twice, behind TypeAxe=1 and behind TypeAxe=2, so that the axis type is the sole
// difference between the two results.
constexpr char kCylinderKeys[] =
    "CylAxe=3\nCylInv=1\nCylP1=0.5\nCylD1=0.2\nCylZ1=0.01\nCylP2=0.7\nCylD2=0.3\nCylZ2=0.02\n"
    "CylDir=1\nCylDirDmin=0.005\nCylDirInter=1\nCylModulo=360\nCylMinusModuloZeroIsValModulo=1\n";

TEST(ProfileKeys, CylinderKeysAreReadOnlyWithTypeAxe2) {
  const auto defaults = DefaultContext();
  const auto ctx = Loaded(std::string("TypeAxe=1\n") + kCylinderKeys);
  // Unread keys are compared with a context that only went through the defaults. Literal numbers
  // from the key rows would be the wrong yardstick, because a row default is applied when a key is
  // read.
  EXPECT_EQ(ctx->settings.CylAxe, defaults->settings.CylAxe);
  EXPECT_EQ(ctx->settings.CylInv, defaults->settings.CylInv);
  EXPECT_EQ(ctx->settings.CylP1, defaults->settings.CylP1);
  EXPECT_EQ(ctx->settings.CylD1, defaults->settings.CylD1);
  EXPECT_EQ(ctx->settings.CylD2, defaults->settings.CylD2);
  EXPECT_EQ(ctx->settings.CylDir, defaults->settings.CylDir);
  EXPECT_EQ(ctx->settings.CylDirDmin, defaults->settings.CylDirDmin);
  EXPECT_EQ(ctx->settings.CylDirInter, defaults->settings.CylDirInter);
  EXPECT_EQ(ctx->derived.cylAngleIndex, defaults->derived.cylAngleIndex);
  EXPECT_EQ(ctx->derived.cylAxisIndex, defaults->derived.cylAxisIndex);
  EXPECT_EQ(ctx->derived.cylWrapOn, 0);
  EXPECT_EQ(ctx->derived.cylDirOn, 0);
  EXPECT_EQ(ctx->settings.CylModulo, 0.0);
  // -1 stands for no axis with modulo display; 0 and 1 are axis indices, so 0 could not serve as
  // the off value.
  EXPECT_EQ(ctx->derived.moduloAxis, -1);
  EXPECT_EQ(ctx->settings.CylMinusModuloZeroIsValModulo, 0);

  const auto rotary = Loaded(std::string("TypeAxe=2\n") + kCylinderKeys);
  EXPECT_EQ(rotary->derived.cylWrapOn, 1);
  EXPECT_EQ(rotary->derived.cylAngleIndex, 0);  // CylAxe 3: the angle goes on X
  EXPECT_EQ(rotary->derived.cylAxisIndex, 1);
  EXPECT_EQ(rotary->settings.CylInv, 1);
  EXPECT_EQ(rotary->settings.CylP1, 0.5);
  EXPECT_EQ(rotary->settings.CylD1, 0.2);
  EXPECT_EQ(rotary->settings.CylZ2, 0.02);
  EXPECT_EQ(rotary->derived.cylDirOn, 1);
  EXPECT_EQ(rotary->settings.CylDirDmin, 0.005);
  EXPECT_EQ(rotary->settings.CylDirInter, 1);
  EXPECT_EQ(rotary->settings.CylModulo, 360.0);
  // The modulo applies to the axis that carries the angle, so this index matches cylAngleIndex: 0
  // here with CylAxe=3, and 1 when CylAxe is left at 0.
  EXPECT_EQ(rotary->derived.moduloAxis, 0);
  EXPECT_EQ(rotary->settings.CylMinusModuloZeroIsValModulo, 1);
}

TEST(ProfileKeys, RotaryAxisDefaultsAndExactValueRules) {
  const auto ctx = Loaded("TypeAxe=2\nCylDir=2\nCylDirDmin=0.5\nCylDirInter=2\nCylInv=7\n");
  EXPECT_EQ(ctx->derived.cylAngleIndex, 1);  // CylAxe 0: angle on Y, axis along X
  EXPECT_EQ(ctx->derived.cylAxisIndex, 0);
  EXPECT_EQ(ctx->settings.CylD1, 0.114592);
  EXPECT_EQ(ctx->settings.CylP2, 0.1);
  // The setting keeps the number 2 as read, but the direction feature is switched on by CylDir 1,
  // so cylDirOn stays 0.
  EXPECT_EQ(ctx->settings.CylDir, 2);
  EXPECT_EQ(ctx->derived.cylDirOn, 0);
  EXPECT_EQ(ctx->settings.CylDirDmin,
            DefaultContext()->settings.CylDirDmin);                   // read only with CylDir 1
  EXPECT_EQ(ctx->settings.CylDirInter, 0);                            // only exactly 1 sets it
  // CylInv is an ordinary flag and turns 7 into 1, unlike CylDirInter just above, where 2 counts
  // as off.
  EXPECT_EQ(ctx->settings.CylInv, 1);
  // With CylDir=1 the condition holds, so the absent CylDirDmin is filled from its row default.
  EXPECT_EQ(Loaded("TypeAxe=2\nCylDir=1\n")->settings.CylDirDmin, 0.002);
}

// Modulo display depends on a chain: TypeAxe=2 and a CylAxeCart other than 1 turn wrapping on, and
// then CylModulo must be positive. When a link fails, the period is 0, the axis -1 and the
// minus-zero flag 0. With CylModulo=-5 wrapping stays on, yet the flag ends as 0 although the
// profile sets it to 1.
TEST(ProfileKeys, ModuloDisplayNeedsWrappingAndAPositivePeriod) {
  struct Case {
    const char* lines;
    double modulo;
    int moduloAxis;
    int minusZeroFlag;
    int wrap;
  } const cases[] = {
      {"TypeAxe=2\nCylModulo=360\n", 360.0, 1, 1, 1},  // flag absent: on by default
      {"TypeAxe=2\nCylModulo=360\nCylMinusModuloZeroIsValModulo=0\n", 360.0, 1, 0, 1},
      {"TypeAxe=2\nCylModulo=-5\nCylMinusModuloZeroIsValModulo=1\n", 0.0, -1, 0, 1},
      {"TypeAxe=2\nCylAxeCart=1\nCylModulo=360\n", 0.0, -1, 0, 0},
      {"TypeAxe=2\nCylAxeCart=2\nCylModulo=90\n", 90.0, 1, 1, 1},
      {"CylModulo=360\n", 0.0, -1, 0, 0},
  };
  for (const Case& c : cases) {
    const auto ctx = Loaded(c.lines);
    EXPECT_EQ(ctx->settings.CylModulo, c.modulo) << c.lines;
    EXPECT_EQ(ctx->derived.moduloAxis, c.moduloAxis) << c.lines;
    EXPECT_EQ(ctx->settings.CylMinusModuloZeroIsValModulo, c.minusZeroFlag) << c.lines;
    EXPECT_EQ(ctx->derived.cylWrapOn, c.wrap) << c.lines;
  }
}

TEST(ProfileKeys, AxisMatrixKeysAreReadOnlyForMode0Or1) {
  // Only rows A and B are given, so that row C shows what an absent row receives once the matrix
  // keys are read.
  constexpr char kFrame[] = "MatAxeA=2,0,0\nMatAxeB=0,3,0\n";
  const auto off = Loaded(std::string("MatAxeNo=2\n") + kFrame);
  // Mode 2 switches the matrix off, and the 2 in MatAxeA does not replace the context default.
  EXPECT_EQ(off->derived.matAxeOn, 0);
  EXPECT_EQ(off->settings.MatAxeA[0], DefaultContext()->settings.MatAxeA[0]);
  const auto on = Loaded(std::string("MatAxeNo=1\n") + kFrame);
  EXPECT_EQ(on->derived.matAxeOn, 1);
  EXPECT_EQ(on->derived.matAxeMode, 1);
  EXPECT_EQ(on->settings.MatAxeA[0], 2.0);
  EXPECT_EQ(on->settings.MatAxeB[1], 3.0);
  EXPECT_EQ(on->settings.MatAxeC[2], 1.0);  // absent: its own default row 0, 0, 1
  EXPECT_EQ(on->settings.MatAxeC[0], 0.0);
  // Mode 0 is a valid mode, not an off value, so matAxeOn has to be tested separately from
  // matAxeMode. Without any row in the profile the checked diagonal entries are 1.
  const auto mode0 = Loaded("MatAxeNo=0\n");
  EXPECT_EQ(mode0->derived.matAxeOn, 1);
  EXPECT_EQ(mode0->derived.matAxeMode, 0);
  EXPECT_EQ(mode0->settings.MatAxeA[0], 1.0);
  EXPECT_EQ(mode0->settings.MatAxeB[1], 1.0);
}

// TyDri 1 and 2 have their own arc and Z defaults; 7 gets the same ones as 0. These are defaults
// only: AF=3e-5 in the profile wins over the 2e-05 that TyDri=1 would supply. MASTERVTA is the
// exception, as a nonzero value overrides even an explicit VTA=0.
TEST(ProfileKeys, TyDriChoosesArcAndZDefaults) {
  struct Case {
    const char* lines;
    double af, avm;
    int vta;
    double z;
  } const cases[] = {
      {"TyDri=1\n", 2e-05, 0.0001, 1, 0.01},
      {"TyDri=2\n", 2.5e-05, 5e-05, 1, 0.01},
      {"TyDri=7\n", 1e-05, 5e-05, 0, 0.02},
      {"TyDri=1\nAF=3e-5\nVTA=0\n", 3e-05, 0.0001, 0, 0.01},
      {"TyDri=0\nMASTERVTA=1\nVTA=0\n", 1e-05, 5e-05, 1, 0.02},  // MASTERVTA forces VTA
      {"TyDri=1\nMASTERVTA=-4\n", 2e-05, 0.0001, 1, 0.01},
  };
  for (const Case& c : cases) {
    const auto ctx = Loaded(c.lines);
    EXPECT_EQ(ctx->settings.AF, c.af) << c.lines;
    EXPECT_EQ(ctx->settings.AVM, c.avm) << c.lines;
    EXPECT_EQ(ctx->settings.VTA, c.vta) << c.lines;
    EXPECT_EQ(ctx->settings.XyzIni[2], c.z) << c.lines;
    EXPECT_EQ(ctx->settings.XyzUp[2], c.z) << c.lines;
    EXPECT_EQ(ctx->settings.XyzTch[2], c.z) << c.lines;
    // XyzOff has a fixed default, so its third item stays 0 whatever TyDri is, unlike the three
    // lists above.
    EXPECT_EQ(ctx->settings.XyzOff[2], 0.0) << c.lines;
  }
  // The list stops after two numbers. Item 3 then takes the default chosen by TyDri, 0.01 for
  // TyDri=1, and the two given items are kept.
  const auto partial = Loaded("TyDri=1\nXyzIni=1,2\n");
  EXPECT_EQ(partial->settings.XyzIni[0], 1.0);
  EXPECT_EQ(partial->settings.XyzIni[1], 2.0);
  EXPECT_EQ(partial->settings.XyzIni[2], 0.01);
}

// The trailing number of a key is an index into an array of words, and some name stems end in a
// digit themselves. So msz149 is Msz1 of function 49, and ToolEchRAv09 is the Av0 flag of tool
// step 9. Letter case and blanks around the key do not matter.
TEST(ProfileKeys, MFunctionAndToolStepKeysFillTheirWords) {
  const auto ctx = Loaded(
      "Mset7=8\nMset49=1\n  msz149 = \"X\" \nMSZNF0=%03d\nMszN11=N\nMszf12=%d!\n"
      "ToolEchZSzf3=%.2f\nToolEchRMul9=2.5\nToolEchZAvp0=3\nToolEchRAv09=1\nToolEchZMul10=4\n");
  EXPECT_EQ(ctx->settings.Mset[7], 8);
  EXPECT_STREQ(ctx->settings.M[7].sz0, "M");  // no Msz07 key: the default prefix stays
  EXPECT_EQ(ctx->settings.Mset[49], 1);
  EXPECT_STREQ(ctx->settings.M[49].sz1, "X");
  EXPECT_STREQ(ctx->settings.MN[0].szf, "%03d");
  EXPECT_STREQ(ctx->settings.MN[0].sz1, " M");
  EXPECT_STREQ(ctx->settings.MN[1].sz1, "N");  // MszN11: prefix MszN1 of function 1
  EXPECT_STREQ(ctx->settings.MN[11].sz0, "M");
  EXPECT_STREQ(ctx->settings.M[12].szf, "%d!");
  EXPECT_STREQ(ctx->settings.ToolEchZ[3].szf, "%.2f");
  EXPECT_STREQ(ctx->settings.ToolEchZ[2].szf, "%.0f");
  EXPECT_EQ(ctx->settings.ToolEchRMul[9], 2.5);
  EXPECT_EQ(ctx->settings.ToolEchZ[0].avp, 1);
  EXPECT_EQ(ctx->settings.ToolEchR[9].av0, 1);
  // Tool steps run from 0 to 9. The key must not be taken as step 1 with a spare 0, which would
  // store 4 here.
  EXPECT_EQ(ctx->settings.ToolEchZMul[1], 1.0);  // ToolEchZMul10 names no tool step
}

// Covers text lists, single formats and counted line lists. The profile announces 35 and 25 header
// lines, more than the 30 and 20 the lists hold, to show that the surplus is dropped and the load
// still succeeds.
TEST(ProfileKeys, WordKeysFillTheirFormatsAndBlockLists) {
  std::string lines =
      "Gsz0=\"G0\",\"G1\",\"G2\",\"G3\",\nXyzsz0=\"X\",\"Y\",\"Z\",\nNszEnd=\\n\n"
      "Pszf=%04d\nSstopSz0=M5\nHeadPcrNb=35\nHeadTotNb=25\nEndLayPcrNb=1\nEndLayPcrSz0=M30\n";
  // Line keys are numbered from 0, and each text carries its number, so H29 in lines[29] proves
  // that the first 30 were kept in order.
  for (int i = 0; i < 35; ++i) {
    lines += "HeadPcrSz" + std::to_string(i) + "=H" + std::to_string(i) + "\n";
  }
  for (int i = 0; i < 25; ++i) lines += "HeadTotSz" + std::to_string(i) + "=T\n";
  const auto ctx = Loaded(lines);
  EXPECT_STREQ(ctx->settings.Gsz0[3], "G3");
  EXPECT_STREQ(ctx->settings.Gsz1[0], "");
  EXPECT_STREQ(ctx->settings.Xyz[2].sz0, "Z");
  // The profile holds a backslash followed by the letter n, and loading decodes the pair to one
  // line feed character.
  EXPECT_STREQ(ctx->settings.NszEnd, "\n");
  EXPECT_STREQ(ctx->settings.P.szf, "%04d");
  EXPECT_STREQ(ctx->settings.SstopSz0, "M5");
  EXPECT_EQ(ctx->settings.HeadPcr.count, 30);
  EXPECT_STREQ(ctx->settings.HeadPcr.lines[29], "H29");
  EXPECT_EQ(ctx->settings.HeadTot.count, 20);
  EXPECT_EQ(ctx->settings.EndLayPcr.count, 1);
  EXPECT_STREQ(ctx->settings.EndLayPcr.lines[0], "M30");
  // No EndPcrNb key was given, so the list is empty.
  EXPECT_EQ(ctx->settings.EndPcr.count, 0);
}

// Several reader rules meet in one load: the byte order mark precedes a comment, [machine] matches
// MACHINE, the commented Nincr=4 is skipped, and of Nincr=5 and Nincr=6 the first counts. The
// quotes around Nszf preserve its trailing blank, which trimming would otherwise remove.
TEST(ProfileKeys, WindowsProfileWithByteOrderMarkAndComments) {
  auto ctx = DefaultContext();
  const ProfileFile file(
      "\xEF\xBB\xBF; machine profile\r\n[Other]\r\nNmin=7\r\n[machine]\r\n"
      "Nmin = 10 \r\n;Nincr=4\r\nNincr=5\r\nNincr=6\r\nNszf=\"N%d \"\r\n[MACHINE]\r\nNrep=3\r\n");
  ASSERT_EQ(LoadProfile(*ctx, file.c_str(), "MACHINE"), 1);
  EXPECT_EQ(ctx->settings.Nmin, 10);
  EXPECT_EQ(ctx->settings.Nincr, 5);
  EXPECT_STREQ(ctx->settings.Nszf, "N%d ");
  EXPECT_EQ(ctx->settings.Nrep, 0);  // a second section of the same name is not read
}

// ---- The check of the formats the profile supplies ----

struct FormatCase {
  const char* line;   // profile line
  const char* key;    // key the message names
  const char* value;  // format the message quotes
};

// Formats that printf would misread with the word's argument: the load stops.
const FormatCase kUnsafeFormats[] = {
    {"Fszf=%s", "Fszf", "%s"},
    {"Mszf7=%f", "Mszf7", "%f"},                       // real conversion in an integer word
    {"MszNf49=%d%d", "MszNf49", "%d%d"},
    {"Tszf=T%.3f", "Tszf", "T%.3f"},
    {"Xyzszf=\"%.3f\",\"%.3f\",\"%n\",", "Xyzszf", "%n"},  // one list item
    {"Boxszf=\"%d\",", "Boxszf", "%d"},
    {"ToolEchRSzf4=%.2f%.2f", "ToolEchRSzf4", "%.2f%.2f"},
    {"Toccurszf=%d%s", "Toccurszf", "%d%s"},
    {"CutPressSzf=%p", "CutPressSzf", "%p"},
    {"Nszf=N%1$d", "Nszf", "N%1$d"},
};

// Each format gets a context and file of its own, so one refusal cannot influence the next. The
// formats loaded at the end mark the other side of the rule: flags, widths, literal text, %% and
// an empty list item are accepted.
TEST(FormatCheck, UnsafeFormatsStopTheLoad) {
  for (const FormatCase& c : kUnsafeFormats) {
    auto ctx = DefaultContext();
    const ProfileFile file = ProfileFile::Section(c.line);
    EXPECT_EQ(LoadProfile(*ctx, file.c_str(), testing::kTestSection), 0) << c.line;
  }
  // Formats that fit their word's argument load.
  Loaded("Mszf7=%03d\nXyzszf=\"%.4fmm\",\"\",\"%+.1f\",\nHszf= H%.0f%%\nPszf=%04d\n");
}

// A fixture whose loads report to the in-memory host.
class LoadRefusal : public testing::HostTest {
 protected:
  // The messages of loading section `lines`, which must be refused.
  std::vector<std::string> RefusedLoadMessages(const std::string& lines) {
    // Messages pile up in the host shared by the test, so they are cleared first; the returned
    // list then belongs to this load alone.
    host.messages.clear();
    auto ctx = DefaultContext();
    // Gives the context a job of the in-memory host, so that the refusal is reported where
    // host.messages can be read.
    ctx->walk.job = reference_host::JobHandle();
    const ProfileFile file = ProfileFile::Section(lines);
    EXPECT_EQ(LoadProfile(*ctx, file.c_str(), testing::kTestSection), 0) << lines;
    return host.messages;
  }
};

TEST_F(LoadRefusal, FormatMessageNamesTheKeyAndQuotesItsValue) {
  for (const FormatCase& c : kUnsafeFormats) {
    const std::vector<std::string> messages = RefusedLoadMessages(c.line);
    // Exactly one message per refused load. ASSERT stops the test here, because the next lines
    // index messages[0].
    ASSERT_EQ(messages.size(), 1u) << c.line;
    EXPECT_THAT(messages[0], ::testing::HasSubstr(c.key));
    // The quoted text is the offending format itself. For the Xyzszf case that is "%n", the third
    // item, and not the whole list.
    EXPECT_THAT(messages[0], ::testing::HasSubstr(std::string("\"") + c.value + "\""));
  }
}

// ---- Reals each key class refuses ----

struct RealCase {
  const char* lines;
  const char* message;  // after "Profile key "
};

// One row per class, with its boundary: no key takes a value that is not a number; coordinates,
// scales, offsets and cylinder settings stay within the float (FLT_MAX is 3.4028234663852886e38,
// the next double 3.402823466385289e38); limits take an infinity only on their open side.
const RealCase kRefusedReals[] = {
    {"Fini=nan", "Fini in section [MACHINE]: the value nan cannot be used; it must be finite"},
    {"CutPress=-inf",
     "CutPress in section [MACHINE]: the value -inf cannot be used; it must be finite"},
    {"XyzOff=nan", "XyzOff, item 1, in section [MACHINE]: the value nan cannot be used; it must "
                   "be finite, at most 3.4028235e38 either way"},
    {"XyzVTM=1,-1e300,1", "XyzVTM, item 2, in section [MACHINE]: the value -1e+300 cannot be "
                          "used; it must be finite, at most 3.4028235e38 either way"},
    {"ZP=3.402823466385289e38", "ZP in section [MACHINE]: the value 3.40282347e+38 cannot be "
                                "used; it must be finite, at most 3.4028235e38 either way"},
    // Read, then dropped to 0 as no positive period: refused before that.
    {"TypeAxe=2\nCylModulo=nan", "CylModulo in section [MACHINE]: the value nan cannot be used; "
                                 "it must be finite, at most 3.4028235e38 either way"},
    {"TypeAxe=2\nCylD1=inf", "CylD1 in section [MACHINE]: the value inf cannot be used; it must "
                             "be finite, at most 3.4028235e38 either way"},
    // Finite as read, recomputed by SmMin beyond a double.
    {"Smax=1e10\nSmin=0\nStoMac=1e300\nSmMin=1",
     "StoMac in section [MACHINE]: the value inf cannot be used; it must be finite"},
    {"Fmax=-inf", "Fmax in section [MACHINE]: the value -inf cannot be used; it must be finite, "
                  "or inf for no upper limit"},
    {"Fmin=inf", "Fmin in section [MACHINE]: the value inf cannot be used; it must be finite, or "
                 "-inf for no lower limit"},
    {"RayMax=nan", "RayMax in section [MACHINE]: the value nan cannot be used; it must be "
                   "finite, or inf for no upper limit"},
    {"DimMachine=-10,-10,inf,10,10,10",
     "DimMachine, item 3, in section [MACHINE]: the value inf cannot be used; it must be finite; "
     "-inf for no lower, inf for no upper limit"},
};

// Comparing whole vectors demands one message with the exact wording. The value is printed anew
// and not copied from the profile: -1e300 appears as -1e+300, and 3.402823466385289e38 as
// 3.40282347e+38. List keys also name the item, counted from 1.
TEST_F(LoadRefusal, EachRealKeyClassRefusesNamingKeyAndSection) {
  for (const RealCase& c : kRefusedReals) {
    EXPECT_EQ(RefusedLoadMessages(c.lines),
              std::vector<std::string>{std::string("Profile key ") + c.message});
  }
}

// The accepted side of each boundary. The float limit is inclusive in both directions, and an
// infinity passes where the limit is open: inf for Fmax and RayMax, -inf for Fmin, and the
// matching sign in each half of DimMachine.
TEST(ProfileKeys, RealsWithinTheirClassLoad) {
  const auto ctx = Loaded(
      "ZP=3.4028234663852886e38\nXyzOff=-3.4028234663852886e38,0,0\nFmax=inf\nFmin=-inf\n"
      "RayMax=inf\nDimMachine=-inf,-inf,-inf,inf,inf,inf\nSini=1e999\n");
  EXPECT_EQ(ctx->settings.ZP, 3.4028234663852886e38);
  EXPECT_EQ(ctx->settings.XyzOff[0], -3.4028234663852886e38);
  EXPECT_EQ(ctx->settings.Fmax, std::numeric_limits<double>::infinity());
  EXPECT_EQ(ctx->settings.DimMachine[0], -std::numeric_limits<double>::infinity());
  EXPECT_EQ(ctx->settings.Sini, 5000.0);  // beyond a double: the default, as before
}

// ---- The tables themselves ----

std::vector<const ProfileKey*> AllKeys() {
  // The addresses are used after these loops end, so ProcessKeys and WordKeys must hand out views
  // of tables that stay in place, not containers created for the call.
  std::vector<const ProfileKey*> keys;
  for (const ProfileKey& key : ProcessKeys()) keys.push_back(&key);
  for (const ProfileKey& key : WordKeys()) keys.push_back(&key);
  return keys;
}

// Keys are looked up without regard to case, so two names differing only in case would be
// indistinguishable in a profile. Both tables share one set, as a clash between them matters just
// as much.
TEST(KeyTables, EveryKeyNameIsUniqueWithoutRegardToCase) {
  std::set<std::string> seen;
  for (const ProfileKey* key : AllKeys()) {
    std::string folded = key->name;
    // The cast to unsigned char is required: std::tolower is undefined for a negative char value
    // other than EOF.
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(seen.insert(folded).second) << key->name;
    EXPECT_NE(key->meaning, nullptr);
  }
}

TEST(KeyTables, GeneratedRowsFollowTheirKeyPatternsInReadingOrder) {
  const auto keys = ProcessKeys();
  // Gives the row position of an exactly spelled name, or -1. Every check below adds an offset of
  // at least 1, so a pair of names that are both absent cannot compare equal.
  auto at = [&](const char* name) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (std::strcmp(keys[i].name, name) == 0) return static_cast<long>(i);
    }
    return -1L;
  };
  EXPECT_EQ(at("Msz00"), at("Mset0") + 1);
  EXPECT_EQ(at("MszNf0"), at("Mset0") + 6);
  // Each M function takes 7 consecutive rows, from Mset to MszNf. Functions 0 to 49 therefore fill
  // 350 rows, which puts MszNf49 at offset 349 from Mset0, with Sset directly behind.
  EXPECT_EQ(at("Mset1"), at("Mset0") + 7);
  EXPECT_EQ(at("MszNf49"), at("Mset0") + 349);
  EXPECT_EQ(at("Mset0"), at("CutPressSzf") + 1);
  EXPECT_EQ(at("Sset"), at("MszNf49") + 1);
  EXPECT_EQ(at("ToolEchZMul0"), at("UseTempoFromColor") + 1);
  // The tool step keys form a block of 80 rows, so the last one lies 79 after the first.
  EXPECT_EQ(at("ToolEchRSzf9"), at("ToolEchZMul0") + 79);
  EXPECT_EQ(at("Boxszf"), at("ToolEchRSzf9") + 1);
}

// The format check relies on this column to know whether a word prints a real or an integer. A
// wrong entry would refuse good formats or let through one that does not fit its argument.
TEST(KeyTables, FormatKeysNameTheArgumentTheyPrint) {
  const char* real[] = {"Xyzszf", "Ijkszf", "Fszf", "Sszf", "Rayszf", "Angszf", "AngCszf",
                        "Hszf", "CylVarSzf", "Boxszf", "ToolEchZSzf0", "ToolEchRSzf9",
                        "CutPressSzf"};
  const char* integer[] = {"Tszf", "Dszf", "Pszf", "PendSzf", "Mszf0", "MszNf49", "Nszf",
                           "Nfreeszf", "NfreeIncrszf", "N1freeszf", "N1freeIncrszf", "Neszf",
                           "Toccurszf"};
  int formats = 0;
  // Each comparison adds 1 or 0, giving the number of format keys in both tables. The expected sum
  // is 11 + 20 real and 11 + 100 integer keys, 142 in all, so a format key added to a table
  // without being listed here makes the test fail.
  for (const ProfileKey* key : AllKeys()) formats += key->format != KeyFormat::None;
  for (const char* name : real) {
    ASSERT_NE(FindProfileKey(name), nullptr) << name;
    EXPECT_EQ(FindProfileKey(name)->format, KeyFormat::Real) << name;
  }
  for (const char* name : integer) {
    ASSERT_NE(FindProfileKey(name), nullptr) << name;
    EXPECT_EQ(FindProfileKey(name)->format, KeyFormat::Integer) << name;
  }
  // The listed patterns stand for 10 + 10 tool step and 50 + 50 M function keys.
  EXPECT_EQ(formats, 13 - 2 + 20 + 13 - 2 + 100);
  // Both hold text that is written without an argument, so there is no conversion to check.
  EXPECT_EQ(FindProfileKey("Gsz0")->format, KeyFormat::None);
  EXPECT_EQ(FindProfileKey("NszEnd")->format, KeyFormat::None);
}

TEST(KeyTables, KeysAreFoundByNameWithoutRegardToCase) {
  ASSERT_NE(FindProfileKey("msznf49"), nullptr);
  // The row returned carries the table's own spelling, not the spelling used in the search.
  EXPECT_STREQ(FindProfileKey("msznf49")->name, "MszNf49");
  EXPECT_EQ(FindProfileKey("HEADPCRNB")->kind, KeyKind::BlockLines);
  EXPECT_EQ(FindProfileKey("HeadPcrSz3"), nullptr);  // line keys belong to their list's row
  // M functions end at 49, so the name built with 50 has no row.
  EXPECT_EQ(FindProfileKey("Mset50"), nullptr);
}

}  // namespace
}  // namespace usipost
