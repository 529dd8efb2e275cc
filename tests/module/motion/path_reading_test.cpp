// Reading path records from the host: the classification by type byte, the axis matrix, the
// direct cylindrical mapping with its continuous angle, the offsets, the refused records and the
// records whose coordinates are not finite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "module/driver/export_entry.h"
#include "reference_host/memory_host.h"
#include "module/motion/path_reading.h"
#include "module/profile/context_setup.h"
#include "support/host_fixture.h"
#include "support/host_message_text.h"
#include "support/profile_file.h"

namespace usipost {
namespace {

using reference_host::MemLayer;
using reference_host::MemRecord;
using reference_host::MemToolpath;
using testing_support::HostMessageText;

constexpr double kPi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The centre is stored for every type, including those that don't use one, so a test can put
// values there and check that they are ignored.
MemRecord Record(int type, double x, double y, double z, double cx = 0, double cy = 0,
                 double cz = 0) {
  MemRecord record;
  record.type = static_cast<unsigned char>(type);
  record.end[0] = x;
  record.end[1] = y;
  record.end[2] = z;
  record.centre[0] = cx;
  record.centre[1] = cy;
  record.centre[2] = cz;
  return record;
}

// A record on the cylinder of radius 0.05 around X, at the raw angle `angle` from +Z towards +Y.
MemRecord RecordAtAngle(int type, double angle) {
  // Sine goes to Y and cosine to Z because the angle starts at +Z: angle 0 gives (0.02, 0, 0.05)
  // and a quarter turn gives (0.02, 0.05, 0).
  return Record(type, 0.02, 0.05 * std::sin(angle), 0.05 * std::cos(angle));
}

struct Point {
  double x, y, z;
};

void ExpectPoint(const double p[3], Point expected, double tolerance = 1e-12) {
  EXPECT_NEAR(p[0], expected.x, tolerance);
  EXPECT_NEAR(p[1], expected.y, tolerance);
  EXPECT_NEAR(p[2], expected.z, tolerance);
}

// Host point p to frame point (p.y, -p.x, p.z): the frame's X is the host's Y.
constexpr double kQuarterTurn[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Feeds hand-made path records through the host to ReadPathRecord and looks at what it leaves in
// the context. A test loads its toolpaths, which opens the first one, then switches on the
// mappings it needs and calls Read once per record. The outcome is spread over the returned
// RecordRead, the reported type, the point and centre in ctx.walk, and the host's messages. The
// context carries the continuous angle from one record to the next, so the order of the reads
// matters.
class PathReadingTest : public testing::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    SetContextDefaults(ctx);
  }

  // A fresh context for the next row of a table; the toolpath of the previous row is closed.
  void Reset() {
    // The close comes before the defaults because it needs the handle and the open flag still held
    // in the context.
    if (ctx.walk.pcrOpen) TenoClosePcr(ctx.walk.pcr);
    SetContextDefaults(ctx);
  }

  void TearDown() override {
    if (ctx.walk.pcrOpen) TenoClosePcr(ctx.walk.pcr);
    HostTest::TearDown();
  }

  // A job of one layer whose toolpaths are named POCKET, POCKET2, ...; the first one is opened.
  void LoadToolpaths(const std::vector<std::vector<MemRecord>>& toolpaths) {
    // The job is filled before the toolpath is opened, since the handle names its place in the job
    // by layer and index. Messages are cleared so that a test sees just those of its own reads.
    MemLayer layer;
    for (size_t i = 0; i < toolpaths.size(); ++i) {
      MemToolpath toolpath;
      toolpath.name = i == 0 ? "POCKET" : "POCKET" + std::to_string(i + 1);
      toolpath.records = toolpaths[i];
      layer.toolpaths.push_back(toolpath);
    }
    host.job.layers = {layer};
    host.messages.clear();
    ctx.walk.job = reference_host::JobHandle();
    OpenToolpath(0);
  }

