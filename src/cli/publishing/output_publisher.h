// Output files of an export on disk. Each file the module writes goes to a hidden temporary file
// beside its final place (named for this export), through a write buffer; only when the whole
// export succeeded are the files renamed to their final names, so nothing half-written ever
// stands under a final name. A failed or interrupted export removes its files.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cli/programs/listing.h"
#include "cli/tooldb/tool_database.h"
#include "reference_host/host_backends.h"

namespace usipost::cli {

struct OutputOptions {
  std::string dir = ".";                    // where the files go (--out)
  std::string pattern = "{job}-{n}.{ext}";  // file name pattern (--name)
  std::string extension = "nc";             // {ext} (--ext)
  bool force = false;                       // replace existing files (--force)
  bool listing = false;                     // keep a write listing FILE.idx beside each file
  std::string blockEnd = "\r\n";            // the profile's end of block, for the listing
};

// "" when the pattern is usable, else what is wrong with it: only {job}, {n} and {ext} may stand
// in braces, and a name may not hold '/'.
std::string CheckNamePattern(std::string_view pattern);

// A text made safe as part of a file name: path separators and control characters become '_'.
std::string SafeNamePart(std::string_view text);

// The name of output file n (from 1): the pattern with its placeholders replaced. The result is
// a plain file name: never empty, never a path, never starting with '.'.
std::string OutputFileName(std::string_view pattern, std::string_view jobName, int n,
                           std::string_view extension);

struct PendingFile {
  std::string name;          // final file name
  std::string finalPath;     // dir/name, TenoGetOutNameMode's answer
  std::string tempPath;      // hidden file beside it while it is written
  std::string tempListing;   // its write listing while it is written (with --listing)
  ListingWriter listing;     // the open listing
  int fd = -1;               // open while the module writes it
  std::vector<char> buffer;  // write buffer
  std::size_t buffered = 0;  // bytes waiting in the buffer
  long long bytes = 0;       // bytes taken from the module
  long long written = 0;     // bytes handed to the file
  long long writeBackFrom = 0;  // the first byte whose write-back has not been started
  bool complete = false;     // closed with every byte handed to the file system
};

struct OutputPublisher {
  OutputOptions options;
  std::string jobName;
  std::vector<PendingFile> files;  // in the order the module obtained them
  std::unordered_map<std::string, int> firstNamed;  // each file name, with the first file of it
  std::vector<char> spareBuffer;   // the write buffer of the file closed last, for the next
  int failures = 0;                // output failures, each already told
  bool interrupted = false;        // a write or open was refused for a stop signal
  // A refused write: the file and the system's reason, told with the module's message about it
  // (which follows at once), or on its own if none comes.
  std::string writeFailure;
  ListingNotes notes;              // for the listing: what the host served the module
};

// The sink that sends the reference host's output files to the publisher.
reference_host::OutputSink MakeOutputSink(OutputPublisher& publisher);

// After a successful export, before anything is booked or renamed: syncs every finished file to
// disk. 1, or 0 after a message when one cannot be synced (nothing may then be published).
int SyncFinishedFiles(OutputPublisher& publisher);

// After a successful export: the renames that publish it, in order (a stale listing beside a
// program published without one is removed: a rename from ""). 1, or 0 after a message when a
// file was never finished.
int PublicationPlan(OutputPublisher& publisher, std::vector<PublicationRename>* renames);

// Applies renames (never over an existing file unless `replace`); an empty `from` removes `to`.
// Already done renames (no `from` left) count as done. 1 when all were done, else 0 after a
// message for each that failed, which leaves its file where it was.
int ApplyRenames(const std::vector<PublicationRename>& renames);

// Makes the renames in `dir` durable.
void SyncFolder(const std::string& dir);

// After a failed export: closes what is still open and removes the temporary files.
void RemovePartialOutputs(OutputPublisher& publisher);

// After a failed export with --keep-partial: closes what is still open and renames each
// temporary file to its final name with ".partial" added; returns the paths kept.
std::vector<std::string> KeepPartialOutputs(OutputPublisher& publisher);

// The number of output files the module will make for a job, by the module's own table of file
// organisations: one per toolpath (TyUs 0, and any unknown one), per non-empty layer (1) or one
// for the job (2).
long long PlannedFileCount(int organisation, const std::vector<int>& toolpathsPerLayer);

// Bytes taken from the module over every file.
long long OutputBytes(const OutputPublisher& publisher);

}  // namespace usipost::cli
