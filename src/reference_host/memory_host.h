// The in-memory reference host: implements every host function of host/host_api.h over a job
// model built in code, captures output files and messages, keeps a tool database of TOutil
// records, fails any call on demand and records every breach of the host's calling contract.
// Tests build a MemoryHost, install it, call UsiExporte (or a module function) and read back.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "module/host/host_api.h"
#include "reference_host/host_backends.h"

namespace usipost::reference_host {

// One path record as the host stores it; serialised into the 49 packed bytes on read.
struct MemRecord {
  unsigned char type = 1;            // 0 rapid, 1 line, 2 and 3 arcs, others as the module knows
  double end[3] = {0, 0, 0};         // end point
  double centre[3] = {0, 0, 0};      // second point (arc centre)
};

struct RecordSource;  // record_file.h

struct MemToolpath {
  std::string name = "PCR";          // TenoGetPcrName
  std::string inputFileName;         // TenoGetPcrFileName
  std::string toolName = "TOOL";     // TenoGetToolName, key of the tool database
  int colour = -1;                   // TenoGetToolColor; negative = none
  std::string colourName;            // TenoGetToolColorName
  double colourInfo[4] = {0, 0, 0, 0};  // TenoGetToolColorInfosSlice a, b, c, d (slice 0)
  bool hasExtent = true;             // false: TenoGetMinMaxPcr fails
  bool extentFromRecords = true;     // true: the extent is computed from the records
  double extent[6] = {0, 0, 0, 0, 0, 0};  // xmin, ymin, zmin, xmax, ymax, zmax when given
  std::vector<MemRecord> records;
  std::string recordsFile;           // non-empty: records streamed from this record file instead
  // The record file as the job's loading opened it, shared by every later reading of the export
  // (its bytes when small, else the open file); none: each reading opens `recordsFile`.
  std::shared_ptr<RecordSource> recordSource;
};

struct MemLayer {
  std::vector<MemToolpath> toolpaths;
};

struct MemJob {
  std::string outputName = "JOB";    // TenoGetDossierOutName
  double material[6] = {0, 0, 0, 0, 0, 0};  // TenoGetPosOfMaterial
  std::vector<MemLayer> layers;
};

// What TenoWriteFileOut keeps of the bytes written. Large jobs (benchmarks, the command) choose
// a cheaper capture: a copy per write costs an allocation's worth of memory per record.
enum class OutputCapture {
  kEveryWrite,  // `bytes` and each write's own copy in `writes` (what tests read)
  kBytesOnly,   // `bytes` only; `writes` stays empty
  kCountOnly,   // neither: only `byteCount` grows (output that is thrown away)
};

// One output file as the module wrote it.
struct MemOutputFile {
  std::string name;                  // TenoGetOutNameMode
  std::string bytes;                 // everything written, in order
  std::vector<std::string> writes;   // each TenoWriteFileOut call's bytes
  std::size_t byteCount = 0;         // bytes written, whatever the capture keeps
  bool opened = false;
  bool closed = false;
};

// Host calls that can be made to fail. Each counter names the occurrence (1 = the first call)
// that fails; 0 never fails. Occurrences count every call of that function since InstallHost,
// the calls of the pre-scan and of the extents included.
struct Faults {
  int getPcr = 0;       // TenoGetPcr returns null
  int openPcr = 0;      // TenoOpenPcr returns 0
  int rewindPcr = 0;    // TenoRewindPcr returns 0
  int getFileOut = 0;   // TenoGetNewFileOut returns null
  int openFileOut = 0;  // TenoOpenFileOut returns 0
  int writeFileOut = 0; // TenoWriteFileOut returns 0
  int toolSave = 0;     // OutilSave returns 0
};

// How many times each host function was called (for tests of the calling order).
struct CallCounts {
  // All counters are wide: large jobs read and write billions of records.
  long long getPcr = 0, openPcr = 0, closePcr = 0, rewindPcr = 0;
  long long getNextData = 0;
  long long recordsRead = 0;         // TenoGetNextData calls that handed out a record
  long long getFileOut = 0, openFileOut = 0, closeFileOut = 0;
  long long writeFileOut = 0;
  long long toolGet = 0, toolSave = 0, messages = 0;
};

struct MemoryHost {
  MemJob job;
  std::map<std::string, TOutil> tools;           // the tool database
  Faults faults;
  std::string outputNamePattern = "OUT%d.nc";    // name of the n-th output file (n from 1)

  // Captured by the host functions:
  std::vector<MemOutputFile> files;              // in the order they were obtained
  std::vector<std::string> messages;             // texts handed to TenoMsg
  std::vector<int> messageNumbers;               // numbers whose format the module asked for
  std::vector<std::string> violations;           // breaches of the calling contract
  std::vector<std::string> calls;                // trace of host calls, "OpenPcr L0P1", ...
  CallCounts counts;
  bool traceCalls = false;                       // fill `calls` (off by default: large jobs)
  OutputCapture capture = OutputCapture::kEveryWrite;  // what output files keep of each write
  bool nullMessageFormats = false;               // TenoGetFormatMessage answers nullptr

  // File-backed operation (host_backends.h); null keeps everything in memory.
  const OutputSink* outputSink = nullptr;        // output bytes go there, not into `files`
  const ToolStore* toolStore = nullptr;          // the tool database, in place of `tools`
  const HostListener* listener = nullptr;        // messages, progress, record file failures
  std::vector<std::string> inputErrors;          // record file failures when no listener hears
};

// Makes `host` the host that the host functions serve, and resets its captures and counters.
// Handles given out before are forgotten. The host must outlive every call made while installed.
void InstallHost(MemoryHost& host);

// Detaches the installed host; the host functions then answer failure and record nothing.
void UninstallHost();

// Records a violation for every toolpath and output file still open (the end of an export).
void CheckNothingLeftOpen();

// The host currently installed (nullptr when none).
MemoryHost* InstalledHost();

// The Job handle of the installed host, as UsiExporte receives it.
Job* JobHandle();

// The Lay and Pcr handles of the installed host (for tests that call module functions directly).
Lay* LayerHandle(int layer);
Pcr* ToolpathHandle(int layer, int toolpath);

// The English format of host message n, taking exactly the arguments the module passes;
// nullptr for a number the catalogue does not know.
const char* MessageFormat(int number);

// Every number the catalogue has a format for, in increasing order.
std::vector<int> MessageNumbers();

// The text TenoGetFormatMessage answers for a number the catalogue does not know (no conversion).
inline constexpr const char* kUnknownMessageText = "Unknown message";

// Serialises a record into bytes 0..48 of `out` (type byte, six little-endian doubles); the rest
// of `out` is left as it was.
void SerialisePathRecord(const MemRecord& record, PathRecord* out);

// The tool database's radius of `tool` at `depth` (OutilGetR): interpolated linearly between the
// profile steps (clamped to the first and last step); without steps, half of dim0.
double ToolRadiusAt(const TOutil& tool, double depth);

// A tool record with sensible values: copy 0 with tool number `t`, corrector `d`, unlimited life;
// copies 1 to 9 unused. Lengths in host units: 6 mm diameter (dim0), 2 mm cut depth.
TOutil MakeTool(int t = 1, int d = 1);

// The extent of a toolpath computed from the end points of its records.
void ComputeExtent(const MemToolpath& toolpath, double extent[6]);

}  // namespace usipost::reference_host