  void LoadToolpath(const std::vector<MemRecord>& records) { LoadToolpaths({records}); }

  // Closes the toolpath that is open, if any, and changes nothing else in the context. The
  // continuous angle therefore passes from one toolpath to the next, as
  // ContinuousAngleOutlivesTheToolpath needs.
  void OpenToolpath(int index) {
    if (ctx.walk.pcrOpen) TenoClosePcr(ctx.walk.pcr);
    ctx.walk.pcr = reference_host::ToolpathHandle(0, index);
    ASSERT_NE(TenoOpenPcr(ctx.walk.pcr), 0);
    ctx.walk.pcrOpen = 1;
  }

  // The direct cylindrical mapping as the derived settings leave it (angle on Y, axis along X).
  void SetDirectMapping() {
    // Settings and derived values are written side by side because nothing here computes the
    // derived ones. CylDirDmin is a diameter: 0.002 accepts radii from 0.001 upwards.
    ctx.settings.TypeAxe = 2;
    ctx.settings.CylDir = 1;
    ctx.derived.cylDirOn = 1;
    ctx.settings.CylDirDmin = 0.002;
  }

  // The flag has to be set together with the values, as the derived part of the context says
  // whether the offset is applied.
  void SetOffset(double x, double y, double z) {
    ctx.settings.XyzOff[0] = x;
    ctx.settings.XyzOff[1] = y;
    ctx.settings.XyzOff[2] = z;
    ctx.derived.xyzOffOn = 1;
  }

  RecordRead Read() { return ReadPathRecord(ctx, &type); }

