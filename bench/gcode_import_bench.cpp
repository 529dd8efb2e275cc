// The G-code import's rates: a plain program (feed moves and arcs, no parameters) and a program
// of expressions and loops, both into a sink that drops the records, with the heap's peak for
// the loop's iteration count (memory must not grow with it).
#include <benchmark/benchmark.h>

#include <string>

#include "gcode/program_import.h"
#include "heap_counter.h"
#include "support/gcode_program_generator.h"

namespace {

using namespace usipost;

gcode::RecordSink DroppingSink() {
  return {nullptr, [](void*, const gcode::ToolpathStart&, std::string*) { return 1; },
          [](void*, const reference_host::MemRecord&, std::string*) { return 1; },
          [](void*, std::string*) { return 1; }};
}

void ImportOrFail(benchmark::State& state, const std::string& program) {
  gcode::ImportCounts counts;
  gcode::ImportError error{};
  if (!gcode::ImportProgramText(program, {}, DroppingSink(), &counts, &error)) {
    state.SkipWithError(error.message);
  }
}

void BM_PlainProgram(benchmark::State& state) {
  const std::string program = test_support::GenerateProgram(static_cast<int>(state.range(0)));
  long long lines = 0;
  for (auto _ : state) {
    ImportOrFail(state, program);
    lines += state.range(0) * 100;
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainProgram)->Arg(2000)->Unit(benchmark::kMillisecond);

// Five blocks each time round: the while, a feed move of expressions, an assignment, an if.
std::string LoopProgram(long long iterations) {
  return "G0 X0 Y0 Z1\nG1 Z0 F100\n#1=0\no1 while [#1 LT " + std::to_string(iterations) +
         "]\n  G1 X[#1 MOD 100] Y[#1 / 1000]\n  #1=[#1+1]\n  o2 if [#1 MOD 2 EQ 0]\n  o2 endif\n"
         "o1 endwhile\nM2\n";
}

void BM_ExpressionLoop(benchmark::State& state) {
  const std::string program = LoopProgram(state.range(0));
  long long blocks = 0;
  bench::HeapCounts heap{};
  for (auto _ : state) {
    bench::OpenHeapWindow();
    ImportOrFail(state, program);
    heap = bench::CloseHeapWindow();
    blocks += state.range(0) * 5;
  }
  state.counters["blocks/s"] = benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kIsRate);
  state.counters["heap_peak_bytes"] = static_cast<double>(heap.peakBytes);
}
BENCHMARK(BM_ExpressionLoop)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
