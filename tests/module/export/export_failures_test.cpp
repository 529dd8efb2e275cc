// Whole exports that fail at the toolpath start, in the depth passes, at a record that would not
// be finite, or at the toolpath end: each gives its message, the status 0, and leaves no toolpath
// or output file open (the fixture checks the host afterwards).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "module/driver/export_entry.h"
#include "support/host_fixture.h"
#include "support/profile_file.h"

namespace usipost {
namespace {

using ::testing::ElementsAre;
using testing::HostTest;
using testing::Layer;
using testing::Line;
using testing::ProfileFile;
using testing::Rapid;
using testing::Toolpath;

struct FailureRow {
  const char* what;
  const char* profile;                                 // profile lines beyond TyUs 0
  std::function<void(reference_host::MemoryHost&)> arrange;   // faults and job changes
  const char* message;
  friend void PrintTo(const FailureRow& row, std::ostream* os) { *os << row.what; }
};

void NoChange(reference_host::MemoryHost&) {}

// Machine travel without bounds, for moves and boxes far beyond any machine.
constexpr char kOpenTravel[] = "DimMachine=-inf,-inf,-inf,inf,inf,inf\n";
constexpr char kOpenTravelTextRecords[] = "DimMachine=-inf,-inf,-inf,inf,inf,inf\nVarAv09=1\n";

// The toolpath P1 moves through `to` after a rapid to (0.01, 0, 0); its box stays small.
std::function<void(reference_host::MemoryHost&)> MovesTo(double x, double y, double z) {
  return [=](reference_host::MemoryHost& h) {
    reference_host::MemToolpath& t = h.job.layers[0].toolpaths[0];
    t.records = {Rapid(0.01, 0, 0), Line(x, y, z)};
    t.extentFromRecords = false;
    const double box[6] = {0, 0, -0.01, 0.01, 0.01, 0};
    std::memcpy(t.extent, box, sizeof box);
  };
}

bool IsFiniteFloatAt(const std::string& bytes, std::size_t at) {
  float v;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return std::isfinite(v);
}

// Every binary record (a write of 13 bytes) and every text record ("code x y z") holds finite
// values only.
void ExpectOnlyFiniteRecords(const reference_host::MemoryHost& host, bool text) {
  for (const reference_host::MemOutputFile& file : host.files) {
    for (const std::string& write : file.writes) {
      if (!text) {
        ASSERT_EQ(write.size(), 13u);
        for (std::size_t at = 1; at < 13; at += 4) EXPECT_TRUE(IsFiniteFloatAt(write, at));
        continue;
      }
      std::istringstream fields(write);
      std::string field;
      while (fields >> field) EXPECT_TRUE(std::isfinite(std::strtod(field.c_str(), nullptr))) << write;
    }
  }
}

// One toolpath in one layer: the pre-scan, the job's and the layer's extents each get and open it
// once before the toolpath start does, so the start's calls are the fourth.
class ExportFailure : public HostTest, public ::testing::WithParamInterface<FailureRow> {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    host.job.layers = {Layer({Toolpath({Rapid(0.01, 0, 0), Line(0.01, 0, -0.01)}, "P1")})};
    host.tools["TOOL"] = reference_host::MakeTool(1, 1);
  }

