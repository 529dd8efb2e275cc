// Large job files read in bounded memory, a megabyte at a time: the job's text is kept without
// the contents of its toolpaths' "records" arrays (the skeleton), whose records are packed as they
// are met into each toolpath's record source (held in memory within a budget, else spooled).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "cli/jobs/toolpath_extent.h"
#include "cli/text/json_reader.h"
#include "reference_host/record_file.h"

namespace usipost::cli {

// The records of one "records" array, as streamed.
struct StreamedRecords {
  std::shared_ptr<reference_host::RecordSource> source;
  ExtentBuilder extent;  // of its records, in their order
};

struct StreamedJob {
  std::string skeleton;                 // the job's text, each records array left as "[]"
  std::vector<std::size_t> arrays;      // where each such "[" stands in the skeleton
  std::vector<StreamedRecords> records; // the records of each, in the same order
  long long heldBytes = 0;              // records held in memory
};

// Reads one path record of a records array (the job reader's own).
using RecordParser = int (*)(JsonFile& file, JsonValue& value, reference_host::MemRecord* out);

// Streams the job file at `path`; records are held in memory up to `holdUpTo` bytes in all. 1 on
// success; 0 when the file cannot be read this way or holds any fault (the whole-file reading
// then tells what is wrong, exactly where it stands).
int StreamJobFile(const std::string& path, RecordParser parse, long long holdUpTo, StreamedJob* job);

}  // namespace usipost::cli
