// A zeroed export context writing into one open output file of the in-memory host, with the
// block settings a profile without keys would give (no numbering, step 1, slots printing "%.0f"),
// for tests that expand templates and write machine records. The file is closed at the end and
// the host's calling contract checked.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "module/context/export_context.h"
#include "reference_host/memory_host.h"

namespace usipost::test_support {

struct BlockOutput {
  reference_host::MemoryHost host;
  std::unique_ptr<ExportContext> ctx = std::make_unique<ExportContext>();

  BlockOutput() {
    reference_host::InstallHost(host);
    ExportContext& c = *ctx;
    c.walk.job = reference_host::JobHandle();
    c.walk.fileOut = TenoGetNewFileOut(c.walk.job);
    c.walk.fileOpen = TenoOpenFileOut(c.walk.fileOut) == 1 ? 1 : 0;
    c.settings.Nincr = 1;
    c.settings.Nrep = 1;
    c.counters.blockNumber = 1;
    c.counters.programNumber = 1;
    SetText(c.settings.NszEnd, "\n");
    SetText(c.settings.Nfreeszf, "%d");
    SetText(c.settings.NfreeIncrszf, "%d");
    SetText(c.settings.N1freeszf, "%d");
    SetText(c.settings.N1freeIncrszf, "%d");
    SetText(c.settings.Neszf, "%d");
    for (VarSlot& slot : c.derived.varSlots) {
      slot.multiplier = 1.0;
      SetText(slot.format, "%.0f");
    }
  }

  ~BlockOutput() {
    if (ctx->walk.fileOpen) TenoCloseFileOut(ctx->walk.fileOut);
    reference_host::CheckNothingLeftOpen();
    EXPECT_THAT(host.violations, ::testing::IsEmpty());
    reference_host::UninstallHost();
  }

  template <int N>
  static void SetText(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text);
  }

  // Every TenoWriteFileOut call's bytes, in order.
  std::vector<std::string> Writes() const {
    return host.files.empty() ? std::vector<std::string>{} : host.files[0].writes;
  }
};

}  // namespace usipost::test_support
