// usipost export of G-code programs against the profile's Z band, run for real: motion above
// the band, below the final depth and rapids above the clearance are reported per toolpath; a
// toolpath of which nothing would be written fails the export unless --allow-empty; --set and
// --keep-depths change the band for one export; a toolpath outside the travel is told by how
// much. Each case is exported and decoded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/command_run.h"
#include "support/decoded_moves.h"

namespace usipost::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The example machine's Z settings (metres): rapids at 5 mm, the band from 0 down to -20 mm in
// passes of 3 mm.
constexpr const char* kProfile =
    "[MILL]\n"
    "TyUs=0\n"
    "ZP=0.005\nZD=0\nZF=-0.020\nTyZp=3\nZI=0.003\n"
    "XyzIni=0,0,0.05\nXyzUp=0,0,0.05\nXyzTch=0,0,0.08\n"
    "XyzVTM=1000,1000,1000\nXyzMTI=1000,1000,1000\n"
    "IjkVTM=1000,1000,1000\nIjkMTI=1000,1000,1000\n"
    "DimMachine=-1,-1,-1,1,1,1\n"
    "Tmin=0\nTmax=99\n";

constexpr const char* kTools =
    R"({"tools": [{"name": "T0", "kind": "flat", "dim0": 0.006, "max_cut_depth": 0.01,
                   "copies": [{"t": 1, "d": 1}]}]})";

// Cut wholly above the top of the band, with rapids above the clearance.
constexpr const char* kAbove =
    "G21 G90\nG0 X5 Y5 Z40\nG1 Z25 F200\nG1 X30\nG3 X40 Y15 I0 J10\nG0 Z45\n";
// Cut below the final depth.
constexpr const char* kDeep = "G21 G90\nG0 X5 Y5 Z5\nG1 Z-30 F100\nG1 X25\nG0 Z5\n";

constexpr double kNoCut = NAN;

struct BandCase {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  int status;
  std::vector<std::string> err;  // parts of standard error
  bool warns;                    // standard error holds a warning
  double deepestZ;               // deepest feed move written (mm); NaN: none written
  std::string out = "";          // a part of the summary
};

void PrintTo(const BandCase& c, std::ostream* out) { *out << c.name; }

const BandCase kCases[] = {
    {"WhollyAboveFails",
     kAbove,
     {},
     1,
     {"toolpath 1 \"T0 line 2\" goes from Z 25.000 to 45.000; the profile cuts from 0.000 (ZD) "
      "down to -20.000 (ZF) in passes of at most 3.000 (ZI)",
      "3 feed moves above the band not cut", "2 rapids above the clearance brought down",
      "has motion, but all of it lies above the band", "nothing was written"},
     true,
     kNoCut},
    {"WhollyAboveAllowed",
     kAbove,
     {"--allow-empty"},
     0,
     {"warning: toolpath 1 \"T0 line 2\" has motion, but all of it lies above the band"},
     true,
     kNoCut},
    {"KeepDepthsCutsTheProgramsOwn",
     kAbove,
     {"--keep-depths"},
     0,
     {},
     false,
     25,
     "profile keys for this export: ZD=0.045, ZF=0.025, TyZp=0, ZP=0.045"},
    {"BelowTheFinalDepthRaised",
     kDeep,
     {},
     0,
     {"2 feed moves below the final depth raised to it"},
     true,
     -20},
    {"SetMovesTheFinalDepth",
     kDeep,
     {"--set", "ZF=-0.03"},
     0,
     {},
     false,
     -30,
     "profile keys for this export: ZF=-0.03"},
    {"KeepDepthsLeavesWhatSetGives",
     kDeep,
     {"--set", "zf=-0.025", "--keep-depths"},
     0,
     {},
     true,  // the cut to -30 is raised to -25
     -25,
     "zf=-0.025, ZD=0.005, TyZp=0, ZP=0.005"},
    {"InsideTheBand", "G0 X5 Y5 Z5\nG1 Z-2 F100\nG1 X25\nG0 Z5\n", {}, 0, {}, false, -2},
    {"RapidsAboveTheClearance",
     "G0 X5 Y5 Z50\nG1 Z-2 F100\nG1 X25\nG0 Z50\n",
     {},
     0,
     {"2 rapids above the clearance brought down to it"},
     true,
     -2},
    {"StartTakenAtTheWorkOrigin",
     "G1 Z-1 F100\nG1 X10\n",
     {},
     0,
     {"part.nc:1: the program moves before it gives X, Y and Z: the tool is taken to start at "
      "X, Y, Z 0, 0, 0"},
     true,
     -1},
    {"OutsideTheTravelSaysByHowMuch",
     "G0 X0 Y0 Z5\nG1 Z-1 F100\nG1 X-1030\nG1 Y1000.5\nG0 Z5\n",
     {},
     1,
     {"is outside the machine travel: X-",
      "X -1030.000 is 30.000 below the travel's minimum -1000.000",
      "Y 1000.500 is 0.500 above the travel's maximum 1000.000", "nothing was published"},
     false,
     kNoCut},
    {"UnknownMCodesSkipped",
     "M62 P1\nG0 X5 Y5 Z5\nG1 Z-2 F100\nM300 S30\n",
     {},
     0,
     {"part.nc: 2 M codes the import does not know skipped (M62, M300"},
     true,
     -2},
    {"UnknownKey", kDeep, {"--set", "ZDD=1"}, 2, {"no such profile key (nearest known key: ZD)"},
     false, kNoCut},
    {"NotAKeyAndValue", kDeep, {"--set", "ZD"}, 2, {"--set takes KEY=VALUE"}, false, kNoCut},
    {"ValueOfTwoLines",
     kDeep,
     {"--set", "ZD=0\nZF=1"},
     2,
     {"one line of text"},
     false,
     kNoCut},
};

