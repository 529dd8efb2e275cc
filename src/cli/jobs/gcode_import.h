// Turning a G-code program into a job file, for `usipost import` and for `usipost export` given
// a program: the import runs with the job writer as its sink, and a program given to export is
// imported into a temporary folder that lives as long as the export.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "cli/jobs/gcode_job_writer.h"
#include "gcode/program_state.h"
#include "reference_host/memory_host.h"

namespace usipost::cli {

struct ProgramImport {
  std::string programPath;  // the G-code program
  std::string programName;  // how messages name it, when not by its path ("standard input")
  std::string jobPath;      // the job file to write
  bool force = false;       // replace a job or record files already there
  gcode::ImportOptions options;
  long long recordsThreshold = kDefaultRecordsThreshold;
  // Tool number -> diameter (mm), for cutter compensation (G41, G42 without G41.1's D).
  std::map<int, double> toolDiametersMm;
  // Filled by ImportProgramToJob:
  gcode::ImportCounts counts;
  std::vector<std::string> recordFiles;  // record files written beside the job
};

// Exit statuses of an import: 0 imported, 1 the job could not be written, 2 the program cannot
// be imported, 128 + the signal when Ctrl-C (SIGTERM, SIGHUP) stopped it. `error` is "PROGRAM:LINE:COLUMN: what" for a fault in the program.
int ImportProgramToJob(ProgramImport& import, std::string* error);

// The summary of an import, a few lines for people.
std::string ImportSummary(const ProgramImport& import);

// The warning for a program that moved before it gave its axes (they were taken from the start
// position), or "".
std::string StartWarning(const ProgramImport& import);

// True when the file's first bytes are a G-code program rather than a JSON job.
bool IsProgramFile(const std::string& path);

// A temporary folder, removed with all it holds: a job imported from a program, a profile copy.
struct TemporaryJob {
  std::string dir;  // empty when none was made
  TemporaryJob() = default;
  TemporaryJob(const TemporaryJob&) = delete;
  TemporaryJob& operator=(const TemporaryJob&) = delete;
  ~TemporaryJob();
};

// Makes a new folder under $TMPDIR (else /tmp) for `temporary`; false with `error` saying why
// not, naming what it was for.
bool MakeTemporaryFolder(const char* purpose, TemporaryJob* temporary, std::string* error);

// Reads a job file ("-": standard input), or imports a program (recognised by its content) with the default options
// and reads the job made from it; the tools of the database at `toolsPath` (when it exists) give
// the diameters of cutter compensation. Exit statuses as for ImportProgramToJob (0: read).
int ReadJobOrProgram(const std::string& path, reference_host::MemJob* job, TemporaryJob* temporary,
                     std::string* error, const std::string& toolsPath = "");

}  // namespace usipost::cli
