// Reading job files into the host's job model: what each key becomes, the extent the host
// computes, and faults placed at their line and column.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "cli/jobs/job_file.h"
#include "reference_host/record_file.h"
#include "support/cli_run.h"

namespace usipost::testing {
namespace {

using ::testing::DoubleEq;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One job that touches each branch the first test checks: both arc directions, a shorthand line
// and rapid, two records given by a bare type number, a toolpath with its own extent and a layer
// with no toolpaths. The end points and centres are chosen so that each bound of the computed
// extent can be traced to one kind of record, so changing a number here shifts the expected values
// below.
constexpr const char* kJob = R"({
  "output_name": "BRACKET",
  "material": {"min": [0, 0, -0.01], "max": [0.2, 0.1, 0]},
  "colours": [{"number": 4, "name": "blue", "feed": 1.5, "second_feed": 0.5, "extra": 7, "dwell": 0.25}],
  "layers": [
    {"name": "only for people", "toolpaths": [
      {"name": "Slot", "input_file": "a.dxf", "tool": "EM6", "colour": 4, "records": [
        {"rapid": [0.01, 0, 0]},
        {"cw": [0.03, 0, -0.002], "centre": [0.02, 0, -0.002]},
        {"ccw": [0.05, 0, -0.002], "centre": [0.04, 0, -0.002]},
        {"type": 16, "end": [1, 2, 3], "centre": [4, 5, 6]},
        {"type": 255, "end": [0.05, 0, 0]},
        {"line": [0.05, 0, 0], "comment": "ignored"}
      ]},
      {"name": "Given", "tool": "EM6", "extent": {"min": [-1, -2, -3], "max": [1, 2, 3]}}
    ]},
    {"toolpaths": []}
  ]
})";

TEST(JobFile, EveryKeyReachesTheHostModel) {
  reference_host::MemJob job;
  std::string error;
  ASSERT_TRUE(cli::ReadJobText(kJob, "job.json", ".", &job, &error)) << error;
  EXPECT_EQ(job.outputName, "BRACKET");
  // The box is stored flat, the three minimum coordinates first and then the three maximum ones;
  // the extents below use the same order.
  EXPECT_THAT(job.material, ElementsAre(0, 0, -0.01, 0.2, 0.1, 0));
  // The size checks are ASSERTs because the lines after them index into these vectors.
  ASSERT_EQ(job.layers.size(), 2u);
  ASSERT_EQ(job.layers[0].toolpaths.size(), 2u);
  const reference_host::MemToolpath& slot = job.layers[0].toolpaths[0];
  EXPECT_EQ(slot.name, "Slot");
  EXPECT_EQ(slot.inputFileName, "a.dxf");
  EXPECT_EQ(slot.toolName, "EM6");
  EXPECT_EQ(slot.colour, 4);
  // The toolpath gives only the number 4; the name and the four values below come from the
  // matching entry in "colours".
  EXPECT_EQ(slot.colourName, "blue");
  EXPECT_THAT(slot.colourInfo, ElementsAre(1.5, 0.5, 7, 0.25));
  std::vector<int> types;
  for (const auto& r : slot.records) types.push_back(r.type);
  EXPECT_THAT(types, ElementsAre(0, 2, 3, 16, 255, 1));
  EXPECT_THAT(slot.records[3].centre, ElementsAre(4, 5, 6));
  // The clockwise arc bulges down to y -0.01 and the counter-clockwise one up to y 0.01; the
  // raw records count with their end points.
  EXPECT_FALSE(slot.extentFromRecords);
  // The y minimum of -0.01 is below every end point, so it can only come from following an arc:
  // centre y 0 less the radius 0.01. It is computed, hence the small tolerance. The maxima 1, 2, 3
  // are the end point of the type 16 record; had its centre counted too, they would be 4, 5, 6.
  EXPECT_THAT(slot.extent, ElementsAre(DoubleEq(0.01), DoubleNear(-0.01, 1e-15), DoubleEq(-0.002),
                                       DoubleEq(1), DoubleEq(2), DoubleEq(3)));
  // This toolpath has no records, so its box can only be the one written in the job.
  EXPECT_THAT(job.layers[0].toolpaths[1].extent, ElementsAre(-1, -2, -3, 1, 2, 3));
  // A toolpath without a "colour" key gets -1 rather than a valid-looking 0.
  EXPECT_EQ(job.layers[0].toolpaths[1].colour, -1);
}

TEST(JobFile, TheOutputNameDefaultsToTheFileName) {
  reference_host::MemJob job;
  std::string error;
  // Both the directory and the extension are dropped from the path. The job also shows that a box
  // with min equal to max and an empty layer list are accepted.
  ASSERT_TRUE(cli::ReadJobText(R"({"material": {"min": [0,0,0], "max": [0,0,0]}, "layers": []})",
                               "dir/part-7.json", ".", &job, &error))
      << error;
  EXPECT_EQ(job.outputName, "part-7");
}

