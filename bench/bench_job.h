// Benchmark support: the in-memory host holding the generated surfacing job between runs, and
// profile files written to a temporary folder.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "reference_host/memory_host.h"
#include "support/surfacing_job.h"

namespace usipost::bench {

using testing::kDepthPasses;
using testing::kSurfacingProfile;
using testing::kSurfacingSection;
using testing::SurfacingJob;

// The host holding the surfacing job of `records` records in rows of `rowRecords` (one arc per
// row, and one in `arcEvery` along the row), rebuilt only when the job changes (a
// ten-million-record job takes a while to build).
inline reference_host::MemoryHost& SurfacingHost(long records, int rowRecords = testing::kRowRecords,
                                          int arcEvery = 0) {
  static reference_host::MemoryHost host;
  static long built = -1;
  static int builtRows = 0;
  static int builtArcs = 0;
  if (built != records || builtRows != rowRecords || builtArcs != arcEvery) {
    host.job = reference_host::MemJob{};  // the old job's memory goes first
    host.job = SurfacingJob(records, testing::kSheetRows, rowRecords, arcEvery);
    host.tools["TOOL"] = reference_host::MakeTool();
    built = records;
    builtRows = rowRecords;
    builtArcs = arcEvery;
  }
  return host;
}

// A file in a temporary folder, removed with the folder at exit.
struct TempFile {
  std::string path;

  TempFile(std::string_view name, std::string_view text) {
    static const std::string folder = MakeFolder();
    path = folder + "/" + std::string(name);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  ~TempFile() { std::remove(path.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

 private:
  static std::string MakeFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/usipost_bench_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    static std::string removeAtExit;
    removeAtExit = pattern;
    // Files held by statics may still be there when this runs: the folder goes with them.
    std::atexit([] { std::filesystem::remove_all(removeAtExit); });
    return pattern;
  }
};

inline const TempFile& SurfacingProfile() {
  static const TempFile file("surfacing.ini", kSurfacingProfile);
  return file;
}

}  // namespace usipost::bench
