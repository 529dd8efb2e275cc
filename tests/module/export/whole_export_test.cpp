// Whole exports through UsiExporte with a profile file and the in-memory host: a job of three
// layers (the middle one empty) and three toolpaths, with arcs, two depth passes, the tool table
// and block lists at every level, written in each of the three file organisations. Every write
// the host receives is compared: text blocks as plain text, machine records as hex.
//
// How the expected bytes follow from the profile below:
// - Grid: 1000 machine units per host unit, 1000 increments per unit; positions print with
//   "%.3f" and lose their trailing zeros (X10, Z-10); extents words keep them (30.000).
// - Z levels: ZP 0.002 (clearance 2), ZD 0, ZF -0.08, TyZp 2 with ZI 0.05: the bands are
//   [0, -0.05] and [-0.05, -0.08]. The start point is (0, 0, 0.02).
// - Tools: T6 is tool 1 (toolpaths P1 and P2), T3 is tool 3 with an angle of 30 degrees (P3).
//   The nominal speed 18000 is Smax, machine value (18000 - 5000) x 1 = 13000; the feed
//   feedCut 1000 lies within [Fmin, Fmax 5000], machine value x FtoMac 1 = 1000.
// - Every write (block or record) advances the block number by 1 and counts in the file; both
//   restart with each file. Program numbers run 1, 2, 3 over the files.
// - Records: code byte, then X, Y, Z as little-endian floats: 10 = 00 00 20 41, 20 = 00 00 A0 41,
//   30 = 00 00 F0 41, 70 = 00 00 8C 42, 1 = 00 00 80 3F, 2 = 00 00 00 40, 3 = 00 00 40 40,
//   6 = 00 00 C0 40, 60 = 00 00 70 42, -2 = 00 00 00 C0, -10 = 00 00 20 C1, -50 = 00 00 48 C2,
//   -70 = 00 00 8C C2.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "module/driver/export_entry.h"
#include "support/host_fixture.h"
#include "support/profile_file.h"

namespace usipost {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing::Arc;
using testing::HostTest;
using testing::Layer;
using testing::Line;
using testing::ProfileFile;
using testing::Rapid;
using testing::Toolpath;

// One write the host should receive: a text block (with its end "\r\n") or a 13-byte record.
struct Piece {
  bool record;
  std::string bytes;
};

Piece Block(const std::string& text) { return Piece{false, text + "\r\n"}; }

Piece Record(const char* hex) {
  std::string bytes;
  for (const char* p = hex; *p != '\0';) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    bytes += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
    p += 2;
  }
  return Piece{true, bytes};
}

using Pieces = std::vector<Piece>;

