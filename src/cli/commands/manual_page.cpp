// The manual page usipost(1), made from the command table (usipost --manual, at build time): the
// synopsis, every command with its usage, description, options and example, and what the
// command reads from its environment.
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/commands/command_table.h"
#include "cli/commands/help_documents.h"
#include "usipost_version.h"

namespace usipost::cli {

namespace {

// Every status the command exits with; an interrupted command exits with 128 + the signal.
struct ExitStatus {
  int code;
  // Already roff, since it is printed without Roff(): a minus is written \\- here, and passing it
  // through Roff() would escape its backslash a second time.
  const char* meaning;
};
// The manual page lists these in this order. The statuses themselves are set elsewhere, such as
// the 2 in Dispatch and the 1 in CheckStandardOutput, so a change there has to be repeated here by
// hand.
constexpr ExitStatus kExitStatuses[] = {
    {0, "the command did its work; also when the reader of its standard output closed the pipe "
        "(usipost keys | head \\-1): the command then ends at once and quietly, as other "
        "filters do"},
    {1, "the work failed: an export the module refused, a file that could not be written, "
        "standard output lost (told once, with the reason)"},
    {2, "bad arguments or input"},
    {129, "stopped by SIGHUP (the terminal closed); nothing of an export is published, no "
          "job of an import left"},
    {130, "stopped by SIGINT (Ctrl\\-C); nothing of an export is published, no job of an "
          "import left"},
    {141, "an export whose standard output or error was closed before it was published: it "
          "ends at once and quietly, nothing of it published"},
    {143, "stopped by SIGTERM; nothing of an export is published, no job of an import left"},
};

}  // namespace

namespace {

// A text as roff reads it: backslashes and minus signs escaped, no line read as a request.
std::string Roff(std::string_view text) {
  std::string out;
  // The text is taken to begin an output line; where it lands in mid-line instead, the extra \&
  // prints nothing.
  bool lineStart = true;
  for (char c : text) {
    // roff takes a line that begins with a dot or an apostrophe as a request. The zero-width \&
    // goes in front and the character itself is still added below, so ./tools.db becomes
    // \&./tools.db.
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      // A bare minus may be set as a hyphen, which breaks options copied from the page; --tools
      // becomes \-\-tools.
      out += "\\-";
    } else {
      out += c;
    }
    lineStart = c == '\n';
  }
  return out;
}

// A description: its lines as they stand, since lists and tables in it are laid out by hand.
void PrintDescription(std::FILE* out, const char* text) {
  // Between .nf and .fi roff keeps the line breaks; outside them it would join the lines into a
  // paragraph.
  std::fprintf(out, ".nf\n%s\n.fi\n", Roff(text).c_str());
}

// alias and value may be null and are then left out. With alias -o, name --out and value FILE the
// tag line reads \fB\-o\fR, \fB\-\-out\fR \fIFILE\fR.
void PrintOption(std::FILE* out, const OptionSpec& o) {
  // .TP takes the next line as the tag and what follows as its indented text, so no newline may
  // come before the one that precedes the help.
  std::fprintf(out, ".TP\n");
  if (o.alias != nullptr) std::fprintf(out, "\\fB%s\\fR, ", Roff(o.alias).c_str());
  std::fprintf(out, "\\fB%s\\fR", Roff(o.name).c_str());
  if (o.value != nullptr) std::fprintf(out, " \\fI%s\\fR", Roff(o.value).c_str());
  std::fprintf(out, "\n%s\n", Roff(o.help).c_str());
}

void PrintCommand(std::FILE* out, const CommandSpec& spec) {
  // The full stop after the summary is added here, so the table's summaries go without one. The
  // name is printed as it stands, inside the quotes of .SS.
  std::fprintf(out, ".SS \"usipost %s\"\n%s.\n.PP\n.nf\n%s\n.fi\n.PP\n", spec.name,
               Roff(spec.summary).c_str(), Roff(spec.usage).c_str());
  PrintDescription(out, spec.description);
  for (const OptionSpec& o : spec.options) PrintOption(out, o);
  std::fprintf(out, ".PP\nExample:\n.PP\n.RS\n.nf\n%s\n.fi\n.RE\n", Roff(spec.example).c_str());
}

}  // namespace

// Writes the page from top to bottom in one pass and checks no write; for standard output,
// CheckStandardOutput reports a failure at the end.
void PrintManualPage(std::FILE* out) {
  std::fprintf(out,
               ".\\\" usipost(1), made by usipost --manual from the command's own table.\n"
               ".TH USIPOST 1 \"\" \"usipost %s\" \"User Commands\"\n"
               ".SH NAME\nusipost \\- export machining jobs with the usipost post\\-processor "
               "module, and show what came out\n"
               ".SH SYNOPSIS\n.B usipost\n.I COMMAND\n[\\fIARGS\\fR ...]\n.br\n.B usipost\n",
               USIPOST_VERSION);
  for (const OptionSpec& o : GlobalOptions()) std::fprintf(out, "[\\fB%s\\fR] ", Roff(o.name).c_str());
  // The leading newline ends the line of bracketed options, as .SH is a request only at the start
  // of a line.
  std::fprintf(out,
               "\n.SH DESCRIPTION\n"
               "usipost is a host for the post\\-processor module libusipost.so: it loads the "
               "module, serves it a job from files and a tool database, and publishes the machine "
               "programs it writes. It also imports G\\-code programs as jobs, keeps the tool "
               "database, and shows programs as tables and pictures.\n"
               ".PP\nA file argument of \\fB\\-\\fR is standard input for a job or a G\\-code "
               "program, and standard output where the command writes a file.\n"
               ".SH OPTIONS\n");
  for (const OptionSpec& o : GlobalOptions()) PrintOption(out, o);
  std::fprintf(out, ".SH COMMANDS\n");
  // The commands appear in table order, and each needs a spec that is not null.
  for (const Command& c : Commands()) PrintCommand(out, *c.spec);
  std::fprintf(out, ".SH EXIT STATUS\n");
  for (const ExitStatus& e : kExitStatuses) std::fprintf(out, ".TP\n.B %d\n%s\n", e.code, e.meaning);
  std::fprintf(out,
               ".SH ENVIRONMENT\n"
               ".TP\n.B USIPOST_TOOLS\nthe tool database when no \\fB\\-\\-tools\\fR or "
               "\\fB\\-\\-db\\fR is given (else ./tools.db)\n"
               ".TP\n.B SOURCE_DATE_EPOCH\nthe date the programs print, in seconds since 1970, "
               "for reproducible programs\n"
               ".TP\n.B TMPDIR\nwhere a G\\-code program given to export is imported\n"
               ".SH FILES\n"
               "The module is loaded from the library folder beside the command's own folder "
               "(lib/ beside bin/), or from \\fB\\-\\-module\\fR \\fIPATH\\fR.\n"
               ".SH SEE ALSO\nThe documentation in the doc folder of usipost: README.md and "
               "docs/*.md (job format, profile keys, templates, tool database, G\\-code import).\n");
}

}  // namespace usipost::cli