  // The owner is declared before the reference because members are initialised in the order of
  // their declaration; the other way round, ctx would be bound through a pointer not yet set.
  std::unique_ptr<ExportContext> owner = std::make_unique<ExportContext>();
  ExportContext& ctx = *owner;
  // No record can report 999, since types are byte values or -1, so a call that leaves the type
  // alone can be recognised.
  int type = 999;
};

TEST_F(PathReadingTest, RecordsAreClassifiedByTheirTypeByte) {
  struct Row {
    MemRecord record;
    int type;        // reported type
    Point point;     // recordPoint afterwards
    bool hasCentre;  // recordCentre written
    Point centre;
  };
  // XyzOff (0.5, 0, -0.25): added to mapped records, never to the copied ones.
  const Row rows[] = {
      {Record(0, 1, 2, 3), 0, {1.5, 2, 2.75}, false, {}},
      {Record(1, -1, -2, -3, 9, 9, 9), 1, {-0.5, -2, -3.25}, false, {}},
      {Record(2, 1, 1, 0, 0.5, 0.25, 0), 2, {1.5, 1, -0.25}, true, {1.0, 0.25, -0.25}},
      {Record(3, 2, 1, 0, 1.5, 0.5, 0.125), 3, {2.5, 1, -0.25}, true, {2.0, 0.5, -0.125}},
      {Record(16, 0, 0, 0, 4, 5, 6), 16, {0.5, 0, -0.25}, true, {4.5, 5, 5.75}},
      {Record(48, 4, 5, 6), 48, {4, 5, 6}, false, {}},
      {Record(254, -4, -5, -6), 254, {-4, -5, -6}, false, {}},
      {Record(255, 7, 8, 9), 255, {7, 8, 9}, false, {}},
      // An unknown type is reported as -1 and leaves the previous record's point.
      {Record(7, 1, 1, 1), -1, {7, 8, 9}, false, {}},
      {Record(17, 1, 1, 1), -1, {7, 8, 9}, false, {}},
  };
  std::vector<MemRecord> records;
  for (const Row& row : rows) records.push_back(row.record);
  LoadToolpath(records);
  SetOffset(0.5, 0, -0.25);

  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "type byte " << int{row.record.type});
    // The marker shows whether the centre was written. The type 1 record carries a centre of (9,
    // 9, 9), which must not replace it.
    ctx.walk.recordCentre[0] = ctx.walk.recordCentre[1] = ctx.walk.recordCentre[2] = -99.0;
    ASSERT_EQ(Read(), RecordRead::kRecord);
    EXPECT_EQ(type, row.type);
    ExpectPoint(ctx.walk.recordPoint, row.point, 0.0);
    ExpectPoint(ctx.walk.recordCentre, row.hasCentre ? row.centre : Point{-99, -99, -99}, 0.0);
  }
  // The unknown types were returned as kRecord, so the reading went on past them to the real end.
  EXPECT_EQ(Read(), RecordRead::kEnd);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(PathReadingTest, CopiedRecordsPassEveryMappingUnchanged) {
  LoadToolpath({Record(48, -0.0, 0.3, 1e-9), Record(254, 0, 0, 0), Record(255, 1, 2, 3)});
  // All three mappings are on at once, so a copied record that took any of them would come out
  // changed. Type 254 at the origin has radius 0, which a mapped move would be refused for.
  ctx.derived.matAxeOn = 1;
  std::memcpy(ctx.derived.matAxeMatrix, kQuarterTurn, sizeof kQuarterTurn);
  SetDirectMapping();
  SetOffset(1, 1, 1);

  ASSERT_EQ(Read(), RecordRead::kRecord);
  EXPECT_EQ(type, 48);
  EXPECT_TRUE(std::signbit(ctx.walk.recordPoint[0])) << "a negative zero stays as the host gave it";
  ExpectPoint(ctx.walk.recordPoint, {0, 0.3, 1e-9}, 0.0);
  ASSERT_EQ(Read(), RecordRead::kRecord);
  EXPECT_EQ(type, 254);
  ExpectPoint(ctx.walk.recordPoint, {0, 0, 0}, 0.0);  // on the cylinder axis, yet not refused
  ASSERT_EQ(Read(), RecordRead::kRecord);
  EXPECT_EQ(type, 255);
  ExpectPoint(ctx.walk.recordPoint, {1, 2, 3}, 0.0);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(PathReadingTest, DoublesAreReadLittleEndianAtOddOffsets) {
  // type 2; end (1.0, -2.5, 0.1); centre (0.5, 0, -0.0)
  const unsigned char bytes[49] = {
      0x02,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0,
      0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80,
  };
  // The bytes go straight into the context and MapPathRecord is called without a host read. One
  // type byte is followed by six doubles of 8 bytes, 49 in all, so the doubles start at offsets 1,
  // 9, 17, 25, 33 and 41 and can't be read through an aligned pointer.
  std::memcpy(ctx.walk.pathRecord.bytes, bytes, sizeof bytes);
  ASSERT_EQ(MapPathRecord(ctx, &type), 1);
  EXPECT_EQ(type, 2);
  ExpectPoint(ctx.walk.recordPoint, {1.0, -2.5, 0.1}, 0.0);
  ExpectPoint(ctx.walk.recordCentre, {0.5, 0.0, 0.0}, 0.0);
  EXPECT_TRUE(std::signbit(ctx.walk.recordCentre[2]));
}

// A refused record returns kEnd, the same result as the end of the toolpath, so just the message
// tells them apart. The good third record isn't reached.
TEST_F(PathReadingTest, RecordsWithASecondPointAreRefusedUnderTheMappings) {
  struct Row {
    int matAxeOn, cylDirOn, type;
    int message;
  };
  const Row rows[] = {
      {1, 0, 2, 21}, {1, 0, 3, 21}, {1, 0, 16, 21},
      {0, 1, 2, 22}, {0, 1, 3, 22}, {0, 1, 16, 22},
      {1, 1, 3, 21},  // the matrix is looked at first
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "type " << row.type << " message " << row.message);
    Reset();
    LoadToolpath({Record(1, 0.02, 0.05, 0), Record(row.type, 0.02, 0, 0.05, 0.02, 0, 0),
                  Record(1, 0.02, 0.05, 0)});
    ctx.derived.matAxeOn = row.matAxeOn;
    if (row.cylDirOn) SetDirectMapping();

    ASSERT_EQ(Read(), RecordRead::kRecord);
    // The point is saved after the first read, so the comparison holds whatever the mappings made
    // of that record. A refused record must not leave a half-mapped point behind.
    double before[3];
    std::memcpy(before, ctx.walk.recordPoint, sizeof before);
    EXPECT_EQ(Read(), RecordRead::kEnd);
    EXPECT_EQ(host.messages, std::vector<std::string>{HostMessageText(row.message, "POCKET")});
    ExpectPoint(ctx.walk.recordPoint, {before[0], before[1], before[2]}, 0.0);
  }
}

