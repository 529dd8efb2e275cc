// Conversion throughput: whole exports of the surfacing job through the in-memory host, against
// the limit of the host interface (per pass: read each record, quantize its axes, write one
// 13-byte record), and the export's time per record and heap use at three job sizes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>

#include "bench_job.h"
#include "module/driver/export_entry.h"
#include "heap_counter.h"

namespace usipost::bench {
namespace {

constexpr long kThroughputRecords = 1000000;
constexpr double kScale = 1000.0 * 1000.0;  // XyzVTM x XyzMTI of the surfacing machine
constexpr double kIncrementsPerUnit = 1000.0;  // XyzMTI

// One export; false (the benchmark then stops with an error) when it did not succeed cleanly.
bool ExportSurfacing(reference_host::MemoryHost& host) {
  const int status = UsiExporte(SurfacingProfile().path.c_str(), kSurfacingSection,
                                reference_host::JobHandle());
  return status == 1 && host.messages.empty() && host.violations.empty();
}

// The host counts the output bytes and keeps nothing, so that a comparison measures the module
// and the two host calls per record, not the test host's storing of what it is given.
void Reinstall(reference_host::MemoryHost& host) {
  reference_host::InstallHost(host);
  host.capture = reference_host::OutputCapture::kCountOnly;
}

// The least work under the host interface: every pass reads every record, quantizes its end
// point by the rounding rule and writes one record.
void LimitPass(Pcr* pcr, FileOut* out) {
  PathRecord record;
  unsigned char bytes[13];
  bytes[0] = 20;
  while (TenoGetNextData(pcr, &record) != 0) {
    for (int i = 0; i < 3; ++i) {
      double v;
      std::memcpy(&v, record.bytes + 1 + 8 * i, sizeof v);
      const float machine = static_cast<float>(std::floor(v * kScale + 0.5) / kIncrementsPerUnit);
      std::memcpy(bytes + 1 + 4 * i, &machine, sizeof machine);
    }
    TenoWriteFileOut(out, reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
}

void RunLimit() {
  Job* job = reference_host::JobHandle();
  Pcr* pcr = TenoGetPcr(TenoGetLayer(job, 0), 0);
  FileOut* out = TenoGetNewFileOut(job);
  TenoOpenPcr(pcr);
  TenoOpenFileOut(out);
  for (int pass = 0; pass < kDepthPasses; ++pass) {
    TenoRewindPcr(pcr);
    LimitPass(pcr, out);
  }
  TenoCloseFileOut(out);
  TenoClosePcr(pcr);
}

double SecondsOf(void (*run)()) {
  const auto start = std::chrono::steady_clock::now();
  run();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

// Arguments: records per row of the job, the last of them the arc to the next row, and one
// record in how many of a row is an arc along it (0: none). 200/0: 0.5% of the records arcs;
// 200/5: 20%, the rows as before; 5/0: 20% in rows of four lines, each line crossing a band edge.
int RowRecords(const benchmark::State& state) { return static_cast<int>(state.range(0)); }
int ArcEvery(const benchmark::State& state) { return static_cast<int>(state.range(1)); }

void JobShapes(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"row", "arc_every"})->Args({200, 0})->Args({200, 5})->Args({5, 0});
  bench->Unit(benchmark::kMillisecond);
}

void BM_ConversionLimit(benchmark::State& state) {
  reference_host::MemoryHost& host = SurfacingHost(kThroughputRecords, RowRecords(state), ArcEvery(state));
  for (auto _ : state) {
    state.PauseTiming();
    Reinstall(host);
    state.ResumeTiming();
    RunLimit();
  }
  state.SetItemsProcessed(state.iterations() * host.counts.getNextData);
  state.counters["output_bytes"] = static_cast<double>(host.files.at(0).byteCount);
}
BENCHMARK(BM_ConversionLimit)->Apply(JobShapes);

// The module's export of the same job. vs_limit is the module's rate over the limit's, with a
// limit run beside every export so that both see the same machine.
void BM_ConversionModule(benchmark::State& state) {
  reference_host::MemoryHost& host = SurfacingHost(kThroughputRecords, RowRecords(state), ArcEvery(state));
  static bool exported;
  double moduleSeconds = 0.0, limitSeconds = 0.0;
  long limitRecords = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Reinstall(host);
    limitSeconds += SecondsOf(RunLimit);
    limitRecords += host.counts.getNextData;
    Reinstall(host);
    state.ResumeTiming();
    moduleSeconds += SecondsOf([] { exported = ExportSurfacing(*reference_host::InstalledHost()); });
    if (!exported) {
      state.SkipWithError("the export failed");
      return;
    }
  }
  const long moduleRecords = state.iterations() * host.counts.getNextData;
  state.SetItemsProcessed(moduleRecords);
  state.counters["output_bytes"] = static_cast<double>(host.files.at(0).byteCount);
  state.counters["vs_limit"] = (moduleRecords / moduleSeconds) / (limitRecords / limitSeconds);
}
BENCHMARK(BM_ConversionModule)->Apply(JobShapes);

// The export at 100 thousand, 1 and 10 million records with the output thrown away by the host:
// the time per record read and the heap the export allocates (module and host calls alike).
void BM_ExportScaling(benchmark::State& state) {
  reference_host::MemoryHost& host = SurfacingHost(state.range(0));
  HeapCounts heap{};
  double seconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    Reinstall(host);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    OpenHeapWindow();
    const bool ok = ExportSurfacing(host);
    heap = CloseHeapWindow();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
      state.SkipWithError("the export failed");
      return;
    }
  }
  const long recordsRead = state.iterations() * host.counts.getNextData;
  state.SetItemsProcessed(recordsRead);
  state.counters["ns_per_record"] = seconds * 1e9 / static_cast<double>(recordsRead);
  state.counters["allocations"] = static_cast<double>(heap.allocations);
  state.counters["peak_heap_bytes"] = static_cast<double>(heap.peakBytes);
}
BENCHMARK(BM_ExportScaling)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace usipost::bench
