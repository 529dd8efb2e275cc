// usipost import: a G-code program as a job file, with its summary; and the import of a program
// given to usipost export in place of a job.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

#include "module/module_surface.h"
#include "cli/options/command_line.h"
#include "cli/commands/commands.h"
#include "cli/jobs/gcode_import.h"
#include "cli/reporting/host_messages.h"
#include "cli/reporting/standard_output.h"
#include "cli/jobs/job_file.h"
#include "cli/publishing/export_identity.h"
#include "cli/files/input_file.h"
#include "cli/files/interruption.h"
#include "cli/files/replaced_file.h"
#include "cli/text/text_escape.h"
#include "cli/tooldb/tool_database.h"
#include "cli/tooldb/tool_file.h"
#include "cli/tooldb/tool_table_file.h"
#include "gcode/program_import.h"

namespace usipost::cli {

namespace {

// The option names are looked up again as plain strings by the functions below, so a rename has to
// be made in both places. Entries with a value name are read from `values` (`--include` from
// `repeated`), those without one from `switches`.
constexpr OptionSpec kImportOptions[] = {
    {"-o", nullptr, "JOB.json", "the job file to write, - for standard output (default: the program's name with .json)"},
    {"--layer-per-tool", nullptr, nullptr, "put each toolpath in a layer of its own"},
    {"--tolerance", nullptr, "MM", "largest gap between an arc and the lines that replace it (0.01)"},
    {"--records-threshold", nullptr, "N",
     "toolpaths of more records go to record files beside the job (1000)"},
    {"--start", nullptr, "X,Y,Z", "where the tool stands before the first move (0,0,0: the work origin)"},
    {"--strict", nullptr, nullptr, "refuse M codes the import does not know instead of skipping them"},
    {"--max-blocks", nullptr, "N", "blocks the program may execute, loops counted each time round (1e9)"},
    {"--tool-table", nullptr, "FILE",
     "a LinuxCNC tool table (T1 P1 D6.0 ...; millimetres): the diameters G41 and G42 offset by"},
    {"--tools", nullptr, "TOOLS.db",
     "the tool database whose tools T1, T2, ... give diameters (default $USIPOST_TOOLS, else "
     "./tools.db when present)"},
    {"--travel-as-rapids", nullptr, nullptr,
     "feed moves with the spindle or laser off (M5, S0) become rapids (else only counted)"},
    {"--machine-origin", nullptr, "X,Y,Z",
     "where the machine's zero lies, in millimetres: G53, G28 and G30 moves become records "
     "(else left out)"},
    {"--include", nullptr, "DIR",
     "a folder of subroutine files (NAME.ngc), searched after the program's; repeatable"},
    {"--force", nullptr, nullptr, "replace a job file (and its record files) that already exists"},
    {"--quiet", nullptr, nullptr, "no summary"},
};

}  // namespace

// A constant at namespace scope is local to its file by default; `extern` lets the other files of
// the program refer to this one.
extern const CommandSpec kImportCommand = {
    "import",
    "import a G-code program as a job",
    "usipost import PROGRAM.nc|- [-o JOB.json|-] [--layer-per-tool] [--tolerance MM]\n"
    "       [--records-threshold N] [--start X,Y,Z] [--strict] [--machine-origin X,Y,Z]\n"
    "       [--tool-table FILE] [--tools TOOLS.db] [--travel-as-rapids] [--include DIR]...\n"
    "       [--force] [--quiet]",
    "Imports a G-code program (RS-274) as a job for usipost export (docs/gcode-import.md).\n"
    "Each tool change starts a toolpath named by the comment before it; arcs in the XY plane\n"
    "stay arcs, helical arcs and arcs in other planes become lines; drilling cycles become\n"
    "moves. Words that would change the path but cannot be followed stop the import with\n"
    "their line and column. Exit status: 0 imported, 1 the job could not be written, 2 bad\n"
    "arguments or a program that cannot be imported, 128 + the signal when interrupted (130\n"
    "Ctrl-C): no job is left. PROGRAM - reads standard input; -o -\n"
    "writes the job, with every record inline, to standard output (the default for a program\n"
    "from standard input) and the summary to stderr. An existing job is replaced only with --force.",
    kImportOptions,
    nullptr,
    "usipost import examples/part.nc -o part.json --layer-per-tool",
};

namespace {

constexpr double kMinToleranceMm = 1e-4;
constexpr double kMaxToleranceMm = 10;

std::string ErrorPlace(const std::string& program, const gcode::ImportError& e) {
  std::string place = e.file.empty() ? program : DisplayText(e.file);
  if (e.line > 0) place += ":" + std::to_string(e.line);
  if (e.line > 0 && e.column > 0) place += ":" + std::to_string(e.column);
  return place + ": " + e.message;
}

// "X, Y and Z" for the axes of a bit set.
std::string AxisList(unsigned axes) {
  // Bit 0 is X, bit 1 is Y and bit 2 is Z. The names are packed to the front first so that the
  // joining below knows which is last: 5 gives "X and Z", 7 gives "X, Y and Z", and 0 gives an
  // empty string.
  std::string names[3];
  int n = 0;
  for (int i = 0; i < 3; ++i) {
    if (axes & (1u << i)) names[n++] = std::string(1, "XYZ"[i]);
  }
  std::string s = names[0];
  for (int i = 1; i < n; ++i) s += (i == n - 1 ? " and " : ", ") + names[i];
  return s;
}

// "2 M codes the import does not know skipped (M62, M300; ...)", the first eight different ones
// named.
std::string SkippedMCodes(const gcode::ImportCounts& c) {
  // The list and the number before it come from different counts: the list names different codes,
  // the number is of all those skipped, so it can be larger than the list is long.
  std::string codes;
  for (int i = 0; i < c.unknownMCodeCount; ++i) {
    codes += (i ? ", M" : "M") + std::to_string(c.unknownMCodes[i]);
  }
  return Plural(c.unknownMSkipped, "M code", "M codes") + " the import does not know skipped (" +
         codes + "; --strict refuses them)";
}

// What the import took of the dialects CAM posts write: one line for each kind it met, with the
// first line it met it at.
struct DialectNote {
  // `one` and `many` are the two forms handed to Plural; `meaning` follows the counted noun, so it
  // must read well after either.
  const char* one;
  const char* many;
  const char* meaning;
};

// Indexed by the dialect kind, so the rows must stay in the order of the kinds in the gcode
// library. A kind added there without a row here would get null pointers, from which DialectNotes
// would build strings.
constexpr DialectNote kDialectNotes[gcode::kDialectKinds] = {
    {"arc", "arcs", "with a zero centre word along the plane's normal (K0 in G17) taken as none"},
    {"\"%\" line", "\"%\" lines", "with text after it (a program name) taken as \"%\""},
    {"file name", "file names", "as the first line skipped"},
    {"message", "messages", "after M117, M0 or M1 skipped"},
    {"grbl command", "grbl commands", "(\"$H\", \"$X\") skipped"},
    {"block", "blocks", "of words of an M code the import skips (M66 P2 L0) skipped"},
    {"feed move", "feed moves",
     "with the spindle or laser off (M5, S0): travel, not cuts (--travel-as-rapids writes them "
     "as rapids)"},
};

std::string DialectNotes(const gcode::ImportCounts& c, bool travelAsRapids) {
  std::string s;
  for (int kind = 0; kind < gcode::kDialectKinds; ++kind) {
    if (c.dialect[kind] == 0) continue;
    const DialectNote& note = kDialectNotes[kind];
    // Travel moves are the one kind whose text depends on an option: with `--travel-as-rapids`
    // they were rewritten, so the table's hint to use that switch would mislead.
    const bool rapids = kind == gcode::kTravelMoves && travelAsRapids;
    s += "  " + Plural(c.dialect[kind], note.one, note.many) + " " +
         (rapids ? std::string("with the spindle or laser off (M5, S0) written as rapids")
                 : std::string(note.meaning)) +
         " (first at line " + std::to_string(c.dialectLine[kind]) + ")\n";
  }
  return s;
}

// Only the last extension is replaced: part.nc becomes part.json, a.b.nc becomes a.b.json, and a
// name without an extension gains one. A program already named part.json maps to itself, which
// RunImportCommand refuses.
std::string DefaultJobPath(const std::string& program) {
  return std::filesystem::path(program).replace_extension(".json").string();
}

// "X,Y,Z" as three numbers.
bool ParseStart(const std::string& text, double start[3]) {
  // Each number must end exactly at its separator, a comma after the first two and the end of the
  // text after the third. So "1,2" fails at the second number and "1,2,3,4" at the third.
  const char* p = text.c_str();
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    // The range test is written negated so that a NaN, for which every comparison is false, is
    // refused along with infinities and values beyond 1e9.
    if (end == p || !(std::fabs(v) <= 1e9) || *end != (i < 2 ? ',' : '\0')) return false;
    // Values are stored as they are read, so after a false return the first elements may already
    // have changed; callers must not go on with them.
    start[i] = v;
    // After the third number this points one past the terminator, but the loop ends before it is
    // read.
    p = end + 1;
  }
  return true;
}

// The program's path as a name of the job: bytes a name cannot hold become "_", as the module
// would print them, so the job file written can be read back.
std::string AsJobName(std::string text) {
  // Bytes are replaced one for one, so the name keeps its length.
  for (char& c : text) c = NameByte(c);
  return text;
}

// The diameters of the tools named T1, T2, ... in the tool database at `path`, for the tools
// `diameters` does not hold yet. A database the user named (`given`) must be read; another only
// warns when it cannot be. False after printing why not.
bool ReadDatabaseDiameters(const std::string& path, bool given, std::map<int, double>* diameters) {
  // A default database that is absent is normal and passes silently. A path the user named goes on
  // to the open call, where MustExist turns absence into an error.
  if (!given && !std::filesystem::exists(path)) return true;
  std::string error;
  ToolDatabase tdb;
  std::vector<NamedTool> tools;
  // The tools are read only if the database opened, so `error` holds the reason from whichever
  // step failed first.
  if (!OpenToolDatabase(tdb, path, OpenMode::MustExist, 10000, &error) ||
      !ReadAllTools(tdb, &tools, &error)) {
    if (given) {
      PrintError(error);
    } else {
      PrintWarning(error + " (tool diameters not read)");
    }
    // The same failure stops the import for a named database and is survived for the default one,
    // where the diameters are simply missing.
    return !given;
  }
  // The database keeps `dim0` in metres while the import wants millimetres: 0.006 becomes 6.
  constexpr double kMillimetresPerMetre = 1000;
  for (const NamedTool& tool : tools) {
    const std::string& name = tool.first;
    // Accepts "T" followed by one to eight digits; the length limit keeps the number at 99999999
    // or less, within an int for atoi. "T6" and "T06" both mean tool 6, and the first one read is
    // kept. Other names carry no tool number and are passed over.
    if (name.size() < 2 || name.size() > 9 || name[0] != 'T' ||
        name.find_first_not_of("0123456789", 1) != std::string::npos) {
      continue;
    }
    // A tool the table gives keeps the table's diameter.
    diameters->emplace(std::atoi(name.c_str() + 1), tool.second.dim0 * kMillimetresPerMetre);
  }
  return true;
}

// The diameters cutter compensation offsets by: of the tool table given, else of the tools
// named T1, T2, ... in the tool database (of --tools, else the default one when there is one;
// the default one only warns when it cannot be read). False after printing why not.
bool ReadToolDiameters(const ParsedCommand& cmd, ProgramImport* import) {
  // The table has to be read before the database, because the database only fills numbers that are
  // still free. With tool 1 in the table and tools 1 and 2 in the database, tool 1 keeps the
  // table's diameter and tool 2 gets the database's.
  std::string error;
  if (cmd.values.count("--tool-table") &&
      !ReadToolTable(cmd.values.at("--tool-table"), &import->toolDiametersMm, &error)) {
    PrintError(error);
    return false;
  }
  return ReadDatabaseDiameters(OptionValue(cmd, "--tools", DefaultToolDatabase()),
                               cmd.values.count("--tools") > 0, &import->toolDiametersMm);
}

}  // namespace