class DepthBandExport : public ::testing::Test {
 protected:
  ScratchDir dir;
  void SetUp() override {
    WriteFileBytes(dir / "mill.ini", kProfile);
    WriteFileBytes(dir / "tools.json", kTools);
    ASSERT_EQ(RunUsipost({"tools", "import", dir / "tools.json", "--db", dir / "tools.db"}, dir)
                  .status,
              0);
  }

  CommandResult Export(const std::string& program, const std::vector<std::string>& more) {
    WriteFileBytes(dir / "part.nc", program);
    std::vector<std::string> args = {"export",    dir / "part.nc", "--profile", dir / "mill.ini",
                                     "--section", "MILL",          "--tools",   dir / "tools.db",
                                     "--out",     dir / "out"};
    args.insert(args.end(), more.begin(), more.end());
    return RunUsipost(args, dir);
  }
};

class ExportDepthBand : public DepthBandExport, public ::testing::WithParamInterface<BandCase> {};

TEST_P(ExportDepthBand, SaysWhatTheBandDoes) {
  const BandCase& c = GetParam();
  const CommandResult r = Export(c.program, c.args);
  ASSERT_EQ(r.status, c.status) << r.err;
  for (const std::string& part : c.err) EXPECT_THAT(r.err, HasSubstr(part));
  EXPECT_EQ(r.err.find("warning") != std::string::npos, c.warns) << r.err;
  EXPECT_THAT(r.out, HasSubstr(c.out));
  const bool published = std::filesystem::exists(dir / "out/part-1.nc");
  ASSERT_EQ(published, c.status == 0);
  if (!published) return;
  const CommandResult decoded = RunUsipost({"decode", dir / "out/part-1.nc", "--csv"}, dir);
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  double deepest = kNoCut;
  for (const MachineMove& m : DecodedMoves(decoded.out)) {
    if (m.code >= 20 && !(m.v[2] >= deepest)) deepest = m.v[2];
  }
  if (std::isnan(c.deepestZ)) {
    EXPECT_TRUE(std::isnan(deepest)) << deepest;
  } else {
    EXPECT_DOUBLE_EQ(deepest, c.deepestZ);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, ExportDepthBand, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DepthBandExport, ToolpathsPastTheTwentiethAreSummedUp) {
  std::string program;
  for (int t = 1; t <= 23; ++t) {
    program += "(op " + std::to_string(t) + ")\nM6\nG0 X0 Y0 Z15\nG1 Z-1 F100\nG1 X10\n";
  }
  const CommandResult r = Export(program, {"--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("toolpath 20 \"op 20\" goes from Z"));
  EXPECT_THAT(r.err, Not(HasSubstr("toolpath 21 ")));
  EXPECT_THAT(r.err, HasSubstr("the band changes 3 more toolpaths (not told one by one):\n"
                               "usipost:   3 rapids above the clearance"));
}

}  // namespace
}  // namespace usipost::testing