struct BadJob {
  const char* text;
  const char* error;  // as reported, after "job.json:"
};

class BadJobFile : public ::testing::TestWithParam<BadJob> {};

TEST_P(BadJobFile, IsReportedAtItsPlace) {
  reference_host::MemJob job;
  std::string error;
  EXPECT_FALSE(cli::ReadJobText(GetParam().text, "job.json", ".", &job, &error));
  // The whole message is compared, so a change of wording or a column off by one fails the row.
  EXPECT_EQ(error, std::string("job.json:") + GetParam().error);
}

#define NAME_BYTES "a name cannot hold control characters, \"(\", \")\" or \";\""
// This text is 44 characters long and the expected columns rely on it: after an opening brace it
// fills columns 2 to 45, so a key following a comma and a space starts at column 48.
#define MATERIAL R"("material": {"min": [0,0,0], "max": [1,1,1]})"
// Wraps records in an otherwise sound job. The argument must be a string literal, since it is
// joined to its neighbours by literal concatenation. The text before it is 112 characters, so the
// first record's brace is at column 113 and the value of a four-letter key such as "line" starts
// at 122.
#define TOOLPATH(records)                                                                          \
  R"({)" MATERIAL R"(, "layers": [{"toolpaths": [{"name": "a", "tool": "T", "records": [)" records \
  R"(]}]}]})"

// Columns count characters, not bytes: in the row with the two-byte é, the raw newline is at
// column 14, where a byte count would give 15. An unclosed bracket is reported where it opens,
// innermost first. Rows without "material" that hold a bad name still expect the name fault, so
// that one must be reported ahead of the missing key.
INSTANTIATE_TEST_SUITE_P(
    Table, BadJobFile,
    ::testing::Values(
        BadJob{"", "1:1: the file is empty; a JSON object {...} was expected"},
        BadJob{"[1]", "1:1: a JSON object {...} was expected here"},
        BadJob{"{\"layers\": [\n  {\"toolpaths\": []}\n",
               "1:12: this '[' is never closed (the file ends first)"},
        BadJob{"{\"a\": [1}", "1:9: '}' closes the '[' at line 1, column 7"},
        BadJob{"{\"a\": 1} {", "1:10: unexpected text after the end of the object"},
        BadJob{"{\"a\": \"\xC3\"}", "1:8: this byte is not UTF-8 text"},
        BadJob{"{\n  \"na\xC3\xA9me\": \"x\n\"}",
               "2:14: control character in a text; write it as an escape such as \\n"},
        BadJob{"{\"layers\": []}", "1:1: the job needs the key \"material\""},
        BadJob{"{" MATERIAL ", \"layer\": []}",
               "1:48: unknown key \"layer\" in the job; did you mean \"layers\"?"},
        BadJob{"{" MATERIAL ", " MATERIAL "}", "1:48: key \"material\" given twice in the job"},
        BadJob{"{\"material\": {\"min\": [0,0], \"max\": [1,1,1]}}",
               "1:22: a point has three numbers [x, y, z]"},
        BadJob{"{\"material\": {\"min\": [2,0,0], \"max\": [1,1,1]}}",
               "1:14: the material box: min lies above max"},
        BadJob{TOOLPATH(R"({"line": [1, 2, "3"]})"), "1:129: expected a number, found \"3\""},
        BadJob{TOOLPATH(R"({"line": [1, 2, 3] "rapid": [1, 2, 3]})"),
               "1:132: the JSON is broken here: a comma, colon, key or value is missing or one too "
               "many"},
        BadJob{TOOLPATH(R"({"line": [1, 2, 3], "rapid": [1, 2, 3]})"),
               "1:113: a path record has exactly one of \"rapid\", \"line\", \"cw\", \"ccw\" or "
               "\"type\""},
        BadJob{TOOLPATH(R"({"cw": [1, 2, 3]})"), "1:113: an arc needs its \"centre\""},
        BadJob{TOOLPATH(R"({"line": [1, 2, 3], "centre": [1, 2, 3]})"),
               "1:113: only arcs and records given by \"type\" have a \"centre\""},
        BadJob{TOOLPATH(R"({"type": 256, "end": [1, 2, 3]})"),
               "1:122: 256 is out of range: 0 to 255"},
        BadJob{TOOLPATH(R"({"type": 16})"), "1:113: a record given by \"type\" needs \"end\""},
        BadJob{"{" MATERIAL
               R"(, "layers": [{"toolpaths": [{"name": "a", "tool": "T", "colour": 2}]}]})",
               "1:111: colour 2 is not in the job's \"colours\""},
        BadJob{
            "{" MATERIAL
            R"(, "layers": [{"toolpaths": [{"name": "a", "tool": "T", "records_file": "none.rec"}]}]})",
            "1:117: cannot open record file ./none.rec: No such file or directory"},
        // Names may not hold what would end a block or open or close a comment when printed;
        // the place is the byte's own while no escape comes before it.
        BadJob{R"({"output_name": "ab;c"})",
               "1:20: the output name holds the byte 0x3B: " NAME_BYTES},
        BadJob{R"({"output_name": "\u0041(c"})",
               "1:17: the output name holds the byte 0x28: " NAME_BYTES},
        BadJob{R"j({"layers": [{"toolpaths": [{"name": "Pocket)\r\nG0 Z-50\r\nM3", "tool": "T"}]}]})j",
               "1:44: the toolpath name holds the byte 0x29: " NAME_BYTES},
        BadJob{R"({"layers": [{"toolpaths": [{"name": "a\rb", "tool": "T"}]}]})",
               "1:39: the toolpath name holds the byte 0x0D: " NAME_BYTES},
        BadJob{R"({"layers": [{"toolpaths": [{"name": "a", "tool": "T\u007f"}]}]})",
               "1:52: the tool name holds the byte 0x7F: " NAME_BYTES},
        BadJob{R"j({"layers": [{"toolpaths": [{"name": "a", "input_file": "x)"}]}]})j",
               "1:58: the input file name holds the byte 0x29: " NAME_BYTES},
        BadJob{R"({"colours": [{"number": 1, "name": "blue\tgreen"}]})",
               "1:41: the colour name holds the byte 0x09: " NAME_BYTES}));

