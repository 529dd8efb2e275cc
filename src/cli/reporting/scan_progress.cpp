// Drawing the view's progress line with a carriage return and an erase to the end of line.
#include "cli/reporting/scan_progress.h"

#include <unistd.h>

#include <cstdio>

namespace usipost::cli {
namespace {

// Reading the clock on every call would slow a tight scan loop, so calls are counted first.
constexpr long long kCallsBetweenClockReads = 4096;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

ScanProgress StartScanProgress(const char* command) {
  ScanProgress progress;
  progress.command = command;
  progress.enabled = ::isatty(STDERR_FILENO) != 0;
  // Counting from the start means a scan that ends within the redraw interval draws nothing.
  progress.lastDrawn = std::chrono::steady_clock::now();
  return progress;
}

void ShowScanProgress(ScanProgress& progress, long long done, long long total) {
  // The 4096th call is the first that can draw; the calls between return after one increment and a
  // test.
  if (!progress.enabled || ++progress.calls % kCallsBetweenClockReads != 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - progress.lastDrawn < kRedrawInterval) return;
  progress.lastDrawn = now;
  // An empty input counts as 100%, which avoids a division by zero. With done 1500000 and total
  // 6000000 the line shows "25% of 6.0 MB".
  const double percent = total > 0 ? 100.0 * static_cast<double>(done) / static_cast<double>(total) : 100.0;
  std::fprintf(stderr, "\r\033[Kusipost %s: %s%s%.0f%% of %.1f MB", progress.command, progress.stage,
               *progress.stage != '\0' ? ", " : "", percent, static_cast<double>(total) / 1e6);
  std::fflush(stderr);
  progress.visible = true;
}

void EndScanProgress(ScanProgress& progress) {
  // Writes nothing if no line was drawn, so a second call is harmless.
  if (progress.visible) std::fputs("\r\033[K", stderr);
  progress.visible = false;
}

}  // namespace usipost::cli
