// The progress line of a view reading a long program: how much of the file is read, on stderr
// when it is a terminal, redrawn at most ten times a second and cleared at the end.
#pragma once

#include <chrono>

namespace usipost::cli {

struct ScanProgress {
  bool enabled = false;      // stderr is a terminal
  const char* command = "";  // shown in front: "plot"
  const char* stage = "";    // what is being done: "reading", "drawing"
  long long calls = 0;       // ShowScanProgress calls, to look at the clock rarely
  std::chrono::steady_clock::time_point lastDrawn{};
  bool visible = false;      // a line stands on the terminal
};

ScanProgress StartScanProgress(const char* command);

// `done` of `total` bytes of the program are read.
void ShowScanProgress(ScanProgress& progress, long long done, long long total);

// Clears the line.
void EndScanProgress(ScanProgress& progress);

}  // namespace usipost::cli
