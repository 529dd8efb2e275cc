// Writes an imported program as a job file (docs/job-format.md) while the import runs: each
// toolpath is written when it ends, its records inline while they are few and in a record file
// of packed host records beside the job once they pass a threshold, so memory stays bounded
// whatever the length of the program. The job is written under a temporary name and renamed
// when complete; an abandoned job leaves no file behind.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/jobs/record_file_writer.h"
#include "cli/jobs/toolpath_extent.h"
#include "gcode/program_state.h"
#include "reference_host/memory_host.h"

namespace usipost::cli {

inline constexpr long long kDefaultRecordsThreshold = 1000;

struct JobWriter {
  // Set before OpenJobWriter.
  std::string jobPath;     // JOB.json
  std::string inputFile;   // the program, as each toolpath's input file
  std::string outputName;  // the job's output name
  std::string comment;     // the job's comment
  long long recordsThreshold = kDefaultRecordsThreshold;  // more records go to a record file
  bool layerPerTool = false;  // layers are named after their tool, else "program"
  bool force = false;         // replace a job or record files already under their names

  // Working state.
  std::FILE* json = nullptr;  // the job under its temporary name
  std::string tempPath;
  std::string text;                        // JSON text not yet written to the job
  int layer = -1;                          // layer being written
  int toolpaths = 0;                       // toolpaths written (numbers the record files)
  std::string name, tool;                  // of the toolpath being written
  long long firstLine = 0;                 // its first program line
  std::vector<reference_host::MemRecord> held;    // its records while they stay inline
  RecordFileWriter records;                // its record file once it has one
  std::string recordsName;                 // that file's name, beside the job
  std::vector<std::string> recordFiles;    // record files written (hidden until published)
  std::vector<std::string> recordFinals;   // the final name of each
  bool published = false;                  // the job and its record files have their final names
  ExtentBuilder material;                  // the material box: the extent of every record
};

// Each returns 1, or 0 with `error`.
int OpenJobWriter(JobWriter& writer, std::string* error);
// Ends the job (layers, material box) and gives it and its record files their final names.
int CloseJobWriter(JobWriter& writer, std::string* error);
// Removes what was written (the temporary job and the record files).
void AbandonJobWriter(JobWriter& writer);

// The sink that hands the import's toolpaths and records to the writer.
gcode::RecordSink JobWriterSink(JobWriter& writer);

}  // namespace usipost::cli