TEST_F(PathReadingTest, MatrixMapsTheEndPointBeforeTheOffset) {
  LoadToolpath({Record(1, 1, 2, 3), Record(0, -1, 0, 0.5)});
  ctx.derived.matAxeOn = 1;
  // The matrix works on row vectors: X comes from elements 0, 4, 8 and 12. (1, 2, 3) becomes (2,
  // -1, 3), and the offset then gives X 2.1. With the offset first, the result would be (2, -1.1,
  // 3).
  std::memcpy(ctx.derived.matAxeMatrix, kQuarterTurn, sizeof kQuarterTurn);
  SetOffset(0.1, 0, 0);

  ASSERT_EQ(Read(), RecordRead::kRecord);
  ExpectPoint(ctx.walk.recordPoint, {2.1, -1, 3});
  ASSERT_EQ(Read(), RecordRead::kRecord);
  ExpectPoint(ctx.walk.recordPoint, {0.1, 1, 0.5});
}

TEST_F(PathReadingTest, DirectMappingTurnsAQuarterPointIntoAngleAndRadius) {
  LoadToolpath({Record(0, 0.02, 0.05, 0)});
  SetDirectMapping();
  // X runs along the axis and passes through. Y 0.05 with Z 0 is a quarter turn from +Z, so Y
  // becomes pi / 2 and Z becomes the radius 0.05.
  ASSERT_EQ(Read(), RecordRead::kRecord);
  EXPECT_EQ(type, 0);
  ExpectPoint(ctx.walk.recordPoint, {0.02, kPi / 2, 0.05});
}

TEST_F(PathReadingTest, RawAngleIsMeasuredFromPlusZTowardsPlusQ) {
  struct Row {
    double q, z;
    double angle, radius;
  };
  const Row rows[] = {
      {0, 0.05, 0, 0.05},           {0, -0.05, kPi, 0.05},
      {0.05, 0, kPi / 2, 0.05},     {-0.05, 0, -kPi / 2, 0.05},
      {0.03, 0.04, std::acos(0.8), 0.05},
      {-0.05, -0.05, -3 * kPi / 4, std::sqrt(0.005)},
      {0.001, 0, kPi / 2, 0.001},  // exactly the smallest radius: accepted
  };
  SetDirectMapping();
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "q " << row.q << " z " << row.z);
    double p[3] = {0.7, row.q, row.z};
    // Each row expects its raw angle, whatever the row before left in the context: the last row
    // gives pi / 2 after -3 pi / 4, where a continued angle would be -3 pi / 2. For (0.03, 0.04)
    // the radius is 0.05 and the cosine of the angle is 0.04 / 0.05 = 0.8.
    ASSERT_EQ(MapCylinderDirect(ctx, p, 0), 1);
    ExpectPoint(p, {0.7, row.angle, row.radius});
    EXPECT_NEAR(ctx.walk.cylAnglePrev, row.angle, 1e-12);
  }
}

