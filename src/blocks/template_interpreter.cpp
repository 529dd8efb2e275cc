// Placeholder until the block language lands: writes the template text as one block.
#include "blocks/template_interpreter.h"
#include <cstdio>
#include <cstring>
#include "driver/output_files.h"
namespace usipost {
int ExpandTemplate(ExportContext& ctx, const char* text) {
  char block[kBlockBufferSize];
  int n = std::snprintf(block, sizeof block, "%s", text);
  if (n <= 0) return 1;
  std::snprintf(block + n, sizeof block - n, "%s", ctx.NszEnd);
  if (TenoWriteFileOut(ctx.fileOut, block, static_cast<int>(std::strlen(block))) == 0) return 0;
  CountWrite(ctx);
  return 1;
}
}  // namespace usipost
