// The streamed reading of job files against the whole-file reading: the same job (records
// served byte for byte, extents, names) where the file is sound, the same message where it is
// not, and the inline records packed out of memory.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "cli/jobs/job_file.h"
#include "reference_host/record_file.h"
#include "support/cli_run.h"

namespace usipost::testing {
namespace {

using reference_host::MemJob;
using reference_host::MemToolpath;

// A toolpath's records as the host serves them: packed 49-byte records.
std::string ServedRecords(const MemToolpath& t) {
  std::string out;
  if (!t.recordsFile.empty() || t.recordSource) {
    reference_host::RecordFileReader reader;
    std::string error;
    EXPECT_TRUE(reference_host::OpenToolpathRecords(reader, t, &error)) << error;
    PathRecord r;
    while (reference_host::ReadRecordFile(reader, &r, &error) == 1) {
      out.append(reinterpret_cast<const char*>(r.bytes), reference_host::kRecordFileRecordSize);
    }
    return out;
  }
  for (const reference_host::MemRecord& m : t.records) {
    PathRecord r;
    reference_host::SerialisePathRecord(m, &r);
    out.append(reinterpret_cast<const char*>(r.bytes), reference_host::kRecordFileRecordSize);
  }
  return out;
}

void ExpectSameJob(const MemJob& a, const MemJob& b) {
  EXPECT_EQ(a.outputName, b.outputName);
  ASSERT_EQ(a.layers.size(), b.layers.size());
  for (std::size_t l = 0; l < a.layers.size(); ++l) {
    ASSERT_EQ(a.layers[l].toolpaths.size(), b.layers[l].toolpaths.size());
    for (std::size_t i = 0; i < a.layers[l].toolpaths.size(); ++i) {
      const MemToolpath& x = a.layers[l].toolpaths[i];
      const MemToolpath& y = b.layers[l].toolpaths[i];
      EXPECT_EQ(x.name, y.name);
      EXPECT_EQ(x.toolName, y.toolName);
      for (int k = 0; k < 6; ++k) EXPECT_EQ(x.extent[k], y.extent[k]) << x.name << " " << k;
      EXPECT_EQ(ServedRecords(x), ServedRecords(y)) << x.name;
    }
  }
}

// Inline records of every kind, `count` of them.
std::string Records(int count) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) {
    const double x = 0.001 * i, y = 0.0005 * (i % 7);
    char text[200];
    switch (i % 5) {
      case 0: std::snprintf(text, sizeof text, "{\"rapid\": [%g, %g, 0.01]}", x, y); break;
      case 1: std::snprintf(text, sizeof text, "{\"line\": [%g, %g, -0.002], \"comment\": \"x\"}", x, y); break;
      case 2: std::snprintf(text, sizeof text, "{\"cw\": [%g, %g, -0.002], \"centre\": [%g, 0, 0]}", x, y, x - 0.0005); break;
      case 3: std::snprintf(text, sizeof text, "{\"ccw\": [%g, %g, -0.003], \"centre\": [%g, 0, 0]}", x, y, x - 0.0005); break;
      default: std::snprintf(text, sizeof text, "{\"type\": 16, \"end\": [%g, 1, 2], \"centre\": [3, 4, 5]}", x); break;
    }
    out += (i > 0 ? ",\n  " : "") + std::string(text);
  }
  return out + "]";
}