// A feed adds the step between raw angles, brought within half a turn, to the running angle. From
// 3.0 to -3.0 the raw step is -6; one turn more makes it about 0.283, so the angle written is
// about 3.283, which is 2 pi - 3.
TEST_F(PathReadingTest, FeedMovesKeepTheAngleContinuousAcrossTheSeam) {
  struct Step {
    int type;       // 0 rapid, 1 feed
    double raw;     // raw angle of the record
    double angle;   // continuous angle written
  };
  const Step steps[] = {
      {0, 3.0, 3.0},
      {1, -3.0, 2 * kPi - 3.0},  // just below pi to just above -pi: the small step
      {1, -1.0, 2 * kPi - 1.0},
      {1, 1.0, 2 * kPi + 1.0},
      {1, 3.0, 2 * kPi + 3.0},
      {1, -3.0, 4 * kPi - 3.0},  // a second turn
      {0, -3.0, -3.0},           // a rapid restarts from the raw angle
      {1, 3.0, 3.0 - 2 * kPi},   // and the seam the other way
      {1, -3.0, -3.0},
  };
  std::vector<MemRecord> records;
  for (const Step& step : steps) records.push_back(RecordAtAngle(step.type, step.raw));
  LoadToolpath(records);
  SetDirectMapping();

  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << "type " << step.type << " raw " << step.raw);
    ASSERT_EQ(Read(), RecordRead::kRecord);
    EXPECT_NEAR(ctx.walk.recordPoint[1], step.angle, 1e-12);
    EXPECT_NEAR(ctx.walk.recordPoint[2], 0.05, 1e-15);
    // The raw angle is what is remembered for the next step; the sum with its whole turns is kept
    // separately in cylAngleAccum.
    EXPECT_NEAR(ctx.walk.cylAnglePrev, step.raw, 1e-12);
  }
}

// A step of exactly half a turn changes its sign: the raw step from 0 to pi counts as -pi, and the
// step back as +pi. The two cancel, so going down and up again ends at 0 and gains no turn.
TEST_F(PathReadingTest, HalfTurnFromTheTopIsHalfATurn) {
  LoadToolpath({Record(0, 0.02, 0, 0.05), Record(1, 0.02, 0, -0.05), Record(1, 0.02, 0, 0.05)});
  SetDirectMapping();
  ASSERT_EQ(Read(), RecordRead::kRecord);
  EXPECT_EQ(ctx.walk.recordPoint[1], 0.0);
  ASSERT_EQ(Read(), RecordRead::kRecord);
  EXPECT_DOUBLE_EQ(ctx.walk.recordPoint[1], -kPi) << "never three half turns";
  ASSERT_EQ(Read(), RecordRead::kRecord);
  EXPECT_DOUBLE_EQ(ctx.walk.recordPoint[1], 0.0) << "and back the same way";
}

// The second toolpath begins with a feed, so its raw angle of -3.0 is continued from the 3.0 that
// ended the first one.
TEST_F(PathReadingTest, ContinuousAngleOutlivesTheToolpath) {
  LoadToolpaths({{RecordAtAngle(0, 3.0)}, {RecordAtAngle(1, -3.0)}});
  SetDirectMapping();
  ASSERT_EQ(Read(), RecordRead::kRecord);
  OpenToolpath(1);
  ASSERT_EQ(Read(), RecordRead::kRecord);
  EXPECT_NEAR(ctx.walk.recordPoint[1], 2 * kPi - 3.0, 1e-12);
}

TEST_F(PathReadingTest, AngleOnX) {
  LoadToolpath({Record(0, 0.05, 0.02, 0), Record(1, -0.05, 0.03, 0)});
  SetDirectMapping();
  // The two indices are changed as a pair: X now supplies the angle and Y is the axial coordinate
  // that passes through. The second record steps from pi / 2 to a raw -pi / 2, exactly half a
  // turn, which is counted upwards and gives 3 pi / 2.
  ctx.derived.cylAngleIndex = 0;
  ctx.derived.cylAxisIndex = 1;
  ASSERT_EQ(Read(), RecordRead::kRecord);
  ExpectPoint(ctx.walk.recordPoint, {kPi / 2, 0.02, 0.05});
  ASSERT_EQ(Read(), RecordRead::kRecord);
  ExpectPoint(ctx.walk.recordPoint, {3 * kPi / 2, 0.03, 0.05});
}

