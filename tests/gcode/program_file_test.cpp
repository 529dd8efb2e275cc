// Reading a program from its file: lines that straddle the read chunks, a last line without a
// line end, a line too long to read, a file that cannot be opened; the result is the same as
// importing the same text from memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support/gcode_import_run.h"
#include "support/gcode_program_generator.h"

namespace usipost {
namespace {

using test_support::AllRecords;

// Keeps a program in a file of its own for the length of one test. The destructor removes the
// file, so the object must still be alive when ImportFile opens the path.
struct ProgramFile {
  // mkstemp needs the name to end in six X and writes the characters it chose over them, so path
  // names the real file only once the constructor has run.
  std::string path = ::testing::TempDir() + "usipost_program_XXXXXX";
  explicit ProgramFile(const std::string& text) {
    const int fd = mkstemp(path.data());
    if (fd < 0) return;
    const ssize_t written = write(fd, text.data(), text.size());
    (void)written;
    close(fd);
  }
  ~ProgramFile() { unlink(path.c_str()); }
};

// The sink carries the address of run along with the three collecting functions, so the records
// gather in the same run that receives the counts and the error. No options are set, just as the
// import from memory is called without them in the comparison below.
test_support::ImportRun ImportFile(const std::string& path) {
  test_support::ImportRun run;
  const gcode::RecordSink sink = {&run, test_support::CollectToolpath, test_support::CollectRecord,
                                  test_support::EndCollectedToolpath};
  run.ok = gcode::ImportProgramFile(path.c_str(), {}, sink, &run.counts, &run.error);
  return run;
}

TEST(ProgramFile, ReadsAcrossChunksLikeTheSameTextInMemory) {
  std::string program = test_support::GenerateProgram(1200);
  // With more than two chunks of text the reader has to cross at least two chunk borders; a
  // shorter program could pass without testing that.
  ASSERT_GT(program.size(), 2 * gcode::kReadChunkSize);
  program.pop_back();  // the closing "%" has no line end
  const ProgramFile file(program);
  const test_support::ImportRun fromFile = ImportFile(file.path);
  const test_support::ImportRun fromText = test_support::Import(program);
  ASSERT_TRUE(fromFile.ok) << fromFile.error.line << ": " << fromFile.error.message;
  ASSERT_TRUE(fromText.ok) << fromText.error.line << ": " << fromText.error.message;
  EXPECT_EQ(fromFile.counts.lines, fromText.counts.lines);
  EXPECT_EQ(fromFile.counts.toolpaths, 1200);
  EXPECT_EQ(fromFile.counts.holes, 4800);
  ASSERT_EQ(fromFile.job.layers.size(), fromText.job.layers.size());
  const auto& a = fromFile.job.layers[0].toolpaths;
  const auto& b = fromText.job.layers[0].toolpaths;
  ASSERT_EQ(a.size(), b.size());
  for (size_t t = 0; t < a.size(); ++t) {
    EXPECT_EQ(a[t].name, b[t].name);
    ASSERT_EQ(a[t].records.size(), b[t].records.size()) << a[t].name;
    for (size_t r = 0; r < a[t].records.size(); ++r) {
      const reference_host::MemRecord &x = a[t].records[r], &y = b[t].records[r];
      // memcmp asks for identical bits, with no tolerance, because both imports get the same text.
      // The assertion stops at the first difference, so one lost line does not report every record
      // after it.
      ASSERT_TRUE(x.type == y.type && std::memcmp(x.end, y.end, sizeof x.end) == 0 &&
                  std::memcmp(x.centre, y.centre, sizeof x.centre) == 0)
          << a[t].name << " record " << r << ": " << test_support::RecordText(x) << " / "
          << test_support::RecordText(y);
    }
  }
}

TEST(ProgramFile, ALastLineWithoutLineEndIsRead) {
  const ProgramFile file("G0 X0 Y0 Z0\nG1 X5");
  const test_support::ImportRun run = ImportFile(file.path);
  ASSERT_TRUE(run.ok) << run.error.message;
  EXPECT_THAT(AllRecords(run.job), ::testing::ElementsAre("rapid 0 0 0", "line 5 0 0"));
}

TEST(ProgramFile, AByteOrderMarkBeforeThePlainFirstLineIsSkipped) {
  // A hex escape takes in every hex digit that follows it. G is not one, so the mark's last byte
  // ends before the program's first letter.
  const ProgramFile file("\xEF\xBB\xBFG0 X1 Y2 Z3\nG1 X5\n");
  const test_support::ImportRun run = ImportFile(file.path);
  ASSERT_TRUE(run.ok) << run.error.line << ": " << run.error.message;
  EXPECT_THAT(AllRecords(run.job), ::testing::ElementsAre("rapid 1 2 3", "line 5 2 3"));
}

TEST(ProgramFile, ALineLongerThanAChunkIsRefused) {
  const ProgramFile file("G0 X0 Y0 Z0\n(" + std::string(gcode::kReadChunkSize, 'x') + ")\n");
  const test_support::ImportRun run = ImportFile(file.path);
  ASSERT_FALSE(run.ok);
  EXPECT_EQ(run.error.line, 2);
  EXPECT_THAT(run.error.message, ::testing::HasSubstr("longer than"));
}

TEST(ProgramFile, AMissingFileSaysSo) {
  const test_support::ImportRun run = ImportFile("/nonexistent-usipost/part.nc");
  ASSERT_FALSE(run.ok);
  EXPECT_EQ(run.error.line, 0);
  EXPECT_THAT(run.error.message, ::testing::HasSubstr("cannot open /nonexistent-usipost/part.nc"));
}

TEST(ProgramFile, ContentTellsAProgramFromAJob) {
  // What decides is the first character after blanks, line ends and a byte order mark: a { there
  // means a job, while one later in the line, as after (part) G0 X0, does not.
  EXPECT_TRUE(gcode::LooksLikeProgram("%\nG0 X0\n"));
  EXPECT_TRUE(gcode::LooksLikeProgram("(part) G0 X0 {"));
  EXPECT_FALSE(gcode::LooksLikeProgram("  \r\n\t{\"layers\": []}"));
  EXPECT_FALSE(gcode::LooksLikeProgram("\xEF\xBB\xBF{}"));
}

}  // namespace
}  // namespace usipost