// Opens the job writer, lets the G-code reader push records into it through a sink, then closes
// it. Returns the exit status: 0 done, 1 the job could not be written, 2 the program could not be
// imported, or the status of the signal; any other value than 0 comes with `error` filled in.
// `import` must stay in place during the call, since the options point into it.
int ImportProgramToJob(ProgramImport& import, std::string* error) {
  // The lookup is installed only when there are diameters to offer and the caller has set none of
  // its own.
  if (!import.toolDiametersMm.empty() && import.options.toolDiameterMm == nullptr) {
    import.options.toolContext = &import.toolDiametersMm;
    import.options.toolDiameterMm = [](void* context, int tool) {
      // The callback captures nothing, so the map reaches it through the context pointer.
      const auto& diameters = *static_cast<const std::map<int, double>*>(context);
      const auto found = diameters.find(tool);
      // A negative diameter stands for a tool with no known one, so it cannot be confused with a
      // real size.
      return found == diameters.end() ? -1.0 : found->second;
    };
  }
  JobWriter writer;
  // `programName` is filled only for standard input, where `programPath` is a temporary file the
  // user never named. Messages and the job's own fields must therefore prefer the name.
  const std::string name = import.programName.empty() ? import.programPath : import.programName;
  writer.jobPath = import.jobPath;
  writer.inputFile = import.programName.empty() ? AsJobName(import.programPath) : "-";
  writer.outputName = import.programName.empty()
                          ? AsJobName(std::filesystem::path(import.programPath).stem().string())
                          : "stdin";
  writer.comment = "imported from " + AsJobName(std::filesystem::path(name).filename().string()) +
                   " by usipost import; coordinates in metres";
  writer.recordsThreshold = import.recordsThreshold;
  writer.layerPerTool = import.options.layerPerTool;
  writer.force = import.force;
  // From here on the writer is open, so each later failure has to go through AbandonJobWriter
  // before returning.
  if (!OpenJobWriter(writer, error)) return 1;
  gcode::ImportError importError{};
  // The program's messages go to the user as they come; Ctrl-C ends the import at once.
  if (import.options.note == nullptr) {
    import.options.note = [](void* context, long long line, const char* kind,
                             const std::string& text) {
      // Notes go to stderr because standard output may be carrying the job itself.
      std::fprintf(stderr, "usipost: note: %s:%lld: %s: %s\n",
                   static_cast<const std::string*>(context)->c_str(), line, kind, text.c_str());
    };
    import.options.noteContext = const_cast<std::string*>(&name);
  }
  if (import.options.interrupted == nullptr) import.options.interrupted = Interruption;
  const gcode::RecordSink sink = JobWriterSink(writer);
  // Records are written while the program is being read, so an error late in the program finds a
  // partly written job, which the branch below discards.
  if (!gcode::ImportProgramFile(import.programPath.c_str(), import.options, sink, &import.counts,
                                &importError)) {
    AbandonJobWriter(writer);
    *error = ErrorPlace(name, importError);
    // An interruption also surfaces as a failed import, so the signal is asked for first;
    // otherwise Ctrl-C (signal 2) would end as a bad program instead of with status 130.
    if (const int signal = Interruption(); signal != 0) return InterruptedStatus(signal);
    // A failure of the sink to write is told apart from a fault in the program, giving 1 and 2.
    return importError.writeFailed ? 1 : 2;
  }
  // Closing can fail as well, and a job that did not close is discarded like one that did not
  // import.
  if (!CloseJobWriter(writer, error)) {
    AbandonJobWriter(writer);
    return 1;
  }
  import.recordFiles = writer.recordFiles;
  return 0;
}