Pieces Join(std::initializer_list<Pieces> parts) {
  Pieces all;
  for (const Pieces& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::string Shown(const std::string& bytes, bool record) {
  if (record) return "record " + testing::Hex(bytes);
  std::string text = "block ";
  for (char c : bytes) {
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else {
      text += c;
    }
  }
  return text;
}

// The writes of a file shown as the expected pieces are: a write in the place of a record in
// hex, any other as text.
std::vector<std::string> ShownWrites(const std::vector<std::string>& writes, const Pieces& like) {
  std::vector<std::string> shown;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const bool record = i < like.size() ? like[i].record : writes[i].size() == 13;
    shown.push_back(Shown(writes[i], record));
  }
  return shown;
}

std::vector<std::string> ShownPieces(const Pieces& pieces) {
  std::vector<std::string> shown;
  for (const Piece& piece : pieces) shown.push_back(Shown(piece.bytes, piece.record));
  return shown;
}

// ---- The job -------------------------------------------------------------------------------

// P1: a rapid into the first band, a plunge and a counter-clockwise quarter circle (record type 3)
// of radius 0.01 around the origin. Box x [0, 0.01], y [0, 0.01], z [-0.01, 0].
// P2: a rapid above the material, a plunge to -0.07 and a line there: two passes. Box x [0.02,
// 0.03], y [0.02, 0.02], z [-0.07, 0.001].
// P3: a rapid to -0.002 and a clockwise half circle (record type 2) around (0.01, 0). Box x [0,
// 0.02], y [0, 0], z [-0.002, -0.002].
reference_host::MemJob TheJob() {
  reference_host::MemJob job;
  job.layers = {
      Layer({Toolpath({Rapid(0.01, 0, 0), Line(0.01, 0, -0.01), Arc(3, 0, 0.01, -0.01, 0, 0, 0)},
                      "P1", "T6"),
             Toolpath({Rapid(0.02, 0.02, 0.001), Line(0.02, 0.02, -0.07),
                       Line(0.03, 0.02, -0.07)},
                      "P2", "T6")}),
      Layer({}),
      Layer({Toolpath({Rapid(0, 0, -0.002), Arc(2, 0.02, 0, -0.002, 0.01, 0, 0)}, "P3", "T3")}),
  };
  return job;
}

const char* const kProfileLines =
    "TyZp=2\n"
    "ZI=0.05\n"
    "ZF=-0.08\n"
    "VarAv08=1\n"
    "Fmax=5000\n"
    "FtoMac=1\n"
    "Psz0=O\nPsz1=O\nPszf=%d\n"
    "Tsz0=T\nTsz1=T\n"
    "Ssz0=S\nSsz1=S\nSszf=%.0f\n"
    "Fsz0=F\nFsz1=F\n"
    "Xyzsz0=\"X\",\"Y\",\"Z\",\n"
    "Xyzsz1=\"X\",\"Y\",\"Z\",\n"
    "HeadTotNb=2\nHeadTotSz0=%\nHeadTotSz1=(JOB pu X px20 px2M Y py20 py2M Z pz20 pz2M)\n"
    "HeadTotLayNb=1\nHeadTotLaySz0=(LAYER px1M py1M pz10)\n"
    "HeadTotPcrNb=1\nHeadTotPcrSz0=(pn) t s f0 (to)\n"
    "EndTotPcrNb=1\nEndTotPcrSz0=Nn0 x y z\n"
    "EndTotLayNb=1\nEndTotLaySz0=(END LAYER n1)\n"
    "EndTotNb=2\nEndTotSz0=M30\nEndTotSz1=%\n"
    "HeadLayNb=2\nHeadLaySz0=%\nHeadLaySz1=(pf p)\n"
    "HeadLayPcrNb=1\nHeadLayPcrSz0=(pn) t s f0 (to)\n"
    "EndLayPcrNb=1\nEndLayPcrSz0=Nn0 x y z\n"
    "EndLayNb=2\nEndLaySz0=(END n1)\nEndLaySz1=M30\n"
    "HeadPcrNb=2\nHeadPcrSz0=%\nHeadPcrSz1=(pn p) t s f0 (to)\n"
    "EndPcrNb=2\nEndPcrSz0=Nn0 x y z\nEndPcrSz1=M30\n";

// ---- Expected records ----------------------------------------------------------------------

// The tool table, first in every toolpath header whose first rows are written: record 250 with
// the 3 entries, then per toolpath |highest Z| x 1000, dim2 0.006 x 1000 = 6, angle x 2.
const Pieces kToolTable = {
    Record("FA 00 00 40 40 00 00 00 00 00 00 00 00"),  // 250 (3, 0, 0)
    Record("FB 00 00 00 00 00 00 C0 40 00 00 00 00"),  // 251 (0, 6, 0): P1, highest Z 0
    Record("FB 00 00 80 3F 00 00 C0 40 00 00 00 00"),  // 251 (1, 6, 0): P2, highest Z 0.001
    Record("FB 00 00 00 40 00 00 C0 40 00 00 70 42"),  // 251 (2, 6, 60): P3, -0.002, 30 degrees
};

const Piece kHeaderStart = Record("00 00 00 00 00 00 00 00 00 00 00 00 00");  // 0 (0, 0, 0)

// Rows 3 to 5 of a header: box minimum x 1000, box maximum x 1000 twice (codes 1, 1, 2).
// P1's box; toolpath boxes have their Z clamped into [ZF, ZD].
const Pieces kBoxP1 = {
    Record("01 00 00 00 00 00 00 00 00 00 00 20 C1"),  // 1 (0, 0, -10)
    Record("01 00 00 20 41 00 00 20 41 00 00 00 00"),  // 1 (10, 10, 0)
    Record("02 00 00 20 41 00 00 20 41 00 00 00 00"),  // 2 (10, 10, 0)
};
// P2's box, its highest Z 0.001 clamped to ZD 0.
const Pieces kBoxP2 = {
    Record("01 00 00 A0 41 00 00 A0 41 00 00 8C C2"),  // 1 (20, 20, -70)
    Record("01 00 00 F0 41 00 00 A0 41 00 00 00 00"),  // 1 (30, 20, 0)
    Record("02 00 00 F0 41 00 00 A0 41 00 00 00 00"),  // 2 (30, 20, 0)
};
// P3's box, which is also the box of the third layer.
const Pieces kBoxP3 = {
    Record("01 00 00 00 00 00 00 00 00 00 00 00 C0"),  // 1 (0, 0, -2)
    Record("01 00 00 A0 41 00 00 00 00 00 00 00 C0"),  // 1 (20, 0, -2)
    Record("02 00 00 A0 41 00 00 00 00 00 00 00 C0"),  // 2 (20, 0, -2)
};
// The box of the first layer and of the job, as they are (no clamping): z up to 0.001.
const Pieces kBoxJob = {
    Record("01 00 00 00 00 00 00 00 00 00 00 8C C2"),  // 1 (0, 0, -70)
    Record("01 00 00 F0 41 00 00 A0 41 00 00 80 3F"),  // 1 (30, 20, 1)
    Record("02 00 00 F0 41 00 00 A0 41 00 00 80 3F"),  // 2 (30, 20, 1)
};

// Rows 6 and 7: 3 (|deepest Z|, |clearance|, 0) and 4 (tool number, 0, 0). The deepest Z is
// the higher of ZF -0.08 and the toolpath's lowest Z.
const Pieces kDepthsP1 = {
    Record("03 00 00 20 41 00 00 00 40 00 00 00 00"),  // 3 (10, 2, 0)
    Record("04 00 00 80 3F 00 00 00 00 00 00 00 00"),  // 4 (1, 0, 0)
};
const Pieces kDepthsP2 = {
    Record("03 00 00 8C 42 00 00 00 40 00 00 00 00"),  // 3 (70, 2, 0)
    Record("04 00 00 80 3F 00 00 00 00 00 00 00 00"),  // 4 (1, 0, 0)
};
const Pieces kDepthsP3 = {
    Record("03 00 00 00 40 00 00 00 40 00 00 00 00"),  // 3 (2, 2, 0)
    Record("04 00 00 40 40 00 00 00 00 00 00 00 00"),  // 4 (3, 0, 0)
};

// P1 in one pass (deepest -0.01): the rapid retracts to the clearance and plunges to Z 0, the
// line goes to -10, the quarter circle is one arc record 40 to (0, 10).
const Pieces kMovesP1 = {
    Record("0A 00 00 20 41 00 00 00 00 00 00 00 40"),  // 10 (10, 0, 2)
    Record("14 00 00 20 41 00 00 00 00 00 00 00 00"),  // 20 (10, 0, 0)
    Record("14 00 00 20 41 00 00 00 00 00 00 20 C1"),  // 20 (10, 0, -10)
    Record("28 00 00 00 00 00 00 20 41 00 00 20 C1"),  // 40 (0, 10, -10)
};

// P2 in two passes. Pass [0, -0.05]: the rapid above the band writes nothing; the plunge from
// above to below gives a rapid to its crossing with Z 0, a feed to the crossing with -0.05, and
// the end clamped to -0.05 (already reached); the line runs along the bottom. Pass [-0.05,
// -0.08]: the tool re-enters by a rapid to the crossing with -0.05 and feeds to -70.
const Pieces kMovesP2 = {
    Record("0A 00 00 A0 41 00 00 A0 41 00 00 00 40"),  // 10 (20, 20, 2)
    Record("14 00 00 A0 41 00 00 A0 41 00 00 00 00"),  // 20 (20, 20, 0)
    Record("14 00 00 A0 41 00 00 A0 41 00 00 48 C2"),  // 20 (20, 20, -50)
    Record("14 00 00 F0 41 00 00 A0 41 00 00 48 C2"),  // 20 (30, 20, -50)
    Record("0A 00 00 A0 41 00 00 A0 41 00 00 00 40"),  // 10 (20, 20, 2)
    Record("14 00 00 A0 41 00 00 A0 41 00 00 48 C2"),  // 20 (20, 20, -50)
    Record("14 00 00 A0 41 00 00 A0 41 00 00 8C C2"),  // 20 (20, 20, -70)
    Record("14 00 00 F0 41 00 00 A0 41 00 00 8C C2"),  // 20 (30, 20, -70)
};

// P3 in one pass: a rapid to (0, 0, -2), then the half circle (sweep -pi) as one arc record 30.
const Pieces kMovesP3 = {
    Record("0A 00 00 00 00 00 00 00 00 00 00 00 40"),  // 10 (0, 0, 2)
    Record("14 00 00 00 00 00 00 00 00 00 00 00 C0"),  // 20 (0, 0, -2)
    Record("1E 00 00 A0 41 00 00 00 00 00 00 00 C0"),  // 30 (20, 0, -2)
};

class WholeExportTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    host.job = TheJob();
    host.tools["T6"] = reference_host::MakeTool(1, 1);
    TOutil t3 = reference_host::MakeTool(3, 3);
    t3.angle1 = std::numbers::pi / 6;
    host.tools["T3"] = t3;
  }

  int Export(int organisation) {
    const ProfileFile profile = ProfileFile::Section("TyUs=" + std::to_string(organisation) + "\n" +
                                                     kProfileLines);
    return UsiExporte(profile.c_str(), testing::kTestSection, reference_host::JobHandle());
  }

  void ExpectFile(std::size_t index, const Pieces& expected) {
    ASSERT_LT(index, host.files.size());
    const reference_host::MemOutputFile& file = host.files[index];
    EXPECT_TRUE(file.closed);
    EXPECT_THAT(ShownWrites(file.writes, expected), ElementsAreArray(ShownPieces(expected)));
  }

  // The length each tool cut, booked into copy 0 and stored back.
  void ExpectWearBooked() {
    // T6: P1 counts 0.018 (start Z 0.02 to the clearance), 0.01 and the arc pi/2 x 0.01; P2
    // counts 0.012, 0.05, 0.01, then 0.052, 0.02 and 0.01.
    EXPECT_NEAR(host.tools["T6"].copyUsed[0], 0.028 + std::numbers::pi * 0.005 + 0.154, 1e-12);
    // T3: 0.072 from -0.07 to the clearance, then the half circle pi x 0.01.
    EXPECT_NEAR(host.tools["T3"].copyUsed[0], 0.072 + std::numbers::pi * 0.01, 1e-12);
  }
};

