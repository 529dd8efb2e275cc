// The word codes expanded through the template interpreter: which variant each code reads, what
// it prints, how many characters it consumes (seen in the text that follows it) and the prefix
// choice it leaves for the next word.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "module/blocks/code_reference.h"
#include "module/motion/linear_motion.h"
#include "support/template_run.h"

namespace usipost {
namespace {

using test_support::SetWordFormat;
using test_support::TemplateRun;

// Words with distinct prefixes (sz1 = space + sz0) and a machine state to print.
void ConfigureWords(ExportContext& c) {
  const char* axes[3][2] = {{"X", " X"}, {"Y", " Y"}, {"Z", " Z"}};
  const char* centres[3][2] = {{"I", " I"}, {"J", " J"}, {"K", " K"}};
  for (int i = 0; i < 3; ++i) {
    SetWordFormat(c.settings.Xyz[i], axes[i][0], axes[i][1], "%.3f");
    SetWordFormat(c.settings.Ijk[i], centres[i][0], centres[i][1], "%.3f");
    SetWordFormat(c.settings.Box[i], "", "", "%.3f", 1, 1);
    c.settings.BoxSign[i] = 1.0;
    c.settings.XyzVTM[i] = 1000.0;
    c.settings.XyzMTI[i] = 1000.0;
  }
  SetWordFormat(c.settings.F, "F", " F", "%.0f");
  SetWordFormat(c.settings.S, "S", " S", "%.0f");
  SetWordFormat(c.settings.Ang, "A", " A", "%.3f");
  SetWordFormat(c.settings.AngC, "C=", " C=", "%.3f", 1, 1);
  SetWordFormat(c.settings.Ray, "R", " R", "%.3f");
  SetWordFormat(c.settings.H, "G4", " G4", " H%.0f");
  SetWordFormat(c.settings.CylVar, "", "", "%.3f", 1, 1);
  SetWordFormat(c.settings.T, "T", " T", "%d");
  SetWordFormat(c.settings.D, "D", " D", "%d");
  SetWordFormat(c.settings.P, "O", " O", "%d");
  SetWordFormat(c.settings.Pend, "M2", " M2", "/%d");
  for (int n = 0; n < kMFunctionCount; ++n) {
    SetWordFormat(c.settings.M[n], "M", " M", "%d");
    SetWordFormat(c.settings.MN[n], "U", " U", "%d");  // unset form told apart from the set form
    c.settings.Mset[n] = 0;
  }
  for (int d = 0; d < kToolStepWordCount; ++d) {
    SetWordFormat(c.settings.ToolEchZ[d], "", "", "%.2f", 1, 1);
    SetWordFormat(c.settings.ToolEchR[d], "", "", "%.1f");
    c.settings.ToolEchZMul[d] = 1.0;
    c.settings.ToolEchRMul[d] = 2.0;
  }
  const char* g[4] = {"G0", "G1", "G2", "G3"};
  for (int k = 0; k < 4; ++k) {
    std::snprintf(c.settings.Gsz0[k], sizeof c.settings.Gsz0[k], "%s", g[k]);
    std::snprintf(c.settings.Gsz1[k], sizeof c.settings.Gsz1[k], " %s", g[k]);
  }
  std::snprintf(c.settings.SstopSz0, sizeof c.settings.SstopSz0, "M5");
  std::snprintf(c.settings.SstopSz1, sizeof c.settings.SstopSz1, " M5");
  std::snprintf(c.settings.CutPressSzf, sizeof c.settings.CutPressSzf, "%%.1f");
  std::snprintf(c.settings.Toccurszf, sizeof c.settings.Toccurszf, "#%%d");

  c.modal.machinePos[0] = 1.0;
  c.modal.machinePos[1] = 2.0;
  c.modal.machinePos[2] = 3.0;
  c.modal.axisChanged[0] = c.modal.axisChanged[1] = c.modal.axisChanged[2] = 1;
  c.derived.moduloAxis = -1;
  c.modal.rotaryDirection = 1.0;
  c.modal.centrePos[0] = 7.0;
  c.modal.centrePos[1] = 8.0;
  c.modal.centrePos[2] = 9.0;
  c.modal.centreChanged[0] = c.modal.centreChanged[1] = c.modal.centreChanged[2] = 1;
  c.modal.centreRel[0] = 2.5;
  c.modal.centreRel[1] = -1.0;
  c.modal.centreRel[2] = 0.0;
  c.modal.arcAngle = 90.0;
  c.modal.arcRadius = 0.0;
  c.settings.CylVarMul = 1.0;
  c.settings.CylD1 = 40.0;
  c.settings.CylP1 = 5.0;
  c.settings.CylZ1 = -1.0;
  c.settings.CylD2 = 30.0;
  c.settings.CylP2 = 105.0;
  c.settings.CylZ2 = -2.0;
  for (int k = 0; k < 5; ++k) c.tool.toolFeeds[k].machine = 100.0 + k;
  c.derived.initialFeed = 10.0;
  c.tool.spindleMachine = 12000.0;
  c.settings.Gini = 1;
  c.tool.correctorNumber = 3;
  c.tool.toolNumber = 4;
  c.tool.dwellValue = 2.0;
  c.settings.Hmult = 500.0;
  c.settings.Sset = c.settings.Tset = c.tool.Hset = 1;
  c.settings.CutPress = 2.5;
  c.counters.programNumber = 7;
  c.derived.clearanceZ = 50.0;
  c.tool.deepestZMachine = -12.5;
  c.settings.ZG = 1.23456;
  c.tool.toolColour = -1;
  std::snprintf(c.tool.toolName, sizeof c.tool.toolName, "FR6");
  std::snprintf(c.tool.toolColourName, sizeof c.tool.toolColourName, "RED");
  c.tool.toolOccurrence = 2;
}

// One template expanded in a prepared state.
struct CodeCase {
  const char* text;                   // the template
  void (*arrange)(ExportContext& c);  // the state it runs in, beyond ConfigureWords
  const char* expected;               // the block written
};

void Nothing(ExportContext&) {}

class WordCodes : public ::testing::Test {
 protected:
  void SetUp() override {
    ConfigureWords(*run.ctx);
    run.OpenToolpath();
    run.OpenOutputFile();
  }