std::string ImportSummary(const ProgramImport& import) {
  const gcode::ImportCounts& c = import.counts;
  // Two of the four record counters are arcs and are shown as one figure. Counts of 10, 80, 4 and
  // 6 read as "100 records (10 rapid, 80 line, 10 arc)".
  const long long arcs = c.records[2] + c.records[3];
  const long long records = c.records[0] + c.records[1] + arcs;
  std::string s =
      "imported " + DisplayText(import.programName.empty() ? import.programPath : import.programName) + ": " + Plural(c.lines, "line", "lines") +
      ", " + Plural(c.toolpaths, "toolpath", "toolpaths") + " in " +
      Plural(c.layers, "layer", "layers") + ", " + Plural(records, "record", "records") + " (" +
      std::to_string(c.records[0]) + " rapid, " + std::to_string(c.records[1]) + " line, " +
      std::to_string(arcs) + " arc)\n";
  // From here each line appears only when its count is above zero, so a plain program gets a short
  // summary.
  if (c.arcsAsLines > 0) {
    char tolerance[32];
    std::snprintf(tolerance, sizeof tolerance, "%g", import.options.toleranceMm);
    s += "  " + Plural(c.arcsAsLines, "arc", "arcs") +
         " (helical or outside the XY plane) made into " + Plural(c.arcLines, "line", "lines") +
         " within " + tolerance + " mm\n";
  }
  if (c.arcsSplit > 0) {
    s +=
        "  " + Plural(c.arcsSplit, "arc", "arcs") + " of more than half a turn split into pieces\n";
  }
  if (c.holes > 0) s += "  " + Plural(c.holes, "hole", "holes") + " of drilling cycles expanded\n";
  if (c.machinePlaceMoves > 0) {
    s += "  " + Plural(c.machinePlaceMoves, "move", "moves") +
         " to machine positions (G28, G30, G53) left out (their axes unknown until given again)\n";
  }
  if (c.unknownMSkipped > 0) s += "  " + SkippedMCodes(c) + "\n";
  s += DialectNotes(c, import.options.travelAsRapids);
  if (c.endLine > 0) s += "  program end at line " + std::to_string(c.endLine) + "\n";
  for (const std::string& file : import.recordFiles)
    s += "  records in " + DisplayText(file) + "\n";
  // RunImportCommand puts "-" back into `jobPath` before asking for the summary; otherwise this
  // would name a temporary file that is about to be deleted.
  s += import.jobPath == "-" ? "wrote the job to standard output\n"
                              : "wrote " + DisplayText(import.jobPath) + "\n";
  return s;
}