TEST_F(WholeExportTest, OneFilePerToolpath) {
  ASSERT_NE(Export(0), 0);
  EXPECT_THAT(host.messages, IsEmpty());
  ASSERT_EQ(host.files.size(), 3u);
  // 2 list blocks + 10 header records + 4 moves before the trailer: block 17.
  ExpectFile(0, Join({{Block("%"), Block("(P1 O1) T1 S13000 F1000 (1)")}, kToolTable,
                      {kHeaderStart}, kBoxP1, kDepthsP1, kMovesP1,
                      {Block("N17 X0 Y10 Z-10"), Block("M30")}}));
  // 2 + 10 + 8 writes: block 21; the second toolpath of tool 1.
  ExpectFile(1, Join({{Block("%"), Block("(P2 O2) T1 S13000 F1000 (2)")}, kToolTable,
                      {kHeaderStart}, kBoxP2, kDepthsP2, kMovesP2,
                      {Block("N21 X30 Y20 Z-70"), Block("M30")}}));
  // The empty layer gives no file; 2 + 10 + 3 writes: block 16.
  ExpectFile(2, Join({{Block("%"), Block("(P3 O3) T3 S13000 F1000 (1)")}, kToolTable,
                      {kHeaderStart}, kBoxP3, kDepthsP3, kMovesP3,
                      {Block("N16 X20 Y0 Z-2"), Block("M30")}}));
  ExpectWearBooked();
}

