// Test support: a fixture that installs a fresh in-memory host for each test and fails the test on
// any breach of the host's calling contract, small builders for jobs and path records, and the hex
// form in which tests compare bytes.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "reference_host/memory_host.h"

namespace usipost::testing {

using reference_host::MemJob;
using reference_host::MemLayer;
using reference_host::MemoryHost;
using reference_host::MemRecord;
using reference_host::MemToolpath;

// Installs `host` before the test; after it, checks that nothing was left open and that the
// module kept the calling contract.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override { reference_host::InstallHost(host); }
  void TearDown() override {
    reference_host::CheckNothingLeftOpen();
    EXPECT_THAT(host.violations, ::testing::IsEmpty());
    reference_host::UninstallHost();
  }

  MemoryHost host;
};

// Path records by type: 0 rapid, 1 line, 2 and 3 arcs (end point, then centre).
inline MemRecord Rapid(double x, double y, double z) { return MemRecord{0, {x, y, z}, {0, 0, 0}}; }
inline MemRecord Line(double x, double y, double z) { return MemRecord{1, {x, y, z}, {0, 0, 0}}; }
inline MemRecord Arc(unsigned char type, double x, double y, double z, double cx, double cy,
                     double cz) {
  return MemRecord{type, {x, y, z}, {cx, cy, cz}};
}

// A toolpath of the given records, its extent computed from them.
inline MemToolpath Toolpath(std::initializer_list<MemRecord> records, std::string name = "PCR",
                            std::string tool = "TOOL") {
  MemToolpath t;
  t.name = std::move(name);
  t.toolName = std::move(tool);
  t.records = records;
  return t;
}

// A layer of the given toolpaths.
inline MemLayer Layer(std::initializer_list<MemToolpath> toolpaths) {
  MemLayer l;
  l.toolpaths = toolpaths;
  return l;
}

// A job whose layers hold the given numbers of toolpaths (0 = an empty layer). Toolpath names are
// "L<layer>P<index>"; each is one line from (0, 0, 0) to (0.01, 0.01, -0.001) with tool "TOOL".
inline MemJob JobOfShape(std::initializer_list<int> toolpathsPerLayer) {
  MemJob job;
  int layer = 0;
  for (int n : toolpathsPerLayer) {
    MemLayer l;
    for (int i = 0; i < n; ++i) {
      l.toolpaths.push_back(Toolpath({Rapid(0, 0, 0), Line(0.01, 0.01, -0.001)},
                                     "L" + std::to_string(layer) + "P" + std::to_string(i)));
    }
    job.layers.push_back(l);
    ++layer;
  }
  return job;
}

// Bytes as upper-case hex pairs separated by blanks: "14 00 00 C0".
inline std::string Hex(const std::string& bytes) {
  std::string out;
  char pair[4];
  for (unsigned char c : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", c);
    if (!out.empty()) out += ' ';
    out += pair;
  }
  return out;
}

inline std::string Hex(const unsigned char* bytes, int n) {
  return Hex(std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n)));
}

}  // namespace usipost::testing
