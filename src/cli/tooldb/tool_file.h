// The tool file: tools as JSON (docs/tool-database.md), read by `usipost tools import` and
// written by `usipost tools export`, so an export can be imported again unchanged.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "module/host/host_api.h"

namespace usipost::cli {

using NamedTool = std::pair<std::string, TOutil>;

// Reads a tool file; 0 with `error` ("FILE:LINE:COLUMN: ...") on a fault.
int ReadToolFile(const std::string& path, std::vector<NamedTool>* tools, std::string* error);
int ReadToolText(std::string_view text, const std::string& label, std::vector<NamedTool>* tools,
                 std::string* error);

// The tools as a tool file.
std::string ToolFileText(const std::vector<NamedTool>& tools);

// A number as JSON writes it: the shortest text that reads back as the same double.
std::string JsonNumber(double v);

// A text as a JSON string literal; bytes that are not UTF-8 are taken as Latin-1.
std::string JsonString(std::string_view text);

}  // namespace usipost::cli