TEST_F(PathReadingTest, CylInvNegatesTheWrittenAngleOnly) {
  LoadToolpath({RecordAtAngle(0, 3.0), RecordAtAngle(1, -3.0)});
  SetDirectMapping();
  ctx.settings.CylInv = 1;
  ASSERT_EQ(Read(), RecordRead::kRecord);
  EXPECT_NEAR(ctx.walk.recordPoint[1], -3.0, 1e-12);
  // The sign is applied on writing alone. Had the negated value been stored, the next feed would
  // add its step to the wrong sum: the expected result is the negative of 3.0 + 0.283.
  EXPECT_NEAR(ctx.walk.cylAngleAccum, 3.0, 1e-12);
  ASSERT_EQ(Read(), RecordRead::kRecord);
  EXPECT_NEAR(ctx.walk.recordPoint[1], -(2 * kPi - 3.0), 1e-12) << "unwrapped on the raw angle";
  EXPECT_NEAR(ctx.walk.cylAnglePrev, -3.0, 1e-12);
}

// Only the sign of the radius changes, 0.05 to -0.05; the angle stays at pi / 2.
TEST_F(PathReadingTest, CylDirInterWritesTheRadiusAsANegativeZ) {
  LoadToolpath({Record(0, 0.02, 0.05, 0)});
  SetDirectMapping();
  ctx.settings.CylDirInter = 1;
  ASSERT_EQ(Read(), RecordRead::kRecord);
  ExpectPoint(ctx.walk.recordPoint, {0.02, kPi / 2, -0.05});
}

TEST_F(PathReadingTest, OffsetShiftsTheMappedPoint) {
  LoadToolpath({Record(0, 0.02, 0.05, 0)});
  SetDirectMapping();
  // The offset is added after the mapping, so its second value turns the angle by 0.1 radian and
  // its third adds to the radius, 0.05 + 0.01 = 0.06. Added before, it would move the point itself
  // and change angle and radius together.
  SetOffset(0.001, 0.1, 0.01);
  ASSERT_EQ(Read(), RecordRead::kRecord);
  ExpectPoint(ctx.walk.recordPoint, {0.021, kPi / 2 + 0.1, 0.06});
}

TEST_F(PathReadingTest, PointsTooCloseToTheAxisAreRefused) {
  struct Row {
    double y, z;
    double diameter;  // second argument of the message
  };
  // The message gives diameters in thousandths of a host unit, hence the factor 2000 on the
  // radius: 0.0009 is shown as 1.8 against the limit of 2.0.
  const Row rows[] = {{0, 0, 0.0}, {0.0009, 0, 0.0009 * 2000.0}, {0, -0.0005, 0.0005 * 2000.0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "y " << row.y << " z " << row.z);
    Reset();
    LoadToolpath({Record(0, 0.02, 0.05, 0), Record(1, 0.02, row.y, row.z)});
    SetDirectMapping();
    ASSERT_EQ(Read(), RecordRead::kRecord);
    EXPECT_EQ(Read(), RecordRead::kEnd);
    EXPECT_EQ(host.messages,
              std::vector<std::string>{HostMessageText(23, "POCKET", row.diameter, 2.0)});
    // The first record left pi / 2 in both angle fields. The refusal has to come before they are
    // updated, because a point that near the axis has no usable angle.
    EXPECT_DOUBLE_EQ(ctx.walk.cylAngleAccum, kPi / 2) << "the continuous angle is untouched";
    EXPECT_DOUBLE_EQ(ctx.walk.cylAnglePrev, kPi / 2);
  }
}

