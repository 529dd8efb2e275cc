// The job file: a machining job for the module as JSON (docs/job-format.md): output name,
// material box, colours, layers of toolpaths with their path records given inline or as a
// record file beside the job. Reading it fills the reference host's job model.
#pragma once

#include <string>
#include <string_view>

#include "reference_host/memory_host.h"

namespace usipost::cli {

// Reads the job file at `path` into `job`; record files are checked and their extents computed
// here, their records are streamed later. 0 with `error` ("FILE:LINE:COLUMN: ...") on a fault.
// A file of 8 MiB or more is streamed (job_stream.h): its inline records are packed as they are
// read, held in memory up to 16 MiB, the rest in a hidden temporary file.
int ReadJobFile(const std::string& path, reference_host::MemJob* job, std::string* error);

// The two readings ReadJobFile chooses between, whatever the size: streamed (falling back on
// the whole-file reading for any fault, so that it is told as that reading tells it), and the
// whole file in memory.
int ReadJobFileStreamed(const std::string& path, reference_host::MemJob* job, std::string* error);
int ReadJobFileWhole(const std::string& path, reference_host::MemJob* job, std::string* error);

// The same for a job given as text; record files are taken relative to `baseDir`.
int ReadJobText(std::string_view text, const std::string& label, const std::string& baseDir,
                reference_host::MemJob* job, std::string* error);

}  // namespace usipost::cli