  // Arranges the row's fault, exports with its profile and expects the export to fail with
  // exactly its message.
  void ExportAndExpectTheMessage(const FailureRow& row) {
    row.arrange(host);
    const ProfileFile profile = ProfileFile::Section(std::string("TyUs=0\n") + row.profile);
    EXPECT_EQ(UsiExporte(profile.c_str(), testing::kTestSection, reference_host::JobHandle()), 0);
    EXPECT_THAT(host.messages, ElementsAre(row.message));
  }
};

TEST_P(ExportFailure, ReportsItsMessageAndClosesEverything) {
  ExportAndExpectTheMessage(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExportFailure,
    ::testing::Values(
        FailureRow{"toolpath_missing", "",
                   [](reference_host::MemoryHost& h) { h.faults.getPcr = 4; },
                   "Toolpath 0 of layer 0 is missing"},
        FailureRow{"toolpath_not_opened", "",
                   [](reference_host::MemoryHost& h) { h.faults.openPcr = 4; },
                   "Toolpath P1 cannot be opened"},
        FailureRow{"tool_unknown", "",
                   [](reference_host::MemoryHost& h) { h.tools.clear(); },
                   "Toolpath P1: tool TOOL is unknown to the tool database"},
        FailureRow{"no_usable_copy", "Lusictrl=1\n",
                   [](reference_host::MemoryHost& h) {
                     h.tools["TOOL"].copyLife[0] = 0.5;
                     h.tools["TOOL"].copyUsed[0] = 0.5;
                   },
                   "Toolpath P1: tool TOOL has no usable copy left"},
        FailureRow{"tool_number", "Tmin=2\nTmax=9\n", NoChange,
                   "Toolpath P1, tool TOOL: tool number 1 outside [2, 9] (T2 to T9)"},
        FailureRow{"corrector", "Dmin=3\nDmax=4\n", NoChange,
                   "Toolpath P1, tool TOOL: corrector 1 outside [3, 4]"},
        FailureRow{"outside_machine", "DimMachine=-10,-10,-0.005,10,10,10\n", NoChange,
                   "Toolpath P1 is outside the machine travel:             Z-    "},
        // The cone's radius falls from 0.005 at X 0 to 0 at X 0.01; the toolpath reaches 0.01.
        FailureRow{"conical_inversion",
                   "TypeAxe=2\nCylAxe=0\nCylP1=0\nCylD1=0.01\nCylP2=0.01\nCylD2=0\n", NoChange,
                   "Toolpath P1: Conical inversion"},
        FailureRow{"rewind_refused", "",
                   [](reference_host::MemoryHost& h) { h.faults.rewindPcr = 1; },
                   "Toolpath P1: Can't rewind"},
        // Header records 0, 1, 1, 2, 3, 4 are written; the rapid's record 10 (0A, then a zero
        // byte that ends the text) is not.
        FailureRow{"move_not_written", "",
                   [](reference_host::MemoryHost& h) { h.faults.writeFileOut = 7; },
                   "Write failure on \"\n\" (program 1, 6 blocks in the file)"},
        FailureRow{"record_not_finite", "",
                   [](reference_host::MemoryHost& h) {
                     reference_host::MemToolpath& t = h.job.layers[0].toolpaths[0];
                     t.records.push_back(Line(std::numeric_limits<double>::infinity(), 0, 0));
                     t.extentFromRecords = false;  // the box stays that of the finite records
                     const double box[6] = {0.01, 0, -0.01, 0.01, 0, 0};
                     std::copy(box, box + 6, t.extent);
                   },
                   "Toolpath P1: path record 3 has a coordinate that is not a finite number; "
                   "export stopped"},
        FailureRow{"pass_step_zero", "TyZp=2\nZI=0\n", NoChange,
                   "Toolpath P1: depth passes of step 0 cannot go down from 0 to the final "
                   "depth -0.1"},
        // A profile real that is not a number never reaches a record: the load refuses it.
        FailureRow{"profile_real_not_a_number", "XyzOff=0,nan,0\n", NoChange,
                   "Profile key XyzOff, item 2, in section [MACHINE]: the value nan cannot be "
                   "used; it must be finite, at most 3.4028235e38 either way"},
        FailureRow{"tool_not_saved", "",
                   [](reference_host::MemoryHost& h) { h.faults.toolSave = 1; },
                   "Toolpath P1: tool TOOL could not be stored in the tool database"}),
    [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.what); });


// Moves, boxes and tools that would put a value into a record that is not a finite float: the
// export stops at that record, the records before it stay written, and none written holds one.
class HostileRecord : public ExportFailure {};

TEST_P(HostileRecord, StopsAtTheRecordAndWritesNoneThatIsNotFinite) {
  const FailureRow& row = GetParam();
  ExportAndExpectTheMessage(row);
  ASSERT_EQ(host.files.size(), 1u);
  EXPECT_FALSE(host.files[0].writes.empty());
  ExpectOnlyFiniteRecords(host, std::strstr(row.profile, "VarAv09=1") != nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HostileRecord,
    ::testing::Values(
        // A finite host coordinate that the axis scale takes beyond the float.
        FailureRow{"huge_coordinate", kOpenTravel, MovesTo(1e300, 0, -0.01),
                   "Toolpath P1: X = 1e+303 out of range in record 20"},
        FailureRow{"huge_coordinate_text", kOpenTravelTextRecords,
                   MovesTo(1e300, 0, -0.01),
                   "Toolpath P1: X = 1e+303 out of range in record 20"},
        // Each factor fits a float; their product with the coordinate does not.
        FailureRow{"huge_unit_factor", "XyzVTM=1000,1e38,1000\n", MovesTo(0.01, 5, -0.01),
                   "Toolpath P1: Y = 5e+38 out of range in record 20"},
        // FLT_MAX is (2^24 - 1) increments of 2^104; on increments of 2^105 it is 2^23 - 0.5,
        // which rounds up to 2^23 increments: 2^128, beyond the float.
        FailureRow{"beyond_float_after_quantization",
                   "XyzVTM=1,1000,1000\nXyzMTI=2.4651903288156619e-32,1000,1000\n"
                   "DimMachine=-inf,-inf,-inf,inf,inf,inf\n",
                   MovesTo(std::numeric_limits<float>::max(), 0, -0.01),
                   "Toolpath P1: X = 3.40282367e+38 out of range in record 20"},
        // A radius of 5e-301 turns an arc length of 0.01 into an angle beyond any float.
        FailureRow{"cylinder_radius_tiny", "TypeAxe=2\nCylAxe=0\nCylD1=1e-300\nCylD2=1e-300\n",
                   MovesTo(0.01, 0.01, -0.01),
                   "Toolpath P1: Y = 2e+301 out of range in record 20"},
        // The header's box rows carry the extent in thousandths.
        FailureRow{"huge_extent", kOpenTravel,
                   [](reference_host::MemoryHost& h) {
                     reference_host::MemToolpath& t = h.job.layers[0].toolpaths[0];
                     t.extentFromRecords = false;
                     const double box[6] = {0, 0, -0.01, 1e300, 0.01, 0};
                     std::memcpy(t.extent, box, sizeof box);
                   },
                   "Toolpath P1: X = 1e+303 out of range in record 1"},
        FailureRow{"huge_tool_in_tool_table", "VarAv08=1\n",
                   [](reference_host::MemoryHost& h) { h.tools["TOOL"].dim2 = 1e300; },
                   "Toolpath P1: Y = 1e+303 out of range in record 251"}),
    [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace usipost