  void ExpectBlocks(const CodeCase* cases, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      ConfigureWords(*run.ctx);
      cases[k].arrange(*run.ctx);
      EXPECT_EQ(run.Expand(cases[k].text), cases[k].expected) << "template " << cases[k].text;
    }
  }

  TemplateRun run;
};

#define EXPECT_BLOCKS(cases) ExpectBlocks(cases, sizeof(cases) / sizeof(cases[0]))

TEST_F(WordCodes, AxisWordsWithChangedOnlyIncrementAndPreviousPosition) {
  const CodeCase cases[] = {
      {"xyz", Nothing, "X1 Y2 Z3"},
      // Suppressed X and Y still count as items: the Z word takes its sz1 prefix.
      {"x!y!z!", [](ExportContext& c) { c.modal.axisChanged[0] = c.modal.axisChanged[1] = 0; },
       " Z3"},
      {"x!y!z!",
       [](ExportContext& c) {
         c.modal.axisChanged[0] = c.modal.axisChanged[1] = c.modal.axisChanged[2] = 0;
       },
       ""},
      // A move of +5 on X from 10: the increment and the position before the move.
      {"xdx0",
       [](ExportContext& c) {
         c.modal.machinePos[0] = 15.0;
         c.modal.machineDelta[0] = 5.0;
       },
       "X10 X5"},
      {"x!0y",
       [](ExportContext& c) {
         c.modal.machineDelta[0] = 5.0;
         c.modal.axisChanged[0] = 0;
       },
       " Y2"},
      {"x!0", [](ExportContext& c) { c.modal.machineDelta[0] = -0.5; }, "X-0.5"},
      // "d" is never suppressed; "!" before it is consumed.
      {"x!d",
       [](ExportContext& c) {
         c.modal.machineDelta[0] = 1.0;
         c.modal.axisChanged[0] = 0;
       },
       "X0"},
      // X and Y have no level codes: the digit stays text.
      {"y1", Nothing, "Y21"},
      {"y!7", Nothing, "Y27"},
  };
  EXPECT_BLOCKS(cases);
}

// The same words after points quantized as the moves do (host millimetres to machine 0.001).
TEST_F(WordCodes, AxisWordsPrintTheQuantizedMoves) {
  ExportContext& c = *run.ctx;
  for (int i = 0; i < 3; ++i) c.derived.xyzScale[i] = c.settings.XyzVTM[i] * c.settings.XyzMTI[i];
  auto moveTo = [&c](double x, double y, double z) {
    double p[3] = {x, y, z};
    QuantizeAxes(c, p);
  };
  moveTo(0.010, 0.002, 0.003);
  moveTo(0.010, 0.002, -0.001);  // only Z changes
  EXPECT_EQ(run.Expand("x!y!z!"), " Z-1");
  moveTo(0.015, 0.002, -0.001);  // +5 on X from 10
  EXPECT_EQ(run.Expand("xdx0x!y!"), "X10 X5 X15");

  c.derived.cylDirOn = 1;  // the rotary axis on X, one turn = 360
  c.derived.cylAngleIndex = 0;
  c.derived.moduloAxis = 0;
  c.settings.CylModulo = 360.0;
  moveTo(-0.030, 0.002, -0.001);
  EXPECT_EQ(run.Expand("x"), "X-330");
  moveTo(0.800, 0.002, -0.001);
  moveTo(0.720, 0.002, -0.001);  // exactly two turns, reached moving negatively
  c.settings.CylMinusModuloZeroIsValModulo = 1;
  EXPECT_EQ(run.Expand("x"), "X-360");
  c.settings.CylMinusModuloZeroIsValModulo = 0;
  EXPECT_EQ(run.Expand("x"), "X-0");
  moveTo(1.080, 0.002, -0.001);  // three turns moving positively
  EXPECT_EQ(run.Expand("x"), "X0");
}

TEST_F(WordCodes, ZLevelsPrintBareNumbersWithAbsoluteValueMark) {
  const CodeCase cases[] = {
      {"z1", Nothing, "50"},
      {"z2", Nothing, "-12.5"},
      {"z2|", Nothing, "12.5"},
      {"z!2|;", Nothing, "12.5;"},
      // ZG quantized on Z onto the machine grid: 1.23456 x 1000 onto 0.001.
      {"z3", Nothing, "1234.56"},
      {"z3|", [](ExportContext& c) { c.settings.ZG = -0.5; }, "500"},
      {"xz1", Nothing, "X150"},  // a level has no prefix, whatever precedes it
      {"z4", Nothing, "Z34"},
  };
  EXPECT_BLOCKS(cases);
  EXPECT_EQ(run.ctx->settings.ZG, 1.23456);  // z3 quantizes a copy only
}

TEST_F(WordCodes, RotaryAxisPrintsItsModuloFormSignedByDirection) {
  auto modulo = [](ExportContext& c) {
    c.derived.moduloAxis = 0;
    c.settings.CylModulo = 360.0;
    c.modal.machinePos[0] = -30.0;
    c.modal.moduloPos[0] = 330.0;
    c.modal.rotaryDirection = -1.0;
  };
  const CodeCase cases[] = {
      {"x", modulo, "X-330"},
      {"xy",
       [](ExportContext& c) {
         c.derived.moduloAxis = 1;
         c.modal.moduloPos[1] = 2.5;
       },
       "X1 Y2.5"},
      // A whole turn (720) reached moving negatively leaves the marker 0.000001.
      {"x",
       [](ExportContext& c) {
         c.derived.moduloAxis = 0;
         c.settings.CylModulo = 360.0;
         c.modal.moduloPos[0] = 0.000001;
         c.modal.rotaryDirection = -1.0;
         c.settings.CylMinusModuloZeroIsValModulo = 1;
       },
       "X-360"},
      {"x",
       [](ExportContext& c) {
         c.derived.moduloAxis = 0;
         c.settings.CylModulo = 360.0;
         c.modal.moduloPos[0] = 0.000001;
         c.modal.rotaryDirection = -1.0;
         c.settings.CylMinusModuloZeroIsValModulo = 0;
       },
       "X-0"},
      {"x",
       [](ExportContext& c) {
         c.derived.moduloAxis = 0;
         c.modal.moduloPos[0] = 30.0;
         c.modal.rotaryDirection = 1.0;
       },
       "X30"},
      // The previous-position form reads the machine position, never the modulo form.
      {"xd",
       [](ExportContext& c) {
         c.derived.moduloAxis = 0;
         c.modal.moduloPos[0] = 330.0;
         c.modal.machinePos[0] = -30.0;
         c.modal.machineDelta[0] = -60.0;
       },
       "X30"},
      // Z never has a modulo form.
      {"z",
       [](ExportContext& c) {
         c.derived.moduloAxis = 2;
         c.modal.moduloPos[2] = 99.0;
       },
       "Z3"},
  };
  EXPECT_BLOCKS(cases);
}

TEST_F(WordCodes, CentreWordsWithChangedOnlyAndRelativeForms) {
  const CodeCase cases[] = {
      {"ijk", Nothing, "I7 J8 K9"},
      {"i0j0", Nothing, "I2.5 J-1"},
      // The centre lies on the start point's I coordinate: nothing, yet an item of the block.
      {"i!0j", [](ExportContext& c) { c.modal.centreRel[0] = 0.0; }, " J8"},
      {"k0", Nothing, "K0"},
      {"i!", Nothing, "I7"},
      {"i!j!k", [](ExportContext& c) { c.modal.centreChanged[0] = c.modal.centreChanged[1] = 0; },
       " K9"},
  };
  EXPECT_BLOCKS(cases);
}

TEST_F(WordCodes, AngleRadiusAndCylinderCodes) {
  const CodeCase cases[] = {
      {"a", Nothing, "A90"},
      // No angle is computed for a0, a1 and ac: zero through their formats.
      {"a0a1", Nothing, "A0 A0"},
      {"ac", Nothing, "C=0.000"},
      {"ac|;", Nothing, "C=0.000;"},
      {"r", Nothing, "R0"},
      {"c0|c1|c2|c3|c4|c5|c6|c7", Nothing,
       "20.000|40.000|5.000|-1.000|15.000|30.000|105.000|-2.000"},
      {"c8", Nothing, "20.0008"},
      {"c1", [](ExportContext& c) { c.settings.CylVarMul = -2.0; }, "-80.000"},
      // The marker value means the setting is absent: nothing printed, yet an item.
      {"c1x", [](ExportContext& c) { c.settings.CylD1 = -19562306.0; }, " X1"},
      {"c0", [](ExportContext& c) { c.settings.CylD1 = -19562306.0; }, "-9781153.000"},
      {"c|c0|c1", [](ExportContext& c) { c.settings.CylD1 = -39124612.0; }, "||-39124612.000"},
  };
  EXPECT_BLOCKS(cases);
}

TEST_F(WordCodes, FeedSpindleGCorrectorAndDwell) {
  const CodeCase cases[] = {
      {"f0f1f2f3f4", Nothing, "F100 F101 F102 F103 F104"},
      {"f", Nothing, "F10"},
      {"f5", Nothing, "F105"},
      {"ss1", Nothing, "S12000 S12000"},
      {"s0", Nothing, "M5"},
      {"xs0", Nothing, "X1 M5"},
      // "s?1" off: three characters consumed, and the next word keeps the sz0 prefix.
      {"s?1x", [](ExportContext& c) { c.settings.Sset = 0; }, "X1"},
      {"s?0x", [](ExportContext& c) { c.settings.Sset = 0; }, "X1"},
      {"s?2", [](ExportContext& c) { c.settings.Sset = 0; }, "2"},
      {"s?1x", Nothing, "S12000 X1"},
      {"s?0", Nothing, "M5"},
      {"gxg", Nothing, "G1 X1 G1"},
      {"gx", [](ExportContext& c) { c.settings.Gini = 0; }, "G0 X1"},
      // Only four G texts exist: nothing, but the next word follows an item.
      {"gx", [](ExportContext& c) { c.settings.Gini = 4; }, " X1"},
      {"gx", [](ExportContext& c) { c.settings.Gini = -1; }, " X1"},
      {"d", Nothing, "D3"},
      {"d?x", [](ExportContext& c) { c.settings.Tset = 0; }, "X1"},
      {"gd?", Nothing, "G1 D3"},
      {"h", Nothing, "G4 H1000"},
      {"h?x", [](ExportContext& c) { c.tool.Hset = 0; }, "X1"},
      {"m1", Nothing, "2.5"},
  };
  EXPECT_BLOCKS(cases);
}

TEST_F(WordCodes, MFunctionsBySetFormOrByState) {
  const CodeCase cases[] = {
      {"m?3", Nothing, "U3"},  // Mset 0: unset form
      {"m?3", [](ExportContext& c) { c.settings.Mset[3] = 1; }, "M3"},
      {"m?3x", [](ExportContext& c) { c.settings.Mset[3] = 2; },
       " X1"},                                                           // any other state: nothing
      {"m7", Nothing, "M7"},                                             // set form whatever Mset
      {"m?60", [](ExportContext& c) { c.settings.Mset[0] = 1; }, "M0"},  // beyond 49: function 0
      {"m?60", Nothing, "U0"},
      {"m49m50", Nothing, "M49 M0"},
      {"m", Nothing, "M0"},
      {"mx", Nothing, "M0 X1"},
      {"m012", Nothing, "M12"},
      {"m?1", Nothing, "U1"},
      {"m5;", Nothing, "M5;"},
  };
  EXPECT_BLOCKS(cases);
}

TEST_F(WordCodes, ProgramNumberProgramEndAndExtents) {
  auto boxes = [](ExportContext& c) {
    for (int i = 0; i < 3; ++i) {
      c.extents.toolpathBox.machine.v[i] = -10.0 - i;
      c.extents.toolpathBox.machine.v[3 + i] = 120.0 + i;
      c.extents.toolpathBox.machineSize[i] = 130.0 + 2 * i;
      c.extents.layerBox.machine.v[i] = -20.0;
      c.extents.jobBox.machine.v[3 + i] = 300.0;
      c.extents.materialBox.machineSize[i] = 444.0;
    }
    c.settings.BoxSign[0] = -1.0;
  };
  const CodeCase cases[] = {
      {"p", Nothing, "O7"},
      {"xp", Nothing, "X1 O7"},
      {"pq", Nothing, "O7q"},
      {"p0", Nothing, "M2/7"},
      {"px0M", boxes, "-120.000"},
      {"px0M;", boxes, "-120.000;"},
      {"py0s;pz0q;", boxes, "132.000;-12.000;"},
      {"px0", boxes, "10.000"},  // at the very end: the minimum, and the template ends
      {"py1-;pz2M;py3s", boxes, "-20.000;300.000;444.000"},  // "-": the minimum
      {"py1;", boxes, "-20.000"},  // the value character is consumed whatever it is
      // No box selector: only the "p" is consumed and the axis letter runs as an axis code.
      {"px9", boxes, " X19"},
  };
  EXPECT_BLOCKS(cases);
}

TEST_F(WordCodes, ToolCodes) {
  auto tool = [](ExportContext& c) {
    c.tool.toolRecord.kind = 3;
    c.tool.toolRecord.dim0 = 0.006;
    c.tool.toolRecord.angle1 = std::atan(1.0);  // 45 degrees
    c.tool.toolRecord.dim2 = 0.0125;
    c.tool.toolRecord.dim3 = 0.03;
    c.tool.toolRecord.toolStepCount = 3;
    c.tool.toolRecord.toolSteps[1] = {-4.5, 3.0};
    c.tool.toolRecord.toolSteps[5] = {-99.0, 99.0};  // beyond the step count
    std::snprintf(c.tool.toolRecord.supplier, sizeof c.tool.toolRecord.supplier, "50%%s%%n");
    std::snprintf(c.tool.toolRecord.reference, sizeof c.tool.toolRecord.reference, "REF-12");
  };
  auto coloured = [](ExportContext& c) { c.tool.toolColour = 5; };
  const CodeCase cases[] = {
      {"t0;t1;t2;t3;tt", tool, "6.000;45.000;12.500;30.000;3"},
      {"tc;tn;ts;to", tool, "FR6; T4;FR6;#2"},
      {"tc;tn;ts", coloured, "RED;5;FR6"},
      {"xtn", tool, "X1 T4"},
      // Database texts are copied, never used as a format.
      {"tp;tr", tool, "50%s%n;REF-12"},
      {"tp;tr", coloured, "NO SUPPLIER;NO REFERENCE"},
      {"t", Nothing, "T4"},
      {"xtq", Nothing, "X1 T4q"},
      {"tz1;tx1", tool, "-4.50;6"},
      {"tz5", tool, "0.00"},  // beyond toolStepCount: 0.0 through the step-5 format
      // Not a digit after tx / tz: consumed, nothing printed, afterFirst kept.
      {"tzqx", tool, "X1"},
      {"txqx", tool, "X1"},
      {"xtz", tool, "X1"},
      {"t?0x", [](ExportContext& c) { c.settings.Tset = 0; }, "X1"},
      {"t?x", [](ExportContext& c) { c.settings.Tset = 0; }, ""},
      {"t?qx", [](ExportContext& c) { c.settings.Tset = 0; }, "q X1"},
      {"t?tx", [](ExportContext& c) { c.settings.Tset = 0; }, "X1"},
      {"t?z1", tool, "-4.50"},
      {"t?;t?0", tool, "T4;6.000"},
  };
  EXPECT_BLOCKS(cases);
}

// Codes cut short by the end of the template: a handler stops at the terminator and never reads
// past it (each template sits in a heap block of its exact size, so a read beyond shows).
TEST_F(WordCodes, CodesCutShortByTheEndOfTheTemplateStopThere) {
  const char* prefixes[] = {"x", "x!", "z!", "z1", "i!", "a", "c", "f", "s?", "d?", "h?",
                            "m", "m?", "p", "px", "px0", "t", "t?", "tx", "t?z"};
  for (const char* prefix : prefixes) {
    const CodeHandler handler = WordCodeHandler(prefix[0]);
    ASSERT_NE(handler, nullptr) << prefix;
    const std::size_t n = std::strlen(prefix) + 1;
    std::unique_ptr<char[]> text(new char[n]);
    std::memcpy(text.get(), prefix, n);
    const test_support::CodeResult r = run.RunCode(handler, text.get());
    EXPECT_GE(r.consumed, 1) << prefix;
    EXPECT_LE(r.consumed, static_cast<int>(n - 1)) << prefix;
  }
}

TEST_F(WordCodes, SupplierTextFillingItsMemberEndsAfterSixtyFourCharacters) {
  ConfigureWords(*run.ctx);
  std::memset(run.ctx->tool.toolRecord.supplier, 'S', sizeof run.ctx->tool.toolRecord.supplier);
  std::memset(run.ctx->tool.toolRecord.reserved496, 'Z',
              sizeof run.ctx->tool.toolRecord.reserved496);
  EXPECT_EQ(run.Expand("tp"), std::string(64, 'S'));
}

}  // namespace
}  // namespace usipost
