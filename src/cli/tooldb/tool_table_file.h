// LinuxCNC tool tables ("T1 P1 D6.0 Z-12.3 ;end mill"): the diameters of the tools, for the
// cutter compensation of an imported G-code program.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace usipost::cli {

// Tool number -> diameter in the table's units (the machine's: millimetres). 1, or 0 with
// `error` ("FILE:LINE: what") for a line that is not a tool.
int ReadToolTable(const std::string& path, std::map<int, double>* diameters, std::string* error);
int ReadToolTableText(std::string_view text, const std::string& label,
                      std::map<int, double>* diameters, std::string* error);

}  // namespace usipost::cli
