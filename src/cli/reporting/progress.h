// The progress line of an export on a terminal: layer, toolpath and records read, redrawn at
// most ten times a second and cleared before any message; nothing when stderr is no terminal or
// the user asked for quiet.
#pragma once

#include <chrono>

#include "reference_host/memory_host.h"

namespace usipost::cli {

struct ProgressLine {
  bool enabled = false;
  const reference_host::MemJob* job = nullptr;
  std::chrono::steady_clock::time_point lastDrawn{};
  int layer = -1, toolpath = -1;  // shown last
  bool visible = false;           // a line stands on the terminal
};

// Starts the line for the job; enabled only when `wanted` and stderr is a terminal.
void StartProgress(ProgressLine& line, const reference_host::MemJob& job, bool wanted);

// The module is reading toolpath `toolpath` of layer `layer`, `records` read in the export.
void ShowProgress(ProgressLine& line, int layer, int toolpath, long long records);

// Clears the line for good.
void EndProgress(ProgressLine& line);

}  // namespace usipost::cli