TEST_F(WholeExportTest, OneFilePerLayer) {
  ASSERT_NE(Export(1), 0);
  EXPECT_THAT(host.messages, IsEmpty());
  ASSERT_EQ(host.files.size(), 2u);
  // First layer: the first toolpath writes rows 1 to 7 with the layer's box, the second only
  // rows 6 and 7. Blocks: 2 + 1 + 8 + 2 + 4 = 17 before N18; then 1 + 2 + 8 before N30; the
  // file then holds 30 writes.
  ExpectFile(0, Join({{Block("%"), Block("(OUT1.nc O1)"), Block("(P1) T1 S13000 F1000 (1)")},
                      kToolTable, {kHeaderStart}, kBoxJob, kDepthsP1, kMovesP1,
                      {Block("N18 X0 Y10 Z-10"), Block("(P2) T1 S13000 F1000 (2)")}, kDepthsP2,
                      kMovesP2,
                      {Block("N30 X30 Y20 Z-70"), Block("(END 30)"), Block("M30")}}));
  // Third layer: 2 + 1 + 8 + 2 + 3 = 16 writes before N17.
  ExpectFile(1, Join({{Block("%"), Block("(OUT2.nc O2)"), Block("(P3) T3 S13000 F1000 (1)")},
                      kToolTable, {kHeaderStart}, kBoxP3, kDepthsP3, kMovesP3,
                      {Block("N17 X20 Y0 Z-2"), Block("(END 17)"), Block("M30")}}));
  ExpectWearBooked();
}

