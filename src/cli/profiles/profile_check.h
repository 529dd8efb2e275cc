// What an integrator needs to know about a profile section before a first export: keys the
// module does not read (with the nearest known key), formats and the first real it would refuse,
// keys ignored because the key that enables them is off, block-list lines beyond their count, the Z
// level checks with their messages, the module's other settings checks, and every effective setting
// marked as set or default. Loads the section with the module's own loader and key tables.
#pragma once

#include <string>
#include <vector>

#include "cli/tooldb/tool_file.h"

namespace usipost::cli {

enum class FindingKind {
  UnknownKey,   // the module reads no key of that name
  BadFormat,    // a printf format the module refuses
  BadValue,     // a real the module refuses (not a number, infinite, beyond the float)
  IgnoredKey,   // present, but the key that enables it is off
  ListLine,     // a block-list line that is never read, or a count beyond the list
  ZLevel,       // a Z level check fails
  Settings,     // another check of the derived settings fails
  ValueRead,    // a value the reader does not take whole (a number stopping early, a cut text)
  ToolMapping,  // a tool of the database gets spindle speed or feed 0, or clamped, by the profile
};

struct Finding {
  FindingKind kind;
  int line;          // line of the profile file; 0 when the problem has none
  std::string key;   // the key concerned ("" for a check)
  std::string text;  // what is wrong, and what to do
};

struct ZLevelCheck {
  int message;        // host message number
  std::string test;   // the comparison with its values: "ZD 0.5 <= ZP 0.002"
  bool passes;
  std::string text;   // the message text
};

enum class SettingOrigin { Set, Default, Ignored };

struct SettingLine {
  std::string key;     // the key, or "Mset<n> (the others)" for a family's unset members
  std::string value;   // effective value as the loader left it
  SettingOrigin origin;
};

struct ProfileReport {
  std::vector<Finding> findings;
  std::vector<ZLevelCheck> zChecks;
  bool zChecksSkipped = false;     // WithCtrlZlevel has its bit of value 1
  bool settingsPass = true;        // the module's derived-settings checks all pass
  std::vector<SettingLine> settings;
};

// Checks section `section` of the profile at `path`, and what its mapping makes of `tools`.
// False with `error` when the file cannot be read or has no such section.
bool CheckProfile(const std::string& path, const std::string& section, ProfileReport& report,
                  std::string& error, const std::vector<NamedTool>& tools = {});

const char* SettingOriginName(SettingOrigin origin);

// The section names of a profile file in file order, for the message when the one asked for is
// missing; none when the file cannot be read.
std::vector<std::string> SectionNames(const std::string& path);

// The findings of the check an export warns of before it starts: values the module does not
// read whole, and tools the profile maps to spindle speed or feed 0 or clamps; one line each.
std::vector<std::string> PreflightWarnings(const std::string& path, const std::string& section,
                                           const std::vector<NamedTool>& tools);

}  // namespace usipost::cli