// Decides by content, except for names ending in ".json". A file that cannot be opened or is empty
// counts as no program, which leaves it to the job reader to report.
bool IsProgramFile(const std::string& path) {
  // A file named as a job is read as one, so that a damaged job is reported as bad JSON.
  if (path.size() >= 5 && path.compare(path.size() - 5, 5, ".json") == 0) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char start[4096];
  // Only the first 4096 bytes are looked at; ReadJobOrProgram uses the same length for standard
  // input, so both are judged alike.
  const ssize_t n = read(fd, start, sizeof start);
  close(fd);
  return n > 0 && gcode::LooksLikeProgram(std::string_view(start, static_cast<size_t>(n)));
}

std::string StartWarning(const ProgramImport& import) {
  const gcode::ImportCounts& c = import.counts;
  // A start line of 0 means the program gave its position before moving, and the empty result
  // tells callers to print nothing.
  if (c.startLine == 0) return "";
  char start[96];
  std::snprintf(start, sizeof start, "%g, %g, %g", import.options.start[0],
                import.options.start[1], import.options.start[2]);
  // The text carries its own "warning: " prefix because callers print it with PrintMessage, not
  // PrintWarning.
  return "warning: " + DisplayText(import.programPath) + ":" + std::to_string(c.startLine) +
         ": the program moves before it gives " + AxisList(c.startAxes) +
         ": the tool is taken to start at X, Y, Z " + start +
         " (the work origin unless --start X,Y,Z gives another)";
}