TEST(JobFile, AToolNameLongerThanTheModuleReadsIsRefused) {
  // The module reads 127 bytes of a tool name: a longer one would find the tool of its prefix.
  reference_host::MemJob job;
  std::string error;
  // 128 bytes is the shortest name that must be refused, one past the limit.
  std::string text = "{" MATERIAL R"(, "layers": [{"toolpaths": [{"name": "a", "tool": ")" +
                     std::string(128, 'T') + R"("}]}]})";
  EXPECT_FALSE(cli::ReadJobText(text, "job.json", ".", &job, &error));
  // Column 96 is the opening quote of the tool name, so the fault is placed at the start of the
  // value and not at the byte that goes over.
  EXPECT_EQ(error, "job.json:1:96: a tool name has at most 127 bytes");
}

// Read for its extent, or only measured when the job gives the extent: refused alike.
TEST(JobFile, ARecordFileCutShortIsRefused) {
  TempDir dir;
  // 108 bytes: two whole 49-byte records and 10 bytes of a third, which is why the message names
  // record 3.
  WriteText(dir / "cut.rec", std::string(49 * 2 + 10, '\0'));
  for (const char* extent : {"", R"("extent": {"min": [0, 0, 0], "max": [1, 1, 1]}, )"}) {
    reference_host::MemJob job;
    std::string error;
    // The directory argument is what the relative "cut.rec" is resolved against; the job name
    // serves only for the message.
    EXPECT_FALSE(cli::ReadJobText("{" MATERIAL R"(, "layers": [{"toolpaths": [{)" +
                                      std::string(extent) +
                                      R"("name": "a", "tool": "T", "records_file": "cut.rec"}]}]})",
                                  "job.json", dir.path, &job, &error));
    // Only the tail is matched, because the extent text comes before the "records_file" key and
    // moves the reported column between the two passes.
    EXPECT_THAT(error, HasSubstr(": record file " + dir.path +
                                 "/cut.rec: record 3 is cut short (the size is not a whole "
                                 "number of 49-byte records)"));
  }
}

TEST(JobFile, AWholeRecordFileWithItsExtentGivenKeepsThatExtent) {
  TempDir dir;
  std::string error;
  // The record ends at 5, 6, 7, outside the extent given below, so an extent measured from the
  // file could not pass for the given one.
  ASSERT_TRUE(reference_host::WriteRecordFile(dir / "p.rec", {reference_host::MemRecord{1, {5, 6, 7}, {0, 0, 0}}}, &error)) << error;
  reference_host::MemJob job;
  ASSERT_TRUE(cli::ReadJobText(
      "{" MATERIAL
      R"(, "layers": [{"toolpaths": [{"extent": {"min": [0, 0, 0], "max": [1, 2, 3]}, )"
      R"("name": "a", "tool": "T", "records_file": "p.rec"}]}]})",
      "job.json", dir.path, &job, &error))
      << error;
  const reference_host::MemToolpath& t = job.layers[0].toolpaths[0];
  EXPECT_FALSE(t.extentFromRecords);
  // Had the record been counted, the maxima would be 5, 6, 7 instead of 1, 2, 3.
  EXPECT_THAT(t.extent, ElementsAre(0, 0, 0, 1, 2, 3));
}

}  // namespace
}  // namespace usipost::testing
