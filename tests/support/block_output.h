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

#include "context/export_context.h"
#include "memhost/memory_host.h"

namespace usipost::test_support {

struct BlockOutput {
  memhost::MemoryHost host;
  std::unique_ptr<ExportContext> ctx = std::make_unique<ExportContext>();

  BlockOutput() {
    memhost::InstallHost(host);
    ExportContext& c = *ctx;
    c.job = memhost::JobHandle();
    c.fileOut = TenoGetNewFileOut(c.job);
    c.fileOpen = TenoOpenFileOut(c.fileOut) == 1 ? 1 : 0;
    c.Nincr = 1;
    c.Nrep = 1;
    c.blockNumber = 1;
    c.programNumber = 1;
    SetText(c.NszEnd, "\n");
    SetText(c.Nfreeszf, "%d");
    SetText(c.NfreeIncrszf, "%d");
    SetText(c.N1freeszf, "%d");
    SetText(c.N1freeIncrszf, "%d");
    SetText(c.Neszf, "%d");
    for (VarSlot& slot : c.varSlots) {
      slot.multiplier = 1.0;
      SetText(slot.format, "%.0f");
    }
  }

  ~BlockOutput() {
    if (ctx->fileOpen) TenoCloseFileOut(ctx->fileOut);
    memhost::CheckNothingLeftOpen();
    EXPECT_THAT(host.violations, ::testing::IsEmpty());
    memhost::UninstallHost();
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
