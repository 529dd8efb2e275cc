// Compares two lists of records in the text of gcode_import_run.h number by number, within a
// tolerance in millimetres, so that the import can be held against the reference's printout
// (four decimals in its units).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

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
                                              double toleranceMm = 0.0011) {
  bool same = actual.size() == expected.size();
  for (size_t i = 0; same && i < actual.size(); ++i) {
    same = SameRecord(actual[i], expected[i], toleranceMm);
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "records:\n"
                                       << Joined(actual) << "expected:\n"
                                       << Joined(expected);
}

}  // namespace usipost::test_support
