// The run of the G-code import's fuzz target, shared with the test that replays its seeds and
// saved findings: any bytes imported as a program, the first byte choosing the options (layers,
// arc tolerance). Besides a crash or a sanitizer report, a finding is a record the import must
// never write: a coordinate that is not a finite number (a guessed or broken point reaching the
// job), a type other than rapid, line and the two arcs, a toolpath without name or tool, or a
// name holding a byte that could end a block or a comment where it is printed.
// Output past kMaxGcodeRecords is cut off by the sink, as a full disk would.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "module/blocks/name_text.h"
#include "gcode/program_import.h"

namespace usipost::fuzzing {

inline constexpr long long kMaxGcodeRecords = 200000;

struct GcodeRun {
  long long records = 0;
  std::vector<std::string> findings;
};

inline int StartFuzzedToolpath(void* context, const gcode::ToolpathStart& start, std::string*) {
  auto* run = static_cast<GcodeRun*>(context);
  if (start.name == nullptr || start.toolName == nullptr || start.layer < 0) {
    run->findings.push_back("a toolpath without its name, tool or layer");
    return 1;
  }
  for (const char* names : {start.name, start.toolName}) {
    for (const char* c = names; *c != '\0'; ++c) {
      if (!IsNameByte(static_cast<unsigned char>(*c))) {
        run->findings.push_back("a name holding a byte a name cannot hold");
      }
    }
  }
  return 1;
}

inline int TakeFuzzedRecord(void* context, const reference_host::MemRecord& record, std::string* error) {
  auto* run = static_cast<GcodeRun*>(context);
  const bool arc = record.type == 2 || record.type == 3;
  if (record.type > 3) run->findings.push_back("a record of type " + std::to_string(record.type));
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(record.end[i]) || (arc && !std::isfinite(record.centre[i]))) {
      run->findings.push_back("a record of type " + std::to_string(record.type) +
                              " with a coordinate that is not finite");
      break;
    }
  }
  if (++run->records > kMaxGcodeRecords || !run->findings.empty()) {
    *error = "enough records";
    return 0;
  }
  return 1;
}

inline int EndFuzzedToolpath(void*, std::string*) { return 1; }

inline std::vector<std::string> RunGcodeInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return {};
  gcode::ImportOptions options;
  options.layerPerTool = (data[0] & 1) != 0;
  constexpr double kTolerancesMm[] = {0.01, 0.001, 0.1, 1.0};
  options.toleranceMm = kTolerancesMm[(data[0] >> 1) & 3];
  const std::string_view program(reinterpret_cast<const char*>(data + 1), size - 1);
  GcodeRun run;
  const gcode::RecordSink sink = {&run, StartFuzzedToolpath, TakeFuzzedRecord,
                                  EndFuzzedToolpath};
  gcode::ImportCounts counts;
  gcode::ImportError error{};
  gcode::ImportProgramText(program, options, sink, &counts, &error);
  return run.findings;
}

}  // namespace usipost::fuzzing
