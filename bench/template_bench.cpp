// Template expansion: numbered blocks of a header line of twenty words, and machine records in
// their text form ("%d %f %f %f" with a block number, VarAv09 1), written to a host that counts
// the bytes and keeps none.
#include <benchmark/benchmark.h>

#include <memory>

#include "module/blocks/machine_record.h"
#include "module/blocks/template_interpreter.h"
#include "reference_host/memory_host.h"
#include "module/profile/context_setup.h"
#include "module/profile/profile_keys.h"

namespace usipost::bench {
namespace {

// A context of the default profile with numbered blocks, a tool and a position to print, and an
// open output file.
struct BlockBench {
  reference_host::MemoryHost host;
  std::unique_ptr<ExportContext> ctx = std::make_unique<ExportContext>();

  BlockBench() {
    reference_host::InstallHost(host);
    host.capture = reference_host::OutputCapture::kCountOnly;
    SetContextDefaults(*ctx);
    ctx->walk.job = reference_host::JobHandle();
    LoadProfile(*ctx, "/nonexistent/usipost.ini", "Machine");
    DeriveSettings(*ctx);
    ctx->settings.NwithBl = 1;
    ctx->tool.toolNumber = 12;
    ctx->tool.correctorNumber = 12;
    const double at[3] = {123.456, -78.9, -2.5};
    for (int i = 0; i < 3; ++i) {
      ctx->modal.machinePos[i] = at[i];
      ctx->modal.machineDelta[i] = 0.25;
      ctx->modal.centrePos[i] = at[i] / 2;
      ctx->modal.centreRel[i] = -at[i] / 2;
    }
    ctx->modal.arcAngle = 90;
    ctx->walk.fileOut = TenoGetNewFileOut(ctx->walk.job);
    ctx->walk.fileOpen = TenoOpenFileOut(ctx->walk.fileOut);
  }
  ~BlockBench() {
    TenoCloseFileOut(ctx->walk.fileOut);
    reference_host::UninstallHost();
  }
};

// Twenty words: G, X Y Z, feeds, spindle, tool, corrector, dwell, arc centres and their relative
// form, radius, angle, an M function, the program number and the Z levels.
constexpr const char* kHeaderLine = "gxyzff1stdhijki0j0ram3z1p";

void BM_HeaderLine(benchmark::State& state) {
  BlockBench bench;
  for (auto _ : state) {
    if (ExpandTemplate(*bench.ctx, kHeaderLine) == 0) {
      state.SkipWithError("the header line was not written");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes_per_block"] = static_cast<double>(bench.host.files.at(0).byteCount) /
                                      static_cast<double>(state.iterations());
}
BENCHMARK(BM_HeaderLine);

void BM_TextRecord(benchmark::State& state) {
  BlockBench bench;
  bench.ctx->settings.VarAv09 = 1;
  MachineRecord rec{20, {123.456, -78.9, -2.5}};
  for (auto _ : state) {
    rec.values[0] += 0.001;
    if (WriteMachineRecord(*bench.ctx, rec) == 0) {
      state.SkipWithError("the record was not written");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes_per_block"] = static_cast<double>(bench.host.files.at(0).byteCount) /
                                      static_cast<double>(state.iterations());
}
BENCHMARK(BM_TextRecord);

}  // namespace
}  // namespace usipost::bench
