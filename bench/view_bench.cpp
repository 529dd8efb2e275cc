// The views of a program of any size: reading it (the split and the moves), drawing the plot to
// SVG and writing the 3D view's page, per million records, with the heap they hold at the peak (flat in
// the program's size: the aim is under 100 MB and 2 s per million records at ten million).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "heap_counter.h"
#include "cli/views/plot_drawing.h"
#include "cli/views/program_plot.h"
#include "cli/programs/program_source.h"
#include "cli/views/view_page.h"
#include "support/machine_record_bytes.h"

namespace usipost::bench {
namespace {

// Toolpaths of three passes, each a zigzag of feeds and half-circle arcs over a field of 30 by
// 30 units, until the program holds `records` records.
std::string LargeProgram(long records) {
  const std::string path = "/tmp/usipost_view_bench_" + std::to_string(records) + ".nc";
  if (::access(path.c_str(), R_OK) == 0) return path;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::string buffer = "%\r\n";
  long written = 0;
  for (int toolpath = 0; written < records; ++toolpath) {
    const float ox = static_cast<float>(toolpath % 5) * 40, oy = static_cast<float>(toolpath / 5 % 4) * 37;
    buffer += testing::Record(0, 0, 0, 0) + testing::Record(3, 6, 5, 0) +
              testing::Record(4, static_cast<float>(3 + toolpath % 4), 0, 0);
    written += 3;
    for (int pass = 0; pass < 3 && written < records; ++pass) {
      const float z = -2.0f * static_cast<float>(pass + 1);
      buffer += testing::Record(10, ox, oy, 5) + testing::Record(20, ox, oy, z);
      written += 2;
      for (int i = 0; i < 20000 && written < records; ++i, written += 2) {
        const float y = oy + static_cast<float>(i % 300) * 0.1f;
        buffer += testing::Record(20, ox + 30, y, z) + testing::Record(i % 2 ? 40 : 30, ox, y + 0.05f, z);
        if (buffer.size() > (1 << 20)) {
          std::fwrite(buffer.data(), 1, buffer.size(), f);
          buffer.clear();
        }
      }
    }
    buffer += "M30\r\n";
  }
  std::fwrite(buffer.data(), 1, buffer.size(), f);
  std::fclose(f);
  return path;
}

// Runs `work` once per iteration and reports seconds per million records and the heap peak.
template <typename Work>
void MeasureViews(benchmark::State& state, Work work) {
  const long records = state.range(0);
  const std::string program = LargeProgram(records);
  HeapCounts heap{};
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    OpenHeapWindow();
    const bool ok = work(program);
    heap = CloseHeapWindow();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
      state.SkipWithError("the view failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * records);
  state.counters["s_per_million_records"] = seconds / state.iterations() / (records / 1e6);
  state.counters["peak_heap_MB"] = static_cast<double>(heap.peakBytes) / 1e6;
}

void BM_ViewsReadMoves(benchmark::State& state) {
  MeasureViews(state, [](const std::string& program) {
    cli::ProgramGeometry g;
    cli::ProgramSplit split;
    std::string error;
    long long moves = 0;
    const bool ok = cli::ScanMoves(cli::ProgramSource{}, program, g, split,
                                   [&](const cli::PlotMove&) { ++moves; }, nullptr, error);
    benchmark::DoNotOptimize(moves);
    return ok;
  });
}
BENCHMARK(BM_ViewsReadMoves)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

// Every drawn view reads the program twice: once for the extents and structure it draws by, then
// again in `draw`, given the source, the program and what the first reading found.
template <typename Draw>
void MeasureDrawnView(benchmark::State& state, Draw draw) {
  MeasureViews(state, [&](const std::string& program) {
    const cli::ProgramSource source;
    cli::ProgramGeometry g;
    cli::ProgramSplit split;
    std::string error;
    return cli::ScanMoves(source, program, g, split, nullptr, nullptr, error) &&
           draw(source, program, g, split, error);
  });
}

void BM_ViewsPlotSvg(benchmark::State& state) {
  MeasureDrawnView(state, [](const cli::ProgramSource& source, const std::string& program,
                             cli::ProgramGeometry& g, cli::ProgramSplit& split, std::string& error) {
    const cli::MoveSource moves = [&](const std::function<void(const cli::PlotMove&)>& draw,
                                      std::string& e) {
      cli::ProgramGeometry again;
      return cli::ScanMoves(source, program, again, split, draw, nullptr, e);
    };
    std::FILE* picture = std::fopen((program + ".svg").c_str(), "wb");
    if (picture == nullptr) return false;
    const bool drawn = cli::DrawProgram(g, cli::PlotOptions{}, moves, picture, program + ".svg", error);
    return std::fclose(picture) == 0 && drawn;
  });
}
BENCHMARK(BM_ViewsPlotSvg)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

// The whole page: both readings, the record table deflated as it is read, the overview.
void BM_ViewsPage3d(benchmark::State& state) {
  MeasureViews(state, [](const std::string& program) {
    std::string error;
    return cli::WriteProgramView(cli::ProgramSource{}, program, program + ".html", true, error);
  });
}
BENCHMARK(BM_ViewsPage3d)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace usipost::bench