TemporaryJob::~TemporaryJob() {
  // An empty `dir` means no folder was made, and nothing is touched. Otherwise the folder goes
  // with all its contents, so anything worth keeping must be copied or read out before the object
  // ends.
  if (dir.empty()) return;
  std::error_code ignored;
  // The overload with an error code reports a failed removal there instead of throwing out of a
  // destructor.
  std::filesystem::remove_all(dir, ignored);
}

bool MakeTemporaryFolder(const char* purpose, TemporaryJob* temporary, std::string* error) {
  const char* tmp = std::getenv("TMPDIR");
  // An unset and an empty TMPDIR both fall back to /tmp.
  const std::string parent = tmp != nullptr && *tmp ? tmp : "/tmp";
  // A second Ctrl-C or a kill during an import leaves its folder: the next one clears it.
  if (const LeftoverSweep sweep = RemoveLeftoverFolders(parent); sweep.files > 0) {
    PrintMessage("removed " + std::to_string(sweep.files) + " temporary files (" +
                 std::to_string(sweep.bytes) + " bytes) that stopped exports left in " + parent);
  }
  std::string pattern = TemporaryFolderPattern(parent);
  // mkdtemp creates the folder and writes its final name over the placeholder characters, so
  // `pattern` must be a modifiable string and holds the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    *error = std::string("cannot make a folder for ") + purpose + ": " + std::strerror(errno);
    return false;
  }
  // Set only once the folder exists, so the destructor has nothing to remove after a failure.
  temporary->dir = pattern;
  return true;
}