TEST_F(PathReadingTest, MatrixAndDirectMappingBringAxisAndRadiusBack) {
  // A frame shifted by (0.5, 0, -0.01): the host point (0.52, 0.05, -0.01) stands at (0.02,
  // 0.05, 0) in the frame, a quarter turn at radius 0.05; axis and radius come back shifted.
  const double forward[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.5, 0, 0.01, 1};
  const double inverse[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5, 0, -0.01, 1};
  LoadToolpath({Record(0, 0.52, 0.05, -0.01)});
  ctx.derived.matAxeOn = 1;
  // Elements 12 to 14 hold the shift, so X is 0.52 - 0.5 = 0.02 and Z is -0.01 + 0.01 = 0. After
  // the mapping the inverse takes the axial value back to 0.52 and the radius to 0.05 - 0.01 =
  // 0.04, while the angle stays as it is. The offset comes last and gives 0.041.
  std::memcpy(ctx.derived.matAxeMatrix, forward, sizeof forward);
  std::memcpy(ctx.derived.matAxeInverse, inverse, sizeof inverse);
  SetDirectMapping();
  SetOffset(0, 0, 0.001);
  ASSERT_EQ(Read(), RecordRead::kRecord);
  ExpectPoint(ctx.walk.recordPoint, {0.52, kPi / 2, 0.041});
}

TEST_F(PathReadingTest, EndOfRecordsLeavesTheType) {
  LoadToolpath({});
  EXPECT_EQ(Read(), RecordRead::kEnd);
  EXPECT_EQ(type, 999);
  EXPECT_TRUE(host.messages.empty());
}

// A bad coordinate returns kStop, unlike the refused records, which return kEnd. What counts is
// whether the type uses the coordinate as a move: the unused centre of a line may be NaN, and
// types 48 and 255 are copied without the check.
TEST_F(PathReadingTest, NonFiniteCoordinatesStopTheExport) {
  struct Row {
    const char* name;
    MemRecord record;
    RecordRead result;  // kStop: stopped with the message; kRecord: read as usual
  };
  const Row rows[] = {
      {"line, end X NaN", Record(1, kNaN, 0, 0), RecordRead::kStop},
      {"rapid, end Z infinite", Record(0, 0, 0, kInf), RecordRead::kStop},
      {"line, end Y minus infinity", Record(1, 0, -kInf, 0), RecordRead::kStop},
      {"arc, centre X NaN", Record(2, 0, 0, 0, kNaN, 0, 0), RecordRead::kStop},
      {"arc, centre Z infinite", Record(3, 0, 0, 0, 0, 0, kInf), RecordRead::kStop},
      {"type 16, centre Y NaN", Record(16, 0, 0, 0, 0, kNaN, 0), RecordRead::kStop},
      {"line, unread second point NaN", Record(1, 0.1, 0.2, 0.3, kNaN, kNaN, kNaN), RecordRead::kRecord},
      {"type 48 NaN: copied, skipped by the passes", Record(48, kNaN, 0, 0), RecordRead::kRecord},
      {"type 255 infinite: copied, skipped by the passes", Record(255, 0, kInf, 0), RecordRead::kRecord},
      {"unknown type NaN: nothing read", Record(7, kNaN, kNaN, kNaN), RecordRead::kRecord},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Reset();
    // The bad record stands between two good ones. The first gives a point that must survive a
    // stop and makes the bad one number 2, counted from 1; the third shows that reading goes on
    // after a harmless record.
    LoadToolpath({Record(1, 0.1, 0.2, 0.3), row.record, Record(1, 0.4, 0.5, 0.6)});
    ASSERT_EQ(Read(), RecordRead::kRecord);
    EXPECT_EQ(Read(), row.result);
    if (row.result == RecordRead::kStop) {
      EXPECT_EQ(host.messages,
                std::vector<std::string>{"Toolpath POCKET: path record 2 has a coordinate that "
                                         "is not a finite number; export stopped"});
      ExpectPoint(ctx.walk.recordPoint, {0.1, 0.2, 0.3}, 0.0);
    } else {
      EXPECT_TRUE(host.messages.empty());
      ASSERT_EQ(Read(), RecordRead::kRecord);
      ExpectPoint(ctx.walk.recordPoint, {0.4, 0.5, 0.6}, 0.0);
    }
  }
}

