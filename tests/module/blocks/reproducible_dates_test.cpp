// The fixed date of reproducible output: SOURCE_DATE_EPOCH replaces the clock of the date codes
// and clamps newer input file times; values that are not a whole number of seconds are ignored.
// Also the local date-time text that the export command turns into that variable.
#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "module/blocks/local_time.h"
#include "support/template_run.h"

namespace usipost {
namespace {

using test_support::TemplateRun;

std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// Sets SOURCE_DATE_EPOCH (or unsets it) for one test and puts back what was there.
struct SourceDateEpoch {
  std::optional<std::string> saved;
  explicit SourceDateEpoch(const char* value) {
    if (const char* old = std::getenv(kSourceDateEpochVariable)) saved = old;
    if (value) {
      setenv(kSourceDateEpochVariable, value, 1);
    } else {
      unsetenv(kSourceDateEpochVariable);
    }
  }
  ~SourceDateEpoch() {
    if (saved) {
      setenv(kSourceDateEpochVariable, saved->c_str(), 1);
    } else {
      unsetenv(kSourceDateEpochVariable);
    }
  }
};

// A fresh input file modified at `modified`, removed at the end of the test.
struct InputFile {
  std::string path = ::testing::TempDir() + "usipost_dated_XXXXXX";
  explicit InputFile(std::time_t modified) {
    const int fd = mkstemp(path.data());
    if (fd >= 0) close(fd);
    const utimbuf times{modified, modified};
    utime(path.c_str(), &times);
  }
  ~InputFile() { unlink(path.c_str()); }
};

// A template run whose toolpath comes from that file; the context keeps the clock that
// SetContextDefaults gave it.
struct DateRun : TemplateRun {
  explicit DateRun(const InputFile& input) : TemplateRun(Toolpath(input.path)) {
    OpenToolpath();
    OpenOutputFile();
  }
  static reference_host::MemToolpath Toolpath(const std::string& path) {
    reference_host::MemToolpath toolpath;
    toolpath.inputFileName = path;
    return toolpath;
  }
};

TEST(ReproducibleDates, DateCodesPrintTheFixedDateInLocalTime) {
  const std::time_t fixed = LocalTime(2024, 3, 5, 7, 8, 9);
  SourceDateEpoch epoch(std::to_string(fixed).c_str());
  const InputFile input(LocalTime(2025, 1, 2, 3, 4, 5));  // newer than the fixed date: clamped
  DateRun run(input);
  EXPECT_EQ(run.Expand("p2\" \"p3"), "05/03/2024 07:08:09");
  EXPECT_EQ(run.Expand("p4"), "05/03/2024 AT 07:08:09");
}

TEST(ReproducibleDates, AnOlderInputFileKeepsItsOwnTime) {
  SourceDateEpoch epoch(std::to_string(LocalTime(2024, 3, 5, 7, 8, 9)).c_str());
  const InputFile input(LocalTime(2020, 11, 30, 23, 59, 58));
  DateRun run(input);
  EXPECT_EQ(run.Expand("p4"), "30/11/2020 AT 23:59:58");
}

TEST(ReproducibleDates, InvalidValuesAreIgnored) {
  const char* invalid[] = {"", "abc", "-86400", "+86400", "1709622489.5", " 1709622489",
                           "1709622489 ", "0x10", "99999999999999999999", "9223372036854775807"};
  for (const char* value : invalid) {
    SourceDateEpoch epoch(value);
    std::time_t read;
    EXPECT_FALSE(ReadSourceDateEpoch(&read)) << '"' << value << '"';
    const std::time_t before = std::time(nullptr);
    const std::time_t now = ReadDefaultClock();
    EXPECT_GE(now, before) << value;
    EXPECT_LE(now, std::time(nullptr)) << value;
    EXPECT_EQ(ReproducibleFileTime(before + 3600), before + 3600) << value;
  }
}

TEST(ReproducibleDates, UnsetLeavesTheSystemClock) {
  SourceDateEpoch epoch(nullptr);
  ExportContext ctx{};
  SetContextDefaults(ctx);
  const std::time_t before = std::time(nullptr);
  EXPECT_GE(ReadClock(ctx), before);
  EXPECT_EQ(ReproducibleFileTime(before + 3600), before + 3600);
}

TEST(ReproducibleDates, EpochZeroIsAValidDate) {
  SourceDateEpoch epoch("0");
  std::time_t read = -1;
  EXPECT_TRUE(ReadSourceDateEpoch(&read));
  EXPECT_EQ(read, 0);
}

TEST(ReproducibleDates, LocalDateTimeText) {
  std::time_t t = 0;
  ASSERT_TRUE(ParseLocalDateTime("2024-03-05 07:08:09", &t));
  EXPECT_EQ(t, LocalTime(2024, 3, 5, 7, 8, 9));
  ASSERT_TRUE(ParseLocalDateTime("2024-02-29 23:59:59", &t));
  EXPECT_EQ(t, LocalTime(2024, 2, 29, 23, 59, 59));
  const char* refused[] = {"2024-03-05",          "2024-03-05T07:08:09", "2024-3-5 07:08:09",
                           "2024-03-05 07:08:09 ", " 2024-03-05 07:08:09", "2023-02-29 12:00:00",
                           "2024-13-01 00:00:00", "2024-03-05 24:00:00",  "2024-03-05 07:60:00",
                           "2024-03-05 07:08:6x", ""};
  for (const char* text : refused) EXPECT_FALSE(ParseLocalDateTime(text, &t)) << '"' << text << '"';
}

}  // namespace
}  // namespace usipost
