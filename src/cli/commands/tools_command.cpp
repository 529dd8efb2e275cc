// usipost tools: the tool database from the command line: import a tool file, list the tools,
// show one, set a copy's wear or life, export them all as a tool file that imports again.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "cli/options/command_line.h"
#include "cli/commands/commands.h"
#include "cli/text/json_reader.h"
#include "cli/files/replaced_file.h"
#include "cli/reporting/host_messages.h"
#include "cli/reporting/standard_output.h"
#include "cli/text/text_escape.h"
#include "cli/tooldb/tool_database.h"
#include "cli/tooldb/tool_fields.h"
#include "cli/tooldb/tool_file.h"

namespace usipost::cli {
namespace {

// Runs one action on the tool database, chosen by the first positional word from kToolsActions.
// Each action checks its own arguments before it opens the database, then prints its result and
// returns the exit status. The small helpers (Open, ReadAll, LengthOption) answer the other way
// round from exit statuses: 1 is success and 0 is failure. Import opens the database in Create
// mode, the other actions require it to exist. Copies are indexed from 0 in the records and
// numbered from 1 in everything a person types or reads.
constexpr OptionSpec kToolsOptions[] = {
    {"--db", nullptr, "TOOLS.db", "the tool database (default $USIPOST_TOOLS, else ./tools.db)"},
    {"--output", nullptr, "FILE", "export: write the tool file there (default -, standard output)"},
    {"--copy", nullptr, "N", "set: the copy, 1 to 10 (as tools show numbers them)"},
    {"--used", nullptr, "LENGTH", "set: the length the copy has cut (0 after a new copy is fitted)"},
    {"--life", nullptr, "LENGTH", "set: the length the copy may cut"},
    {"--force", nullptr, nullptr, "export: replace a file; import: replace tools with booked wear"},
};

}  // namespace

extern const CommandSpec kToolsCommand = {
    "tools",
    "manage the tool database",
    "usipost tools import TOOLS.json [--force] | list | show NAME | export [--output FILE] [--force]\n"
    "       | set NAME --copy N [--used LENGTH] [--life LENGTH]   [--db TOOLS.db]",
    "Keeps the tool database (docs/tool-database.md), an SQLite file:\n"
    "  import TOOLS.json  adds the tools of a tool file, replacing those of the same name\n"
    "                     (the database is created when missing)\n"
    "  list               one line per tool: kind, diameter, copies with their wear\n"
    "  show NAME          every value of one tool, its copies and its profile steps\n"
    "  set NAME           the used length or the life of one copy (--used 0 resets its wear)\n"
    "  export             all tools as a tool file (JSON) that imports again",
    kToolsOptions,
    "import list show set export",
    "usipost tools import examples/tools.json --db out/tools.db && usipost tools list --db "
    "out/tools.db",
};

namespace {

// All actions find the database through this one function, so they agree on the file when --db is
// left out.
std::string DatabasePath(const ParsedCommand& cmd) {
  return OptionValue(cmd, "--db", DefaultToolDatabase());
}

// Returns 1 with the database open, or 0 after printing the reason, so callers only have to return
// their status.
int Open(ToolDatabase& tdb, const ParsedCommand& cmd, OpenMode mode) {
  std::string error;
  if (OpenToolDatabase(tdb, DatabasePath(cmd), mode, 10000, &error)) return 1;
  PrintError(error);
  return 0;
}

// Every tool of the database with its record; 0 after a message.
int ReadAll(ToolDatabase& tdb, std::vector<NamedTool>* tools) {
  std::string error;
  if (ReadAllTools(tdb, tools, &error)) return 1;
  PrintError(error);
  return 0;
}

// A kind that the table does not know is shown as its plain number, so a listing never fails over
// it.
std::string KindName(int kind) {
  for (const ToolKindName& k : kToolKindNames) {
    if (k.kind == kind) return k.name;
  }
  return std::to_string(kind);
}

// An import refused for the wear it would lose: how much, of which copies, and how to go on.
void ReportLostWear(const std::vector<LostWear>& lost) {
  // The loss of a copy is what the database has booked minus what the file carries: 120.5 stored
  // and 100 incoming lose 20.5. The total adds this up over the listed copies.
  double total = 0;
  for (const LostWear& w : lost) total += w.stored - w.incoming;
  PrintError("the import would lose " + FixedText(total) + " of booked tool wear; nothing was "
             "imported:");
  for (const LostWear& w : lost) {
    // The copy is stored from 0, so index 2 is told as copy 3, the number that tools set --copy
    // takes.
    PrintMessage("  tool " + w.tool + " copy " + std::to_string(w.copy + 1) + ": " +
                 FixedText(w.stored - w.incoming) + " (used " + FixedText(w.stored) +
                 " in the database, " + FixedText(w.incoming) + " in the file)");
  }
  PrintHint("export the tools first (usipost tools export) to carry the wear into the file, or "
            "give --force to replace it");
}

// The tool file is read in full before the database is opened. Since opening may create the
// database, the other order could leave a new one behind after a bad tool file.
int Import(const ParsedCommand& cmd) {
  // positional[0] is the word import itself, so one tool file makes a count of 2.
  if (cmd.positional.size() != 2) return UsageError(kToolsCommand, "tools import takes one tool file");
  std::vector<NamedTool> tools;
  std::string error;
  if (!ReadToolFile(cmd.positional[1], &tools, &error)) {
    PrintError(error);
    PrintMessage("nothing was imported");
    return 2;
  }
  ToolDatabase tdb;
  if (!Open(tdb, cmd, OpenMode::Create)) return 2;
  // The names must be listed before PutTools: afterwards the imported tools would be among them
  // and each would count as replaced.
  std::vector<std::string> existing;
  if (!ListToolNames(tdb, &existing, &error)) {
    PrintError(error);
    return 1;
  }
  int replaced = 0;
  for (const NamedTool& t : tools) {
    // Counts by exact name: with A and B in the database and B and C in the file, one tool is
    // replaced.
    for (const std::string& name : existing) replaced += name == t.first ? 1 : 0;
  }
  std::vector<LostWear> lost;
  const bool force = cmd.switches.count("--force") > 0;
  // The result has three cases: negative when the import was refused for the wear in lost, 0 for
  // an error told in error, and positive when the tools are stored. With --force no list is
  // passed, so there is none to report from.
  const int put = PutTools(tdb, tools, &error, force ? nullptr : &lost);
  if (put < 0) {
    ReportLostWear(lost);
    return 1;
  }
  if (put == 0) {
    PrintError(error);
    return 1;
  }
  std::printf("imported %s into %s (%d replaced)\n",
              Plural(static_cast<long long>(tools.size()), "tool", "tools").c_str(),
              DisplayText(tdb.path).c_str(), replaced);
  return 0;
}

int List(const ParsedCommand& cmd) {
  ToolDatabase tdb;
  if (!Open(tdb, cmd, OpenMode::MustExist)) return 2;
  std::vector<NamedTool> tools;
  if (!ReadAll(tdb, &tools)) return 1;
  std::printf("%-16s %-5s %10s  %s\n", "name", "kind", "dim0 (m)", "copies: T/D used of life (m)");
  for (const auto& [name, t] : tools) {
    std::string copies;
    for (int i = 0; i < kToolCopies; ++i) {
      // A negative T number marks a copy slot that is not in use.
      if (t.copyT[i] < 0) continue;
      char text[48];
      // A negative D number is shown as the T number: T 5 with D -1 prints as T5/D5. Two ints of
      // at most 11 characters each and the few fixed characters fit well within the 48 bytes.
      std::snprintf(text, sizeof text, "%sT%d/D%d ", copies.empty() ? "" : ", ", t.copyT[i],
                    t.copyD[i] < 0 ? t.copyT[i] : t.copyD[i]);
      copies += text + FixedText(t.copyUsed[i]) + " of " + FixedText(t.copyLife[i]);
    }
    std::printf("%-16s %-5s %10s  %s\n", DisplayText(name).c_str(), KindName(t.kind).c_str(),
                FixedText(t.dim0).c_str(), copies.empty() ? "(none)" : copies.c_str());
  }
  return 0;
}

int Show(const ParsedCommand& cmd) {
  if (cmd.positional.size() != 2) return UsageError(kToolsCommand, "tools show takes one tool name");
  ToolDatabase tdb;
  if (!Open(tdb, cmd, OpenMode::MustExist)) return 2;
  TOutil t;
  std::string error;
  // Negative is a database error and 0 a name that is not there; the two get different messages
  // but the same status.
  int found = GetTool(tdb, cmd.positional[1], &t, &error);
  if (found < 0) {
    PrintError(error);
    return 1;
  }
  if (found == 0) {
    PrintError("no tool " + cmd.positional[1] + " in " + tdb.path);
    return 1;
  }
  std::printf("%-16s %s\n", "name", DisplayText(cmd.positional[1]).c_str());
  // The rows come from the field table, so a field added to kToolFields appears here without a
  // change to this loop.
  for (const ToolField& f : kToolFields) {
    // The kind is recognised by its offset in TOutil rather than by its printed name, and is shown
    // as number and name together. The other fields are read by the accessor that matches their
    // declared type.
    std::string value = f.offset == offsetof(TOutil, kind)
                            ? std::to_string(t.kind) + " (" + KindName(t.kind) + ")"
                        : f.type == ToolFieldType::Integer ? std::to_string(ToolInteger(t, f))
                        : f.type == ToolFieldType::Real    ? JsonNumber(ToolReal(t, f))
                                                           : DisplayText(ToolText(t, f));
    std::printf("%-16s %-24s # %s\n", f.name, value.c_str(), f.meaning);
  }
  std::printf("\ncopy      T      D          life          used\n");
  for (int i = 0; i < kToolCopies; ++i) {
    if (t.copyT[i] < 0) continue;
    // T and D are printed as stored, so a D of -1 is visible here, whereas tools list shows the T
    // number in its place.
    std::printf("%4d %6d %6d %13s %13s\n", i + 1, t.copyT[i], t.copyD[i],
                FixedText(t.copyLife[i]).c_str(), FixedText(t.copyUsed[i]).c_str());
  }
  if (t.toolStepCount > 0) {
    std::printf("\nstep         depth        radius\n");
    // The count is a stored value, so the loop is also bounded by kToolSteps and cannot run past
    // the array.
    for (int i = 0; i < t.toolStepCount && i < kToolSteps; ++i) {
      std::printf("%4d %13s %13s\n", i, FixedText(t.toolSteps[i].z).c_str(),
                  FixedText(t.toolSteps[i].r).c_str());
    }
  }
  return 0;
}

int Export(const ParsedCommand& cmd) {
  ToolDatabase tdb;
  if (!Open(tdb, cmd, OpenMode::MustExist)) return 2;
  std::vector<NamedTool> tools;
  if (!ReadAll(tdb, &tools)) return 1;
  // The whole text is built in memory before the output is opened, so a database that cannot be
  // read leaves an existing export untouched.
  std::string text = ToolFileText(tools), error;
  const std::string output = OptionValue(cmd, "--output", "-");
  ReplacedFile file;
  // Without --force an existing file is refused here. "-" yields stdout itself, and the same write
  // and commit steps then serve both cases.
  if (!OpenReplacedFile(file, output, cmd.switches.count("--force") > 0, &error)) {
    PrintError(error);
    return 1;
  }
  // A failure of standard output is told once, when the command ends.
  if (std::fwrite(text.data(), 1, text.size(), file.file) != text.size()) {
    if (output == "-") NoteStandardOutputFailure(errno, false);
    AbandonReplacedFile(file);
    if (output != "-") PrintError("cannot write " + output + ": " + std::strerror(errno));
    return 1;
  }
  if (!CommitReplacedFile(file, &error)) {
    if (output != "-") PrintError(error);
    return 1;
  }
  return 0;
}

// A length option: absent gives NaN (not set); 0 with a message when it is not a number >= 0.
int LengthOption(const ParsedCommand& cmd, const char* name, double* value) {
  // NaN stands for an option not given, because 0 is a real value: --used 0 resets the wear. The
  // return value tells only whether the text was usable, so an absent option counts as success.
  auto given = cmd.values.find(name);
  *value = std::nan("");
  if (given == cmd.values.end()) return 1;
  return ParseNumberOption(given->second, 0, std::numeric_limits<double>::max(), value);
}

int Set(const ParsedCommand& cmd) {
  if (cmd.positional.size() != 2) return UsageError(kToolsCommand, "tools set takes one tool name");
  // Copies are numbered from 1 for people, as tools show and the export summary give them.
  const std::string copyText = OptionValue(cmd, "--copy", "");
  char* end = nullptr;
  const long number = std::strtol(copyText.c_str(), &end, 10);
  // The whole text must be a number: "3x" stops at the x and is refused. A number too large for
  // long becomes LONG_MAX and fails the upper bound, so the cast to int below is within range.
  if (copyText.empty() || *end != '\0' || number < 1 || number > kToolCopies)
    return UsageError(kToolsCommand, "tools set needs --copy N, N from 1 to " +
                                         std::to_string(kToolCopies));
  // --copy 3 becomes index 2 in the copy arrays.
  const int copy = static_cast<int>(number) - 1;
  double used, life;
  if (!LengthOption(cmd, "--used", &used) || !LengthOption(cmd, "--life", &life))
    return UsageError(kToolsCommand, "--used and --life take a length of 0 or more");
  // Two NaN values mean there is nothing to change, which is refused before the database is
  // opened.
  if (std::isnan(used) && std::isnan(life))
    return UsageError(kToolsCommand, "tools set needs --used, --life or both");
  ToolDatabase tdb;
  if (!Open(tdb, cmd, OpenMode::MustExist)) return 2;
  std::string error;
  const std::string& name = cmd.positional[1];
  // A length that was not given is passed on as NaN. The result is read as in GetTool: negative
  // for an error, 0 for an unknown name.
  int found = SetToolCopy(tdb, name, copy, used, life, &error);
  if (found < 0) PrintError(error);
  if (found == 0) PrintError("no tool " + name + " in " + tdb.path);
  if (found <= 0) return 1;
  TOutil t;
  // The tool is read back so that the line printed below shows the stored values, including the
  // length that was not given on the command line.
  if (GetTool(tdb, name, &t, &error) < 0) {
    PrintError(error);
    return 1;
  }
  std::printf("tool %s copy %d: %s of %s used\n", DisplayText(name).c_str(), copy + 1,
              FixedText(t.copyUsed[copy]).c_str(), FixedText(t.copyLife[copy]).c_str());
  return 0;
}

// An action receives the whole command line with its own name still in positional[0], which is why
// the actions that take one argument test for a count of 2.
struct ToolsAction {
  const char* name;
  int (*run)(const ParsedCommand& cmd);
};

constexpr ToolsAction kToolsActions[] = {
    {"import", Import}, {"list", List}, {"show", Show}, {"set", Set}, {"export", Export}};

}  // namespace

int RunToolsCommand(int argc, char** argv) {
  ParsedCommand cmd;
  std::string error;
  if (!ParseCommandLine(argc, argv, kToolsCommand, &cmd, &error)) return UsageError(kToolsCommand, error);
  // Help is answered before the check for an action, so usipost tools --help works without naming
  // one.
  if (cmd.help) {
    PrintCommandHelp(kToolsCommand, stdout);
    return 0;
  }
  if (cmd.positional.empty())
    return UsageError(kToolsCommand, "say what to do: import, list, show, set or export");
  for (const ToolsAction& action : kToolsActions) {
    // The left side is a std::string, so this compares the characters and not the pointers.
    if (cmd.positional[0] == action.name) return action.run(cmd);
  }
  // Reached only when no action matched. The names are taken from the same table, so a new action
  // is offered as a suggestion too; an empty answer from NearestKey adds none.
  std::vector<const char*> names;
  for (const ToolsAction& action : kToolsActions) names.push_back(action.name);
  const std::string nearest = NearestKey(cmd.positional[0], names.data(), names.size());
  return UsageError(kToolsCommand, "unknown tools action " + cmd.positional[0] +
                                       (nearest.empty() ? "" : "; did you mean " + nearest + "?"));
}

}  // namespace usipost::cli
