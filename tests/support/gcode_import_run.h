// Runs the G-code import on a program held in a string and collects what it produced as a job of
// the in-memory host, with a readable form of the records ("line 10 0 -1", "cw 10 10 0 @ 10 5 0",
// millimetres) for tables of expected moves.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gcode/program_import.h"
#include "reference_host/memory_host.h"

namespace usipost::test_support {

struct ImportRun {
  reference_host::MemJob job;
  gcode::ImportCounts counts;
  gcode::ImportError error{};
  bool ok = false;
  int failAtRecord = 0;  // the sink refuses this record (1 = the first); 0 never
  int recordsSeen = 0;
};

inline int CollectToolpath(void* context, const gcode::ToolpathStart& start, std::string*) {
  auto* run = static_cast<ImportRun*>(context);
  while (static_cast<int>(run->job.layers.size()) <= start.layer) run->job.layers.emplace_back();
  reference_host::MemToolpath toolpath;
  toolpath.name = start.name;
  toolpath.toolName = start.toolName;
  run->job.layers[static_cast<size_t>(start.layer)].toolpaths.push_back(toolpath);
  return 1;
}

inline int CollectRecord(void* context, const reference_host::MemRecord& record, std::string* error) {
  auto* run = static_cast<ImportRun*>(context);
  if (++run->recordsSeen == run->failAtRecord) {
    *error = "no space left for the records";
    return 0;
  }
  for (auto layer = run->job.layers.rbegin(); layer != run->job.layers.rend(); ++layer) {
    if (!layer->toolpaths.empty()) {
      layer->toolpaths.back().records.push_back(record);
      break;
    }
  }
  return 1;
}

inline int EndCollectedToolpath(void*, std::string*) { return 1; }

inline ImportRun Import(const std::string& program, gcode::ImportOptions options = {},
                        int failAtRecord = 0) {
  ImportRun run;
  run.failAtRecord = failAtRecord;
  const gcode::RecordSink sink = {&run, CollectToolpath, CollectRecord, EndCollectedToolpath};
  run.ok = gcode::ImportProgramText(program, options, sink, &run.counts, &run.error);
  return run;
}

// A coordinate in millimetres, at most four decimals, no trailing zeros ("-1", "2.5").
inline std::string Millimetres(double metres) {
  char text[48];
  double mm = std::round(metres * 1000 * 10000) / 10000;
  if (mm == 0) mm = 0;  // no "-0"
  std::snprintf(text, sizeof text, "%.4f", mm);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

inline std::string RecordText(const reference_host::MemRecord& r) {
  static const char* kTypes[] = {"rapid", "line", "cw", "ccw"};
  std::string text = r.type < 4 ? kTypes[r.type] : "type " + std::to_string(r.type);
  for (double v : r.end) text += " " + Millimetres(v);
  if (r.type == 2 || r.type == 3) {
    text += " @";
    for (double v : r.centre) text += " " + Millimetres(v);
  }
  return text;
}

// Every record of the job in order, whatever its toolpath.
inline std::vector<std::string> AllRecords(const reference_host::MemJob& job) {
  std::vector<std::string> out;
  for (const reference_host::MemLayer& layer : job.layers) {
    for (const reference_host::MemToolpath& toolpath : layer.toolpaths) {
      for (const reference_host::MemRecord& r : toolpath.records) out.push_back(RecordText(r));
    }
  }
  return out;
}

}  // namespace usipost::test_support
