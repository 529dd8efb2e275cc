// Compares two lists of records in the text of gcode_import_run.h number by number, within a
// tolerance in millimetres, so that the import can be held against the reference's printout
// (four decimals in its units), and the two checks of a program held against the reference.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/gcode_import_run.h"
#include "support/reference_moves.h"

namespace usipost::test_support {

inline bool SameRecord(const std::string& a, const std::string& b, double toleranceMm) {
  std::stringstream sa(a), sb(b);
  std::string wa, wb;
  while (true) {
    const bool ga = static_cast<bool>(sa >> wa), gb = static_cast<bool>(sb >> wb);
    if (ga != gb) return false;
    if (!ga) return true;
    char* endA;
    char* endB;
    const double va = std::strtod(wa.c_str(), &endA), vb = std::strtod(wb.c_str(), &endB);
    const bool numberA = *endA == '\0' && endA != wa.c_str();
    const bool numberB = *endB == '\0' && endB != wb.c_str();
    if (numberA != numberB) return false;
    if (numberA ? std::fabs(va - vb) > toleranceMm : wa != wb) return false;
  }
}

inline std::string Joined(const std::vector<std::string>& records) {
  std::string text;
  for (const std::string& r : records) text += "  " + r + "\n";
  return text;
}

inline ::testing::AssertionResult SameRecords(const std::vector<std::string>& actual,
                                              const std::vector<std::string>& expected,
                                              double toleranceMm) {
  bool same = actual.size() == expected.size();
  for (size_t i = 0; same && i < actual.size(); ++i) {
    same = SameRecord(actual[i], expected[i], toleranceMm);
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "records:\n"
                                       << Joined(actual) << "expected:\n"
                                       << Joined(expected);
}

// A program, the records it imports to (pinned as the reference printed them) and the import's
// options; `toolTable` is the reference's tool table (inches) where the program needs one.
struct ReferenceCase {
  const char* name;
  const char* program;  // ends with M2, so that the reference reads it whole
  std::vector<std::string> records;
  gcode::ImportOptions options = {};
  const char* toolTable = "";
};

inline void PrintTo(const ReferenceCase& c, std::ostream* out) { *out << c.name; }

// The import gives the pinned records exactly (to the 0.0001 mm of the record text).
inline void ExpectPinnedRecords(const ReferenceCase& c) {
  const ImportRun run = Import(c.program, c.options);
  ASSERT_TRUE(run.ok) << "line " << run.error.line << ", column " << run.error.column << ": "
                      << run.error.message;
  EXPECT_TRUE(SameRecords(AllRecords(run.job), c.records, 0));
}

// Half the last decimal the reference prints in inches (0.00005 inch), in millimetres.
inline constexpr double kReferencePrintMm = 0.0013;

// The reference, where installed, gives them too (within its four printed decimals).
inline void ExpectReferenceRecords(const ReferenceCase& c) {
  if (!ReferenceInstalled()) GTEST_SKIP() << "rs274 is not installed";
  const ReferenceRun reference = RunReference(c.program, c.toolTable);
  ASSERT_TRUE(reference.ran) << reference.output;
  EXPECT_TRUE(SameRecords(reference.records, c.records, kReferencePrintMm)) << reference.output;
}

}  // namespace usipost::test_support