namespace {

bool ReadStandardInput(std::string* text, std::string* error) {
  char chunk[65536];
  // fread returns 0 both at the end of the input and on an error; the ferror test after the loop
  // tells them apart.
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;) text->append(chunk, n);
  if (!std::ferror(stdin)) return true;
  *error = "cannot read standard input: " + std::string(std::strerror(errno));
  return false;
}

// Standard input saved as a file of the temporary folder, for the import that reads files.
int SaveStandardInput(const std::string& text, TemporaryJob* temporary, std::string* path,
                      std::string* error) {
  // Returns 1 for success and 0 for failure, unlike the functions here that return an exit status.
  if (!MakeTemporaryFolder("standard input", temporary, error)) return 0;
  *path = temporary->dir + "/stdin.nc";
  std::FILE* f = std::fopen(path->c_str(), "wb");
  const bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose stands first so that the file is closed even after a short write. Its own result counts
  // too, since buffered bytes may reach the disk only then and a full disk shows up here.
  if ((f != nullptr && std::fclose(f) != 0) || !ok) {
    *error = "cannot keep standard input in " + *path + ": " + std::strerror(errno);
    return 0;
  }
  return 1;
}

// Copies a finished job file to standard output.
int CopyToStandardOutput(const std::string& path, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return 0;
  }
  char chunk[65536];
  bool ok = true;
  for (std::size_t n; ok && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) {
    ok = std::fwrite(chunk, 1, n, stdout) == n;
  }
  // Kept before fclose, which may overwrite errno and with it the reason for a failed write.
  const int reason = errno;
  std::fclose(f);
  // Small jobs may sit wholly in the stdio buffer, so the copy counts as done only after a flush
  // that succeeds.
  if (ok && std::fflush(stdout) == 0) return 1;
  // With the writes in order the flush is what failed and errno is fresh; otherwise the value
  // saved before fclose is the right one.
  const int why = ok ? errno : reason;
  NoteStandardOutputFailure(why, true);  // told here, with what it means for the job
  *error = "cannot write to standard output: " + std::string(std::strerror(why));
  return 0;
}

}  // namespace