TEST_F(WholeExportTest, OneFileForTheJob) {
  ASSERT_NE(Export(2), 0);
  EXPECT_THAT(host.messages, IsEmpty());
  ASSERT_EQ(host.files.size(), 1u);
  // Only the job's first toolpath writes rows 1 to 5 (with the job's box); P3 is not first in
  // the file although it opens a layer. Job machine box x [0, 30], y [0, 20], z [-70, 1].
  ExpectFile(0, Join({{Block("%"), Block("(JOB JOB X 0.000 30.000 Y 0.000 20.000 Z -70.000 1.000)"),
                       Block("(LAYER 30.000 20.000 -70.000)"),
                       Block("(P1) T1 S13000 F1000 (1)")},
                      kToolTable, {kHeaderStart}, kBoxJob, kDepthsP1, kMovesP1,
                      {Block("N19 X0 Y10 Z-10"), Block("(P2) T1 S13000 F1000 (2)")}, kDepthsP2,
                      kMovesP2,
                      {Block("N31 X30 Y20 Z-70"), Block("(END LAYER 31)"),
                       Block("(LAYER 20.000 0.000 -2.000)"), Block("(P3) T3 S13000 F1000 (1)")},
                      kDepthsP3, kMovesP3,
                      {Block("N40 X20 Y0 Z-2"), Block("(END LAYER 40)"), Block("M30"),
                       Block("%")}}));
  ExpectWearBooked();
}

}  // namespace
}  // namespace usipost
