// A context with an open output file on the in-memory host, for expanding templates and reading
// back the blocks they wrote. Blocks end with an empty NszEnd so that each expansion's bytes are
// exactly the text of its block.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "module/blocks/block_cursor.h"
#include "module/blocks/template_interpreter.h"
#include "reference_host/memory_host.h"
#include "module/profile/context_setup.h"

namespace usipost::test_support {

inline void SetWordFormat(WordFormat& f, const char* sz0, const char* sz1, const char* szf,
                          int avp = 0, int av0 = 0, const char* sze = "") {
  std::snprintf(f.sz0, sizeof f.sz0, "%s", sz0);
  std::snprintf(f.sz1, sizeof f.sz1, "%s", sz1);
  std::snprintf(f.szf, sizeof f.szf, "%s", szf);
  std::snprintf(f.sze, sizeof f.sze, "%s", sze);
  f.avp = avp;
  f.av0 = av0;
}

// What one code handler did on its own cursor.
struct CodeResult {
  std::string text;  // characters appended to the block
  int consumed;      // template characters consumed
  int afterFirst;    // the flag after the code
};

struct TemplateRun {
  reference_host::MemoryHost host;
  std::unique_ptr<ExportContext> ctx = std::make_unique<ExportContext>();
  bool checkHostContract = true;  // off for a test that hands the host a null handle on purpose

  explicit TemplateRun(const reference_host::MemToolpath& toolpath = {}) {
    reference_host::MemLayer layer;
    layer.toolpaths.push_back(toolpath);
    host.job.layers.push_back(layer);
    reference_host::InstallHost(host);
    SetContextDefaults(*ctx);
    ctx->walk.job = reference_host::JobHandle();
    ctx->settings.NwithBl = 0;
    ctx->settings.NszEnd[0] = '\0';
  }

  // Closes what is open and checks that the host saw no breach of its calling contract.
  ~TemplateRun() {
    if (ctx->walk.fileOpen) CloseOutputFile();
    if (ctx->walk.pcrOpen) TenoClosePcr(ctx->walk.pcr);
    reference_host::CheckNothingLeftOpen();
    if (checkHostContract) {
      EXPECT_THAT(host.violations, ::testing::IsEmpty());
    }
    reference_host::UninstallHost();
  }

  // Opens the toolpath, as the export does before its header blocks.
  void OpenToolpath() {
    ctx->walk.pcr = reference_host::ToolpathHandle(0, 0);
    ctx->walk.pcrOpen = TenoOpenPcr(ctx->walk.pcr);
  }

  void OpenOutputFile() {
    ctx->walk.fileOut = TenoGetNewFileOut(ctx->walk.job);
    ctx->walk.fileOpen = TenoOpenFileOut(ctx->walk.fileOut) == 1 ? 1 : 0;
  }

  void CloseOutputFile() {
    if (ctx->walk.fileOpen) TenoCloseFileOut(ctx->walk.fileOut);
    ctx->walk.fileOpen = 0;
  }

  // The bytes that expanding `text` wrote to the current output file.
  std::string Expand(const char* text) {
    const std::size_t before = Written().size();
    if (ExpandTemplate(*ctx, text) != 1) return "<expansion failed>";
    return Written().substr(before);
  }

  // Runs one code handler on `text` (its letter first) in a fresh block, without writing it.
  CodeResult RunCode(CodeHandler handler, const char* text, int afterFirst = 0) {
    auto cur = std::make_unique<BlockCursor>();
    cur->text = text;
    cur->afterFirst = afterFirst;
    handler(*ctx, *cur);
    return {std::string(cur->block, cur->length), cur->pos, cur->afterFirst};
  }

  std::string Written() const {
    return host.files.empty() ? std::string() : host.files.back().bytes;
  }
};

}  // namespace usipost::test_support