// Sorts the input into a job file, job text on standard input, a program file, or a program on
// standard input. Programs are imported into a job in the temporary folder and read back through
// ReadJobFile like any other. Returns 0, or an exit status with `error` filled in; the caller owns
// `temporary` and so decides how long that folder lives.
int ReadJobOrProgram(const std::string& path, reference_host::MemJob* job, TemporaryJob* temporary,
                     std::string* error, const std::string& toolsPath) {
  if (std::string refusal = NotARegularFile(path, "the job"); !refusal.empty()) {
    *error = refusal;
    return 2;
  }
  ProgramImport import;
  import.programPath = path;
  const bool programFile = path != "-" && IsProgramFile(path);  // its start read once
  // The export reports a database it cannot read itself: here it only gives diameters.
  if (!toolsPath.empty() && (path == "-" || programFile)) {
    // The result can be ignored: with `given` false a failure only warns and the function returns
    // true.
    ReadDatabaseDiameters(toolsPath, false, &import.toolDiametersMm);
  }
  if (path == "-") {
    std::string text;
    if (!ReadStandardInput(&text, error)) return 2;
    const std::string_view start = std::string_view(text).substr(0, 4096);
    if (!gcode::LooksLikeProgram(start)) {
      // Input that does not look like a program is taken as job JSON and parsed straight from
      // memory, with no temporary file.
      return ReadJobText(text, "standard input", ".", job, error) ? 0 : 2;
    }
    // This points `programPath` at the saved copy; the name set next keeps messages of the import
    // speaking of standard input.
    if (!SaveStandardInput(text, temporary, &import.programPath, error)) return 1;
    import.programName = "standard input";
  } else if (!programFile) {
    return ReadJobFile(path, job, error) ? 0 : 2;
  } else if (!MakeTemporaryFolder("the imported program", temporary, error)) {
    return 1;
  }
  import.jobPath = temporary->dir + "/" +
                   std::filesystem::path(import.programPath).stem().string() + ".json";
  // The import's own status is passed on, so an interruption or a failed write is not flattened
  // into 2.
  if (const int status = ImportProgramToJob(import, error); status != 0) return status;
  if (std::string warning = StartWarning(import); !warning.empty()) PrintMessage(warning);
  if (import.counts.unknownMSkipped > 0) {
    PrintWarning(DisplayText(path) + ": " + SkippedMCodes(import.counts));
  }
  return ReadJobFile(import.jobPath, job, error) ? 0 : 2;
}

// Takes the import's numbers and switches from the command line: -1 when they read, else the
// exit status of the usage error already printed.
int ReadImportOptions(ParsedCommand& cmd, ProgramImport& import) {
  import.force = cmd.switches.count("--force") > 0;
  import.options.layerPerTool = cmd.switches.count("--layer-per-tool") > 0;
  if (cmd.values.count("--tolerance") &&
      !ParseNumberOption(cmd.values["--tolerance"], kMinToleranceMm, kMaxToleranceMm,
                         &import.options.toleranceMm)) {
    return UsageError(kImportCommand, "--tolerance takes millimetres from 0.0001 to 10");
  }
  double threshold = static_cast<double>(kDefaultRecordsThreshold);
  // The value is read as a double and must survive a round trip through an integer: 2.5 becomes 2
  // and is refused. The limit of 1e9 keeps that conversion in range.
  if (cmd.values.count("--records-threshold") &&
      (!ParseNumberOption(cmd.values["--records-threshold"], 0, 1e9, &threshold) ||
       threshold != static_cast<double>(static_cast<long long>(threshold)))) {
    return UsageError(kImportCommand, "--records-threshold takes a whole number of records");
  }
  import.recordsThreshold = static_cast<long long>(threshold);
  import.options.strict = cmd.switches.count("--strict") > 0;
  double maxBlocks = 1e9;
  // Up to 1e15 a double still holds every whole number exactly, so the floor test and the
  // conversion after it lose nothing.
  if (cmd.values.count("--max-blocks") &&
      (!ParseNumberOption(cmd.values["--max-blocks"], 1, 1e15, &maxBlocks) ||
       maxBlocks != std::floor(maxBlocks))) {
    return UsageError(kImportCommand, "--max-blocks takes a whole number of blocks");
  }
  import.options.maxBlocks = static_cast<long long>(maxBlocks);
  // Folders are added in the order given on the command line, and one that is no folder stops the
  // command before anything is read.
  for (const std::string& folder : cmd.repeated["--include"]) {
    if (!std::filesystem::is_directory(folder)) {
      return UsageError(kImportCommand, "--include takes a folder: " + DisplayText(folder) + " is none");
    }
    import.options.includeFolders.push_back(folder);
  }
  if (cmd.values.count("--start") && !ParseStart(cmd.values["--start"], import.options.start)) {
    return UsageError(kImportCommand, "--start takes X,Y,Z: three numbers in the program's units");
  }
  // A separate flag records that an origin was given, because 0,0,0 is a valid origin and could
  // not be told from the default.
  if (cmd.values.count("--machine-origin")) {
    if (!ParseStart(cmd.values["--machine-origin"], import.options.machineOrigin)) {
      return UsageError(kImportCommand, "--machine-origin takes X,Y,Z: three numbers in millimetres");
    }
    import.options.machineOriginGiven = true;
  }
  import.options.travelAsRapids = cmd.switches.count("--travel-as-rapids") > 0;
  // Last, so that mistakes in the other options are reported before the table or database is
  // opened. The reason has already been printed, and only the status is returned.
  if (!ReadToolDiameters(cmd, &import)) return 2;
  return -1;
}

