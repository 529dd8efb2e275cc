// The template interpreter: expands one template line into blocks, numbers them when asked, ends
// each with NszEnd, writes it to the current output file and keeps the block counters.
#pragma once

#include "module/blocks/block_cursor.h"
#include "module/context/export_context.h"

namespace usipost {

// Expands `text`, each block opened by its number when the profile sets NwithBl. 1, or 0 when a
// block could not be written (reported here).
int ExpandTemplate(ExportContext& ctx, const char* text);

// The same for a line of a block list, whose blocks never get an automatic number (its codes can
// still number them).
int ExpandListLine(ExportContext& ctx, const char* text);

}  // namespace usipost
