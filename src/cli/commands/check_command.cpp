// usipost check: a profile section as the module reads it, with every problem an integrator
// should fix before a first export and the effective settings.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/options/command_line.h"
#include "cli/commands/commands.h"
#include "cli/reporting/host_messages.h"
#include "cli/tooldb/tool_database.h"
#include "cli/profiles/profile_check.h"

namespace usipost::cli {
namespace {

// A row whose third field is null is a switch and is looked up in cmd.switches; the others take a
// value and are looked up in cmd.values. "(required)" is only help text here: RunCheckCommand
// itself tests for the two required options.
constexpr OptionSpec kCheckOptions[] = {
    {"--profile", nullptr, "MACHINE.ini", "the machine profile (required)"},
    {"--section", nullptr, "NAME", "the profile section of the machine (required)"},
    {"--tools", nullptr, "TOOLS.db", "also check what the profile makes of each tool's spindle speed and feeds (default $USIPOST_TOOLS, else ./tools.db when present)"},
    {"--problems-only", nullptr, nullptr, "leave out the list of effective settings"},
};

}  // namespace

// A const at namespace scope has internal linkage by default, so extern is needed for other source
// files to refer to this object. That is also why it stands between two unnamed namespaces and not
// inside one.
extern const CommandSpec kCheckCommand = {
    "check",
    "check a machine profile section",
    "usipost check --profile MACHINE.ini --section NAME [--tools TOOLS.db] [--problems-only]",
    "Reads one section of a machine profile exactly as an export would and reports:\n"
    "  - keys the module does not read, with the nearest known key;\n"
    "  - formats the module would refuse (key and value), and the first real it would refuse;\n"
    "  - values the module does not read whole: a number that stops early or reads as 0, a\n"
    "    text or list cut where its reader stops;\n"
    "  - keys that are ignored because the key that enables them is off;\n"
    "  - block-list lines beyond their list's count;\n"
    "  - the Z level checks, each with its message, and the other settings checks;\n"
    "  - tools of the tool database whose spindle speed or feeds reach the machine as 0 or\n"
    "    clamped by the profile's limits;\n"
    "then every effective setting, marked as set in the profile or default.\n"
    "Exit status: 0 when nothing was found, 1 when there are problems, 2 on bad arguments or\n"
    "an unreadable file or section.",
    kCheckOptions,
    nullptr,
    "usipost check --profile examples/machine.ini --section MILL3",
};

namespace {

// The labels go into a column 12 characters wide; the longest now have 11, and one of more than 12
// would push the rest of its row to the right.
const char* KindLabel(FindingKind kind) {
  switch (kind) {
    case FindingKind::UnknownKey: return "unknown key";
    case FindingKind::BadFormat: return "bad format";
    case FindingKind::BadValue: return "bad value";
    case FindingKind::IgnoredKey: return "ignored key";
    case FindingKind::ListLine: return "block list";
    case FindingKind::ZLevel: return "Z levels";
    case FindingKind::Settings: return "settings";
    case FindingKind::ValueRead: return "value";
    case FindingKind::ToolMapping: return "tool";
  }
  // Reached only by a value that is none of the listed kinds; a new FindingKind needs its own case
  // or it prints as "?".
  return "?";
}

// The tools to check: of --tools, else of the default database when there is one.
int ReadCheckedTools(const ParsedCommand& cmd, std::vector<NamedTool>* tools) {
  const bool given = cmd.values.count("--tools") > 0;
  const std::string path = OptionValue(cmd, "--tools", DefaultToolDatabase());
  // A missing default database is no error: the tools stay empty and the check goes on. A missing
  // file named with --tools goes on to the open call, which demands that it exists, and so ends in
  // exit status 2.
  if (!given && !std::filesystem::exists(path)) return 1;
  ToolDatabase tdb;
  std::string error;
  // The read runs only after a successful open, so error holds the text of whichever step failed.
  if (OpenToolDatabase(tdb, path, OpenMode::MustExist, 10000, &error) &&
      ReadAllTools(tdb, tools, &error)) {
    return 1;
  }
  PrintError(error);
  return 0;
}

void PrintReport(const std::string& path, const std::string& section,
                 const ProfileReport& report, bool problemsOnly) {
  std::printf("%s [%s]\n\n", path.c_str(), section.c_str());
  if (report.findings.empty()) {
    std::printf("problems: none\n");
  } else {
    std::printf("problems:\n");
    for (const Finding& f : report.findings) {
      std::printf("  %-12s", KindLabel(f.kind));
      if (f.line > 0) std::printf(" line %d:", f.line);
      if (!f.key.empty()) std::printf(" %s:", f.key.c_str());
      std::printf(" %s\n", f.text.c_str());
    }
  }
  std::printf("\nZ level checks%s:\n",
              report.zChecksSkipped ? " (skipped by the module: WithCtrlZlevel has bit 1)" : "");
  // The rows are printed even when the heading says the module skips the checks. A FAIL here does
  // not set the exit status, which depends on report.findings alone.
  for (const ZLevelCheck& c : report.zChecks) {
    std::printf("  %-4s %2d  %-40s %s\n", c.passes ? "ok" : "FAIL", c.message, c.test.c_str(),
                c.passes ? "" : c.text.c_str());
  }
  std::printf("settings checks of the module: %s\n", report.settingsPass ? "pass" : "fail");
  // Only the settings list is left out; the Z level rows, the settings verdict and the closing
  // count are still printed.
  if (!problemsOnly) {
    std::printf("\neffective settings:\n");
    for (const SettingLine& s : report.settings) {
      std::printf("  %-30s = %-40s %s\n", s.key.c_str(), s.value.c_str(),
                  SettingOriginName(s.origin));
    }
  }
  std::printf("\n%zu problem%s\n", report.findings.size(), report.findings.size() == 1 ? "" : "s");
}

}  // namespace

int RunCheckCommand(int argc, char** argv) {
  ParsedCommand cmd;
  // A status of 0 or more means the command line has already decided the outcome and becomes the
  // exit status; a negative one means carry on.
  if (int status = ReadCommandLine(argc, argv, kCheckCommand, &cmd); status >= 0) return status;
  const std::string profile = OptionValue(cmd, "--profile", "");
  const std::string section = OptionValue(cmd, "--section", "");
  const bool problemsOnly = cmd.switches.count("--problems-only") > 0;
  if (!cmd.positional.empty()) return UsageError(kCheckCommand, "unexpected " + cmd.positional[0]);
  // The empty fallback makes an absent option and one given as an empty string fail alike.
  if (profile.empty() || section.empty()) {
    return UsageError(kCheckCommand, "give --profile MACHINE.ini and --section NAME");
  }
  std::vector<NamedTool> tools;
  // The tools are read first because CheckProfile takes them as input.
  if (!ReadCheckedTools(cmd, &tools)) return 2;
  ProfileReport report;
  std::string error;
  // On failure only the error is printed, never a partly filled report.
  if (!CheckProfile(profile, section, report, error, tools)) {
    PrintError(error);
    return 2;
  }
  PrintReport(profile, section, report, problemsOnly);
  return report.findings.empty() ? 0 : 1;
}

}  // namespace usipost::cli