int RunImportCommand(int argc, char** argv) {
  ParsedCommand cmd;
  std::string error;
  // A status of 0 or more means the command is already finished; a negative one means carry on.
  // ReadImportOptions follows the same convention.
  if (int status = ReadCommandLine(argc, argv, kImportCommand, &cmd); status >= 0) return status;
  if (cmd.positional.size() != 1) return UsageError(kImportCommand, "give exactly one program");
  ProgramImport import;
  import.programPath = cmd.positional[0];
  const bool fromInput = import.programPath == "-";
  import.jobPath = OptionValue(cmd, "-o", fromInput ? "-" : DefaultJobPath(import.programPath));
  if (int status = ReadImportOptions(cmd, import); status >= 0) return status;
  // Installed before the first file or folder is made, so that an interruption leads through the
  // cleanup below rather than ending the process on the spot.
  CatchInterruptions();
  // Tested before the check for an existing job, so `--force` cannot let the job overwrite its own
  // source. It also catches the default name of a program that already ends in .json.
  if (!fromInput &&
      std::filesystem::path(import.jobPath) == std::filesystem::path(import.programPath)) {
    return UsageError(kImportCommand, "the job file would replace the program");
  }
  if (std::string refusal = NotARegularFile(import.programPath, "the program"); !refusal.empty()) {
    PrintError(refusal);
    return 2;
  }
  const bool toOutput = import.jobPath == "-";
  // Checked before any input is read, so the user learns of it without waiting for an import.
  if (!toOutput && !import.force && std::filesystem::exists(import.jobPath)) {
    PrintError(ExistsText(import.jobPath));
    return 1;
  }
  // Declared at this level so that the folder lasts until the function returns, and is removed on
  // every path out of it.
  TemporaryJob temporary;  // standard input as a file, and the job bound for standard output
  if (fromInput) {
    std::string text;
    import.programName = "standard input";
    import.options.programFolder = ".";  // its subroutine files are looked for where the user is
    if (!ReadStandardInput(&text, &error) ||
        !SaveStandardInput(text, &temporary, &import.programPath, &error)) {
      PrintError(error);
      return 1;
    }
  }
  if (toOutput) {
    // A program from standard input has already made a folder, which is used again; only a program
    // file with its job bound for standard output needs one made here.
    if (temporary.dir.empty() && !MakeTemporaryFolder("the job", &temporary, &error)) {
      PrintError(error);
      return 1;
    }
    import.jobPath = temporary.dir + "/stdin.json";
    import.recordsThreshold = std::numeric_limits<long long>::max();  // no file beside the job
  }
  int status = ImportProgramToJob(import, &error);
  // The job is copied only once it is complete, so a failed import leaves nothing on standard
  // output for a following program to read.
  if (status == 0 && toOutput && !CopyToStandardOutput(import.jobPath, &error)) status = 1;
  if (status != 0) {
    PrintError(error);
    PrintMessage("no job was written");
    return status;
  }
  if (toOutput) import.jobPath = "-";
  if (std::string warning = StartWarning(import); !warning.empty()) PrintMessage(warning);
  // With the job on standard output, the summary goes to stderr.
  if (cmd.switches.count("--quiet") == 0) {
    std::fputs(ImportSummary(import).c_str(), toOutput ? stderr : stdout);
  }
  return 0;
}

}  // namespace usipost::cli
