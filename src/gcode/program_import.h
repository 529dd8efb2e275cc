// Imports a G-code program: reads it line by line (streaming, in large chunks, so memory does not
// grow with the program), executes each block and hands the resulting path records to a sink,
// toolpath by toolpath. The sink decides where the records go (a job file, record files, memory).
#pragma once

#include <string_view>

#include "gcode/block_words.h"
#include "gcode/program_state.h"

namespace usipost::gcode {

// Bytes read from the program at a time; also the longest line the import reads.
inline constexpr size_t kReadChunkSize = 1 << 20;

// Imports the program file at `path`. Returns true with `counts` filled, or false with `error`
// saying where and why the program cannot be followed (line 0: the file itself).
bool ImportProgramFile(const char* path, const ImportOptions& options, const RecordSink& sink,
                       ImportCounts* counts, ImportError* error);

// The same for a program held in memory.
bool ImportProgramText(std::string_view text, const ImportOptions& options, const RecordSink& sink,
                       ImportCounts* counts, ImportError* error);

// True when the text looks like a G-code program rather than a JSON job: its first character
// after blanks (and a UTF-8 byte order mark) is not "{".
bool LooksLikeProgram(std::string_view start);

}  // namespace usipost::gcode
