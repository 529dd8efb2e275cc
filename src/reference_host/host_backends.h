// Backends of the reference host for file-backed operation: where output bytes go, where tools
// are kept and who hears messages and progress. Each is a small record of plain function
// pointers with a context; the usipost command fills them, tests leave them null and the host
// keeps everything in memory.
#pragma once

#include <string>

#include "module/host/host_api.h"

namespace usipost::reference_host {

// Output files. `file` is the index of the file in MemoryHost::files (0 for the first obtained).
struct OutputSink {
  void* context;                                     // handed back to every call
  std::string (*fileName)(void* context, int file);  // TenoGetOutNameMode's answer
  int (*open)(void* context, int file);              // 1 when ready for writing
  int (*write)(void* context, int file, const char* data, int length);  // 1 when all bytes taken
  int (*close)(void* context, int file);  // 1 when all bytes reached it
};

// The tool database. get answers 0 for an unknown tool (and for one that cannot be read).
struct ToolStore {
  void* context;                                                        // handed back
  int (*get)(void* context, const char* name, TOutil* record);          // OutilGet
  int (*save)(void* context, const char* name, const TOutil* record);   // OutilSave
  double (*radius)(void* context, const TOutil* record, double depth);  // OutilGetR; may be null
};

// Listens to the export. Every function may be null; with a listener installed, messages are
// handed to it instead of being kept in MemoryHost::messages.
struct HostListener {
  void* context;                                     // handed back
  void (*message)(void* context, const char* text);  // TenoMsg's finished text
  // A toolpath was opened, and every kProgressRecords records read after that.
  void (*progress)(void* context, int layer, int toolpath, long long recordsRead);
  void (*inputError)(void* context, const char* text);  // a record file failed
  // The views of the command: a toolpath was rewound (a depth pass begins), and a path record
  // was handed to the module (the arc centre of what it writes next).
  void (*rewound)(void* context);
  void (*recordServed)(void* context, const PathRecord* record);
};

// Records read between two progress calls.
inline constexpr long long kProgressRecords = 4096;

}  // namespace usipost::reference_host
