// Drawing the progress line on stderr with a carriage return and an erase to the end of line.
#include "cli/reporting/progress.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "cli/reporting/host_messages.h"

namespace usipost::cli {
namespace {

// Not owned: the caller's ProgressLine must stay alive and in place until EndProgress drops this
// pointer.
ProgressLine* shown = nullptr;  // the line on the terminal, cleared before messages

// Runs before each message while a line is shown. Clearing the flag keeps a second message from
// erasing again; the next ShowProgress draws the line anew.
void ClearShownLine() {
  if (shown != nullptr && shown->visible) {
    std::fputs("\r\033[K", stderr);
    shown->visible = false;
  }
}

}  // namespace

void StartProgress(ProgressLine& line, const reference_host::MemJob& job, bool wanted) {
  line = ProgressLine{};
  // Keeps the address, not a copy: the job must outlive every ShowProgress call on this line.
  line.job = &job;
  line.enabled = wanted && ::isatty(STDERR_FILENO);
  if (line.enabled) {
    shown = &line;
    SetBeforeMessage(ClearShownLine);
  }
}

void ShowProgress(ProgressLine& line, int layer, int toolpath, long long records) {
  if (!line.enabled) return;
  auto now = std::chrono::steady_clock::now();
  bool moved = layer != line.layer || toolpath != line.toolpath;
  // A new layer or toolpath is drawn at once; a mere rise in the record count waits until 100 ms
  // have passed since the last drawing.
  if (!moved && now - line.lastDrawn < std::chrono::milliseconds(100)) return;
  line.lastDrawn = now;
  line.layer = layer;
  line.toolpath = toolpath;
  const auto& layers = line.job->layers;
  std::string name;
  std::size_t toolpaths = 0;
  // An index out of range leaves the name empty and the toolpath count 0 instead of reading past
  // the vectors.
  if (layer >= 0 && layer < static_cast<int>(layers.size())) {
    toolpaths = layers[layer].toolpaths.size();
    if (toolpath >= 0 && toolpath < static_cast<int>(toolpaths))
      name = layers[layer].toolpaths[toolpath].name;
  }
  // Indexes count from 0 and are shown from 1: layer 0 of 3 reads "layer 1/3". The name goes
  // through DisplayText, so a control character in it cannot disturb the terminal line.
  std::string text = "layer " + std::to_string(layer + 1) + "/" + std::to_string(layers.size()) +
                     ", toolpath " + std::to_string(toolpath + 1) + "/" +
                     std::to_string(toolpaths) + " " + DisplayText(name) + ", " +
                     std::to_string(records) + " records read";
  std::fprintf(stderr, "\r\033[Kusipost: %s", text.c_str());
  std::fflush(stderr);
  line.visible = true;
}

void EndProgress(ProgressLine& line) {
  // Ending a line that is not the registered one leaves the other line and its hook alone.
  if (shown == &line) {
    ClearShownLine();
    shown = nullptr;
    SetBeforeMessage(nullptr);
  }
  line.enabled = false;
}

}  // namespace usipost::cli
