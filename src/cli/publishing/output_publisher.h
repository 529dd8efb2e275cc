// Output files of an export on disk. Each file the module writes goes to a hidden temporary file
// beside its final place, through a write buffer; only when the whole export succeeded are the
// files renamed to their final names, so nothing half-written ever stands under a final name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/publishing/listing.h"
#include "memhost/host_backends.h"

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
  bool complete = false;     // closed with every byte on disk
};

struct OutputPublisher {
  OutputOptions options;
  std::string jobName;
  std::vector<PendingFile> files;  // in the order the module obtained them
  int failures = 0;                // output failures, each already told
  ListingNotes notes;              // for the listing: what the host served the module
};

// The sink that sends the reference host's output files to the publisher.
memhost::OutputSink MakeOutputSink(OutputPublisher& publisher);

// After a successful export: renames each file to its final name (never over an existing file
// without --force). Fills `published` with the final paths; 1 when every file was published.
int PublishOutputs(OutputPublisher& publisher, std::vector<std::string>* published);

// After a failed export: closes what is still open and returns the temporary files kept.
std::vector<std::string> KeepPartialOutputs(OutputPublisher& publisher);

// Bytes taken from the module over every file.
long long OutputBytes(const OutputPublisher& publisher);

}  // namespace usipost::cli
