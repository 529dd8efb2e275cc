// Test support for the output side: a context on the installed in-memory host's job that writes
// blocks ended by "\n", numbered from 1, program 1; the output file is closed after each test.
#pragma once

#include <cstdio>
#include <memory>

#include "module/context/export_context.h"
#include "reference_host/memory_host.h"
#include "module/output/output_file.h"
#include "support/host_fixture.h"

namespace usipost::testing {

class OutputFileTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ctx->walk.job = reference_host::JobHandle();
    std::snprintf(ctx->settings.NszEnd, sizeof ctx->settings.NszEnd, "\n");
    ctx->settings.Nmin = ctx->counters.blockNumber = 1;
    ctx->settings.Nincr = 1;
    ctx->settings.Pmin = ctx->counters.programNumber = 1;
    ctx->settings.Pincr = 1;
  }
  void TearDown() override {
    CloseOutputFile(*ctx);
    HostTest::TearDown();
  }
  std::unique_ptr<ExportContext> ctx = std::make_unique<ExportContext>();
};

}  // namespace usipost::testing
