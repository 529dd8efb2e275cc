// Inputs the command reads by name (jobs, programs, record files) must be regular files: a
// device never ends and a FIFO blocks until a writer comes, so both are refused before they are
// opened. Standard input ("-") is not a name and stays allowed.
#pragma once

#include <string>

namespace usipost::cli {

// "" when `path` is a regular file (through links), a folder (whose read fails at once and is
// told so) or cannot be looked at (the open that follows tells why), else the refusal:
// "<what> PATH is a FIFO, not a regular file".
std::string NotARegularFile(const std::string& path, const std::string& what);

}  // namespace usipost::cli