std::string Job(const std::string& firstRecords) {
  return R"({"output_name": "STREAM", "material": {"min": [0, 0, -0.01], "max": [1, 1, 0]},
  "layers": [{"name": "a", "toolpaths": [
    {"name": "Big", "tool": "T1", "records": )" + firstRecords + R"(},
    {"name": "Small", "tool": "T2", "comment": {"records": [1, 2]}, "records": )" + Records(3) + R"(},
    {"records": [ ], "name": "Empty", "tool": "T1"},
    {"name": "File", "tool": "T1", "records_file": "path.rec"}]},
   {"toolpaths": [{"name": "Given", "tool": "T1", "extent": {"min": [0, 0, 0], "max": [1, 1, 1]}, "records": )" +
         Records(7) + "}]}]}";
}

struct Readings {
  int whole, streamed;
  MemJob wholeJob, streamedJob;
  std::string wholeError, streamedError;
};

Readings ReadBoth(const TempDir& dir, const std::string& text) {
  {
    std::ofstream(dir / "job.json") << text;
    std::string error;
    reference_host::MemRecord r;
    r.type = 1;
    r.end[0] = 0.5;
    EXPECT_TRUE(reference_host::WriteRecordFile(dir / "path.rec", {r, r}, &error)) << error;
  }
  Readings r;
  r.whole = cli::ReadJobFileWhole(dir / "job.json", &r.wholeJob, &r.wholeError);
  r.streamed = cli::ReadJobFileStreamed(dir / "job.json", &r.streamedJob, &r.streamedError);
  return r;
}

TEST(JobStream, ReadsTheSameJobOutOfMemory) {
  TempDir dir;
  // 30,000 records: groups of a megabyte, and more than a chunk packed, so part is spooled.
  for (int count : {0, 1, 30000}) {
    const Readings r = ReadBoth(dir, Job(Records(count)));
    ASSERT_EQ(r.whole, 1) << r.wholeError;
    ASSERT_EQ(r.streamed, 1) << r.streamedError;
    ExpectSameJob(r.wholeJob, r.streamedJob);
    const MemToolpath& big = r.streamedJob.layers[0].toolpaths[0];
    EXPECT_TRUE(big.records.empty());  // streamed, not read whole
    ASSERT_TRUE(big.recordSource);
    EXPECT_EQ(big.recordSource->held, count < 5000) << count;
    EXPECT_EQ(big.recordSource->size, 49LL * count);
  }
}

TEST(JobStream, FaultsAreToldAsTheWholeFileReadingTellsThem) {
  const std::string sound = Records(30000);
  const std::vector<std::string> faults = {
      Records(2).replace(1, 1, "{\"lime\": [0, 0, 0]}, {"),       // an unknown key
      "[{\"cw\": [0, 0, 0]}]",                                    // an arc without its centre
      "[{\"line\": [0, 0, 0]},]",                                 // a comma too many
      "[,{\"line\": [0, 0, 0]}]",                                 // and before the first
      "[{\"line\": [0, 0, 0]} {\"line\": [1, 0, 0]}]",            // one missing
      "[{\"line\": [0, 0, \"z\"]}]",                              // a text for a number
      "[{\"line\": [0, 0, 1e999]}]",                              // out of range
      "[{\"line\": [0, 0, 0], \"comment\": \"\x01\"}]",          // a control character
      "[{\"line\": [0, 0, 0], \"comment\": \"\xC3\x28\"}]",      // not UTF-8
      sound.substr(0, sound.size() - 1) + ",]",                   // at the end of a large one
      sound.substr(0, sound.size() / 2),                          // cut short
  };
  TempDir dir;
  for (const std::string& records : faults) {
    const Readings r = ReadBoth(dir, Job(records));
    EXPECT_EQ(r.whole, 0) << records.substr(0, 60);
    EXPECT_EQ(r.streamed, 0) << records.substr(0, 60);
    EXPECT_EQ(r.streamedError, r.wholeError);
    EXPECT_FALSE(r.wholeError.empty());
  }
  // Faults outside the records: a key given twice, text after the object.
  for (const std::string& text : {Job("[]").replace(1, 0, "\"output_name\": \"X\", "), Job("[]") + "x"}) {
    const Readings r = ReadBoth(dir, text);
    EXPECT_EQ(r.streamed, 0);
    EXPECT_EQ(r.streamedError, r.wholeError);
  }
}

}  // namespace
}  // namespace usipost::testing
