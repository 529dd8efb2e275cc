// The name, file and date codes: input and output file names whole and split (Windows names as
// the host gives them), host placeholders, the input file's time, the toolpath and job names,
// and today's date and time through a fixed clock.
#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "module/blocks/code_handlers.h"
#include "support/template_run.h"

namespace usipost {
namespace {

using test_support::SetWordFormat;
using test_support::TemplateRun;

// 5 March 2024 07:08:09 local time.
std::time_t FixedTime() {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 8;
  t.tm_sec = 9;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

reference_host::MemToolpath Toolpath(const std::string& inputFileName) {
  reference_host::MemToolpath toolpath;
  toolpath.name = "CONTOUR 1";
  toolpath.inputFileName = inputFileName;
  return toolpath;
}

struct NameRun : TemplateRun {
  explicit NameRun(const std::string& inputFileName, const std::string& outputName = "OUT.nc")
      : TemplateRun(Toolpath(inputFileName)) {
    host.outputNamePattern = outputName;
    ctx->clock = FixedTime;
    SetWordFormat(ctx->settings.Xyz[0], "X", " X", "%.3f");
    OpenToolpath();
    OpenOutputFile();
  }
};

TEST(NameCodes, InputFileNameWholeAndWithoutDirectory) {
  NameRun run("C:\\work\\part.dxf");
  EXPECT_EQ(run.Expand("p1"), "C:\\work\\part.dxf");
  EXPECT_EQ(run.Expand("ph"), "part.dxf");
  EXPECT_EQ(run.Expand("(ph)x"), "(part.dxf) X0");  // the name is an item of the block
}

TEST(NameCodes, HostPlaceholderNamesPrintUnchangedAndHaveNoTime) {
  NameRun run("<<NEW\\DRAWING.dxf>>", "<<OUT\\NAME.nc>>");
  EXPECT_EQ(run.Expand("p1"), "<<NEW\\DRAWING.dxf>>");
  EXPECT_EQ(run.Expand("ph"), "<<NEW\\DRAWING.dxf>>");
  EXPECT_EQ(run.Expand("p4"), "NO INPUT = NO TIME");
  EXPECT_EQ(run.Expand("pg;pi"), "<<OUT\\NAME.nc>>;<<OUT\\NAME.nc>>");
}

TEST(NameCodes, EmptyInputNameIsUnknownAndHasNoTime) {
  NameRun run("");
  EXPECT_EQ(run.Expand("p1"), "UNKNOWN INPUT");
  EXPECT_EQ(run.Expand("ph"), "UNKNOWN INPUT");
  EXPECT_EQ(run.Expand("p4"), "NO INPUT = NO TIME");
}

TEST(NameCodes, MissingInputFileHasNoFileInfoWithItsNameAsText) {
  NameRun windows("C:\\work\\part.dxf");
  EXPECT_EQ(windows.Expand("p4"), "NO FILE INFO FOR C:\\work\\part.dxf");
  NameRun gone("/nonexistent-usipost/part%s%n.dxf");
  EXPECT_EQ(gone.Expand("p4"), "NO FILE INFO FOR /nonexistent-usipost/part%s%n.dxf");
}

TEST(NameCodes, InputFileTimeIsItsModificationTimeInLocalTime) {
  std::string path = ::testing::TempDir() + "usipost_input_XXXXXX";
  const int fd = mkstemp(path.data());
  ASSERT_GE(fd, 0);
  close(fd);
  const utimbuf times{FixedTime(), FixedTime()};
  ASSERT_EQ(utime(path.c_str(), &times), 0);
  NameRun run(path);
  EXPECT_EQ(run.Expand("p4"), "05/03/2024 AT 07:08:09");
  unlink(path.c_str());
}

TEST(NameCodes, OutputFileNameInThreeForms) {
  NameRun run("C:\\work\\part.dxf", "D:\\nc\\job1.nc");
  EXPECT_EQ(run.Expand("pf"), "D:\\nc\\job1.nc");
  EXPECT_EQ(run.Expand("pg"), "job1.nc");
  EXPECT_EQ(run.Expand("pi"), "job1");
}

TEST(NameCodes, NoOutputWithoutAnOpenFile) {
  NameRun run("C:\\work\\part.dxf", "D:\\nc\\job1.nc");
  const char* codes[] = {"pf", "pg", "pi"};
  run.CloseOutputFile();  // the handle stays, the file is closed
  for (const char* code : codes) {
    EXPECT_EQ(run.RunCode(ProgramCode, code).text, "NO OUTPUT") << code;
  }
  run.ctx->walk.fileOut = nullptr;  // before the first file was obtained
  for (const char* code : codes) {
    EXPECT_EQ(run.RunCode(ProgramCode, code).text, "NO OUTPUT") << code;
  }
}

TEST(NameCodes, ToolpathAndJobNames) {
  NameRun run("C:\\work\\part.dxf");
  run.host.job.outputName = "D:\\jobs\\plate";
  EXPECT_EQ(run.Expand("pn;pu"), "CONTOUR 1;D:\\jobs\\plate");
  run.ctx->walk.job = nullptr;
  EXPECT_EQ(run.RunCode(ProgramCode, "pu").text, "NO_DOSSIER");
}

// Before the first toolpath the toolpath is null; a host that then writes nothing leaves the
// preset texts.
TEST(NameCodes, PresetTextsWhenTheHostWritesNothing) {
  NameRun run("C:\\work\\part.dxf");
  TenoClosePcr(run.ctx->walk.pcr);
  run.ctx->walk.pcrOpen = 0;
  run.ctx->walk.pcr = nullptr;
  EXPECT_EQ(run.Expand("p1;ph;pn"), "INPUT;INPUT;PCR NO DEFINED");
  EXPECT_EQ(run.Expand("p4"), "NO FILE INFO FOR INPUT");
}

TEST(NameCodes, DateAndTimeOfTheClock) {
  NameRun run("C:\\work\\part.dxf");
  EXPECT_EQ(run.Expand("p2"), "05/03/2024");
  EXPECT_EQ(run.Expand("p3"), "07:08:09");
  EXPECT_EQ(run.Expand("\"DATE \"p2\" AT \"p3"), "DATE 05/03/2024 AT 07:08:09");
}

TEST(NameCodes, EachCodeConsumesTwoCharactersAndCountsAsAnItem) {
  NameRun run("C:\\work\\part.dxf");
  const char* codes[] = {"p1", "ph", "p4", "p2", "p3", "pf", "pg", "pi", "pn", "pu"};
  for (const char* code : codes) {
    const test_support::CodeResult r = run.RunCode(ProgramCode, code);
    EXPECT_EQ(r.consumed, 2) << code;
    EXPECT_EQ(r.afterFirst, 1) << code;
    EXPECT_FALSE(r.text.empty()) << code;
  }
}


// Names come from the CAM user: whatever they hold, a name printed by any code stays text in its
// block. Control bytes, "(", ")" and ";" print as "_", inside a comment and outside one; every
// other byte, Latin-1 letters included, prints as it is.
TEST(NameCodes, NamesCannotEndABlockOrOpenOrCloseAComment) {
  struct Row {
    const char* name;
    const char* printed;
  };
  const Row rows[] = {
      {"Pocket)\r\nG0 Z-50\r\nM3\r\n(x", "Pocket___G0 Z-50__M3___x"},
      {"Top\rSide\nEnd", "Top_Side_End"},
      {"Rough (2)", "Rough _2_"},
      {"Face;M30", "Face_M30"},
      {"\x01\t\x1f\x7f" "A", "____A"},
      {"Caf\xe9 \xd8rsted \xff", "Caf\xe9 \xd8rsted \xff"},
      {"Plain-name_1 #2 %+ \"q\" <b>", "Plain-name_1 #2 %+ \"q\" <b>"},
  };
  const char* codes[] = {"p1", "ph", "pf", "pg", "pi", "pn", "pu", "ts", "tp", "tr", "tc"};
  for (const Row& row : rows) {
    NameRun run(row.name, row.name);
    run.host.job.layers[0].toolpaths[0].name = row.name;
    run.host.job.outputName = row.name;
    run.ctx->tool.toolColour = -1;
    std::snprintf(run.ctx->tool.toolName, sizeof run.ctx->tool.toolName, "%s", row.name);
    std::snprintf(run.ctx->tool.toolRecord.supplier, sizeof run.ctx->tool.toolRecord.supplier, "%s", row.name);
    std::snprintf(run.ctx->tool.toolRecord.reference, sizeof run.ctx->tool.toolRecord.reference, "%s",
                  row.name);
    for (const char* code : codes) {
      EXPECT_EQ(run.Expand(code), row.printed) << code << " of " << row.name;
      EXPECT_EQ(run.Expand((std::string("(") + code + ")").c_str()),
                std::string("(") + row.printed + ")") << code << " of " << row.name;
    }
    EXPECT_EQ(run.Expand("(p4)"), std::string("(NO FILE INFO FOR ") + row.printed + ")");
    run.ctx->tool.toolColour = 3;
    std::snprintf(run.ctx->tool.toolColourName, sizeof run.ctx->tool.toolColourName, "%s", row.name);
    EXPECT_EQ(run.Expand("(tc)"), std::string("(") + row.printed + ")");
  }
}

}  // namespace
}  // namespace usipost