// The check has to come before the angle is updated: a NaN added to the running sum would stay in
// it for every feed that follows.
TEST_F(PathReadingTest, NonFiniteFeedLeavesTheContinuousAngle) {
  LoadToolpath({RecordAtAngle(0, 1.0), Record(1, 0.02, kNaN, 0.05)});
  SetDirectMapping();
  ASSERT_EQ(Read(), RecordRead::kRecord);
  EXPECT_EQ(Read(), RecordRead::kStop);
  EXPECT_NEAR(ctx.walk.cylAngleAccum, 1.0, 1e-12);
  EXPECT_NEAR(ctx.walk.cylAnglePrev, 1.0, 1e-12);
}

TEST_F(PathReadingTest, NonFiniteRecordIsNumberedWithinItsToolpath) {
  LoadToolpaths({{Record(1, 0, 0, 0), Record(1, 0, 0, 0), Record(1, 0, 0, 0)},
                 {Record(0, 0, 0, 0), Record(1, 0, 0, 0), Record(1, 0, 0, 0),
                  Record(1, 0, kNaN, 0)}});
  // Reads the first toolpath to its end, so that a counter not started again would number the bad
  // record beyond 4.
  while (Read() == RecordRead::kRecord) {
  }
  OpenToolpath(1);
  EXPECT_EQ(Read(), RecordRead::kRecord);
  EXPECT_EQ(Read(), RecordRead::kRecord);
  EXPECT_EQ(Read(), RecordRead::kRecord);
  EXPECT_EQ(Read(), RecordRead::kStop);
  EXPECT_EQ(host.messages,
            std::vector<std::string>{"Toolpath POCKET2: path record 4 has a coordinate that is "
                                     "not a finite number; export stopped"});
}

TEST_F(PathReadingTest, ExportStopsAtANonFiniteRecordWithoutWritingIt) {
  MemToolpath toolpath;
  toolpath.name = "POCKET";
  toolpath.records = {Record(0, 0, 0, 0), Record(1, 0.005, 0.005, -0.001),
                      Record(1, kNaN, 0.005, -0.001), Record(1, 0.01, 0.01, -0.001)};
  // The extent is given by hand, so it doesn't depend on the NaN among the records.
  toolpath.extentFromRecords = false;
  const double extent[6] = {0, 0, -0.001, 0.01, 0.01, 0};
  std::memcpy(toolpath.extent, extent, sizeof extent);
  MemLayer layer;
  layer.toolpaths = {toolpath};
  host.job.layers = {layer};
  host.tools["TOOL"] = reference_host::MakeTool();
  // Machine records in their text form, so that the written moves can be read here.
  const testing::ProfileFile profile = testing::ProfileFile::Section("VarAv09=1\n", "Machine");

  // The whole export runs here: the stop at the record has to come out as the return value 0, with
  // one message, and the output file stays with what was written before.
  EXPECT_EQ(UsiExporte(profile.c_str(), "Machine", reference_host::JobHandle()), 0);
  EXPECT_EQ(host.messages, std::vector<std::string>{"Toolpath POCKET: path record 3 has a "
                                                    "coordinate that is not a finite number; "
                                                    "export stopped"});
  ASSERT_EQ(host.files.size(), 1u);
  const std::string& written = host.files[0].bytes;
  // The move before the bad record is the last thing written.
  EXPECT_THAT(written, ::testing::EndsWith("\n20 5.000000 5.000000 -1.000000\r\n"));
  // In the text form a NaN that got through would appear as a word, so this search covers the
  // whole file and not just its last line.
  EXPECT_EQ(written.find("nan"), std::string::npos) << written;
}

}  // namespace
}  // namespace usipost
