// usipost export: one job through the module, from files to files. What can be known before the
// first byte is checked first (the profile, the job's depths against the Z band, its tools, the
// output names and folder); the reference host then serves the module, its backends sending
// output to the publisher (temporary files), tools to the SQLite tool database (saves kept until
// publication) and messages and progress to stderr. Only a whole export is published and booked.
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "module/module_surface.h"
#include "cli/options/command_line.h"
#include "cli/commands/commands.h"
#include "cli/profiles/depth_band.h"
#include "cli/jobs/gcode_import.h"
#include "cli/profiles/profile_overrides.h"
#include "cli/reporting/host_messages.h"
#include "cli/jobs/job_file.h"
#include "cli/programs/arc_centre_frame.h"
#include "cli/publishing/module_loader.h"
#include "cli/publishing/export_identity.h"
#include "cli/files/interruption.h"
#include "cli/publishing/output_publisher.h"
#include "cli/publishing/publication.h"
#include "cli/commands/export_preflight.h"
#include "cli/reporting/progress.h"
#include "cli/text/text_escape.h"
#include "cli/profiles/travel_report.h"
#include "cli/tooldb/tool_database.h"
#include "cli/views/view_page.h"
#include "cli/tooldb/tool_fields.h"
#include "cli/profiles/profile_check.h"
#include "reference_host/memory_host.h"

namespace usipost::cli {
namespace {

constexpr OptionSpec kExportOptions[] = {
    {"--profile", nullptr, "MACHINE.ini", "the machine profile (required)"},
    {"--section", nullptr, "NAME", "the profile section of the machine (required)"},
    {"--tools", nullptr, "TOOLS.db", "the tool database (default $USIPOST_TOOLS, else ./tools.db)"},
    {"--out", nullptr, "DIR", "where the output files go (default: the current folder)"},
    {"--name", nullptr, "PATTERN", "output file names from {job}, {n}, {ext} (default {job}-{n}.{ext})"},
    {"--ext", nullptr, "EXT", "the extension {ext} (default nc)"},
    {"--module", nullptr, "PATH", "the module to load (default: lib/libusipost.so beside bin/)"},
    {"--wait", nullptr, "SECONDS", "how long to wait for a locked tool database (default 10)"},
    {"--listing", nullptr, nullptr, "keep an exact index of the writes, FILE.idx, beside each file"},
    {"--view", nullptr, nullptr, "write the 3D view FILE.html beside each file (implies --listing)"},
    {"--force", nullptr, nullptr, "replace output files that already exist"},
    {"--keep-partial", nullptr, nullptr, "after a failure, keep what was written as FILE.partial"},
    {"--strict", nullptr, nullptr, "refuse profile keys the module does not read (else a warning)"},
    {"--quiet", nullptr, nullptr, "no progress line and no summary"},
    {"--date", nullptr, "'YYYY-MM-DD HH:MM:SS'", "the local date and time the programs print"},
    {"--set", nullptr, "KEY=VALUE", "a profile key for this export only (may be given again)"},
    {"--keep-depths", nullptr, nullptr, "cut the job's own Z range in one pass (sets ZD, ZF, TyZp, ZP)"},
    {"--allow-empty", nullptr, nullptr, "export even when a toolpath's motion lies wholly above the band"},
};

}  // namespace

extern const CommandSpec kExportCommand = {
    "export",
    "export a job with the module",
    "usipost export JOB.json|PROGRAM.nc --profile MACHINE.ini --section NAME [--tools TOOLS.db]\n"
    "       [--out DIR] [--name PATTERN] [--ext EXT] [--module PATH] [--wait SECONDS] [--listing]\n"
    "       [--view] [--force] [--keep-partial] [--strict] [--quiet]\n"
    "       [--date 'YYYY-MM-DD HH:MM:SS'] [--set KEY=VALUE]... [--keep-depths] [--allow-empty]",
    "Exports a job (docs/job-format.md) with the post-processor module into machine programs.\n"
    "A G-code program, told from a job by its content, is imported first as usipost import\n"
    "would with its defaults (docs/gcode-import.md). --date fixes the date the programs print\n"
    "(docs/templates.md); so does SOURCE_DATE_EPOCH in the environment.\n"
    "Everything that can be known before writing is checked first (profile keys, the job's\n"
    "tools and their copies, the tool database writable, output names and folder).\n"
    "The files are written under hidden names beside their final place and renamed only when\n"
    "the whole export succeeded; its tool wear is booked in the tool database at that moment,\n"
    "and never for an export that failed or was interrupted (its files are removed).\n"
    "Before the export each toolpath is held against the profile's Z band (ZD down to ZF) and\n"
    "clearance ZP: motion the band leaves uncut, raises or brings down is reported, and a\n"
    "toolpath with motion of which nothing would be written fails the export.\n"
    "Exit status: 0 exported, 1 the export failed, 2 bad arguments or input, 128 + the signal\n"
    "when interrupted (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP).",
    kExportOptions,
    nullptr,
    "usipost export examples/job.json --profile examples/machine.ini --section MILL3 "
    "--tools out/tools.db --out out --listing",
};

namespace {

// Everything one export holds; the reference host's backends point into it.
struct ExportRun {
  bool views = false;  // --view
  reference_host::MemoryHost host;
  OutputPublisher publisher;
  ArcCentreFrame centreFrame;  // for the listing's arc centres
  ToolDatabase tools;
  bool hasTools = false;
  ProgressLine progress;
  int inputFailures = 0;  // record files that failed while streamed
  std::string overrides;  // the profile keys set for this export, for the summary
  MachineTravel travel;   // for the detail of a toolpath outside the travel
  int layer = -1, toolpath = -1;  // the toolpath open, by index
  bool keepPartial = false;          // --keep-partial
  bool lifeControl = false;          // the profile's Lusictrl
  std::string toolsPath;             // as given, for advice
  std::vector<std::string> finishedExports;  // earlier publications found complete
  EarlierPublications earlier;       // what finishing them found
  LoadedModule module;
  std::vector<std::string> published;  // the programs' final paths
  TemporaryJob imported;             // a program given in place of a job, imported for this export
  TemporaryJob profileCopy;          // the profile with the keys of --set and --keep-depths
};

// After a stop signal the module's messages about the refused write are no news. The message
// about a write the publisher refused leads with the file and the reason: the module's own text
// names the bytes it could not write, which is no file name.
void OnMessage(void* context, const char* text) {
  if (Interruption() != 0) return;
  ExportRun& run = *static_cast<ExportRun*>(context);
  std::string& failure = run.publisher.writeFailure;
  PrintMessage(failure.empty() ? std::string(text) : failure + "; the module's message: " + text);
  failure.clear();
  const auto& layers = run.host.job.layers;
  if (!IsTravelMessage(text) || run.layer < 0 || run.layer >= static_cast<int>(layers.size()))
    return;
  const auto& toolpaths = layers[static_cast<std::size_t>(run.layer)].toolpaths;
  if (run.toolpath < 0 || run.toolpath >= static_cast<int>(toolpaths.size())) return;
  const reference_host::MemToolpath& t = toolpaths[static_cast<std::size_t>(run.toolpath)];
  for (const std::string& line : TravelExcess(text, t.extent, run.travel)) PrintMessage(line);
}

// A record the module cannot map (an arc through the axis frame or onto the cylinder, a point too
// near the cylinder's axis) ends its depth pass as if the toolpath ended there, and the module
// still reports success: the rest of that toolpath would be lost in silence.
bool RefusedARecord(const reference_host::MemoryHost& host) {
  for (int number : host.messageNumbers) {
    if (number == kArcThroughAxisFrame || number == kArcOntoCylinder ||
        number == kCylinderDiameterTooSmall)
      return true;
  }
  return false;
}

void OnProgress(void* context, int layer, int toolpath, long long records) {
  auto* run = static_cast<ExportRun*>(context);
  run->layer = layer;
  run->toolpath = toolpath;
  ShowProgress(run->progress, layer, toolpath, records);
}

void OnInputError(void* context, const char* text) {
  ++static_cast<ExportRun*>(context)->inputFailures;
  PrintMessage(text);
}

// A rewind starts a depth pass; the first move written after it is the pass's first.
void OnRewound(void* context) { static_cast<ExportRun*>(context)->publisher.notes.passPending = true; }

// The centre of an arc path record, for the arc record the module writes from it.
void OnRecordServed(void* context, const PathRecord* record) {
  ExportRun& run = *static_cast<ExportRun*>(context);
  ListingNotes& notes = run.publisher.notes;
  const unsigned char type = record->bytes[0];
  notes.centreKnown = run.centreFrame.exact && (type == 2 || type == 3);
  if (!notes.centreKnown) return;
  double centre[3];
  std::memcpy(centre, record->bytes + 25, sizeof centre);
  CentreToMachine(run.centreFrame, centre, notes.centre);
}

// A file that can be opened and read; a folder opens but cannot be read (errno EISDIR).
bool Readable(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char byte;
  const bool readable = std::fread(&byte, 1, 1, f) == 1 || std::feof(f);
  const int error = errno;
  std::fclose(f);
  errno = error;
  return readable;
}

int CheckProfile(const std::string& path, const std::string& section) {
  if (!Readable(path)) {
    PrintError("cannot read the profile " + path + ": " + std::strerror(errno));
    return 0;
  }
  ProfileIndex index;
  if (LoadProfileIndex(index, path.c_str(), section.c_str()) != ProfileLoad::Loaded) {
    std::string sections;
    for (const std::string& name : SectionNames(path)) sections += (sections.empty() ? "" : ", ") + name;
    PrintError("the profile " + path + " has no section [" + section + "]" +
                 (sections.empty() ? "" : " (it has: " + sections + ")"));
    return 0;
  }
  return 1;
}

int ParseSeconds(const std::string& text, int* ms) {
  double seconds = 0;
  if (!ParseNumberOption(text, 0, 86400, &seconds)) return 0;
  *ms = static_cast<int>(seconds * 1000);
  return 1;
}

long long ToolpathCount(const reference_host::MemJob& job) {
  long long n = 0;
  for (const auto& layer : job.layers) n += static_cast<long long>(layer.toolpaths.size());
  return n;
}

// The tools of the database the job names, each once, for the pre-flight warnings.
std::vector<NamedTool> JobTools(ExportRun& run) {
  std::vector<NamedTool> tools;
  if (!run.hasTools) return tools;
  std::set<std::string> names;
  for (const auto& layer : run.host.job.layers) {
    for (const auto& toolpath : layer.toolpaths) names.insert(toolpath.toolName);
  }
  std::string error;
  for (const std::string& name : names) {
    TOutil tool;
    if (GetTool(run.tools, name, &tool, &error) > 0) tools.emplace_back(name, tool);
  }
  return tools;
}

void PrintSummary(const ExportRun& run, const std::vector<std::string>& published, double seconds) {
  std::printf("exported %s: %zu file%s, %lld bytes\n", DisplayText(run.host.job.outputName).c_str(),
              published.size(), published.size() == 1 ? "" : "s", OutputBytes(run.publisher));
  for (const std::string& path : published) std::printf("  %s\n", DisplayText(path).c_str());
  const long long layers = static_cast<long long>(run.host.job.layers.size());
  std::printf("%s in %s, %s read, %.2f s\n",
              Plural(ToolpathCount(run.host.job), "toolpath", "toolpaths").c_str(),
              Plural(layers, "layer", "layers").c_str(),
              Plural(run.host.counts.recordsRead, "record", "records").c_str(), seconds);
  if (!run.overrides.empty()) {
    std::printf("profile keys for this export: %s\n", DisplayText(run.overrides).c_str());
  }
  for (const auto& [name, copies] : run.tools.booked) {
    for (std::size_t i = 0; i < copies.size(); ++i) {
      if (copies[i] != 0) {
        std::printf("tool %s copy %zu: %s booked\n", DisplayText(name).c_str(), i + 1,
                    FixedText(copies[i]).c_str());
      }
    }
  }
}

// Copies booked past their life, with their figures, so that the next export's refusal is no
// surprise.
void ReportWornCopies(const ExportRun& run) {
  for (const auto& [name, copies] : run.tools.booked) {
    const TOutil& t = run.tools.bookedAs.at(name);
    for (int i = 0; i < kToolCopies; ++i) {
      if (copies[static_cast<std::size_t>(i)] == 0 || !(t.copyUsed[i] >= t.copyLife[i])) continue;
      PrintWarning("tool " + name + " copy " + std::to_string(i + 1) + ": " +
                   FixedText(t.copyUsed[i]) + " of " + FixedText(t.copyLife[i]) +
                   " used, past its life");
    }
  }
}

// The 3D view of each published program, beside it, read by its listing.
bool WriteViews(const std::vector<std::string>& published, bool force, bool quiet) {
  bool ok = true;
  for (const std::string& program : published) {
    const std::string page = program + ".html";
    std::string error;
    ProgramSource source;
    if (!WriteProgramView(source, program, page, force, error)) {
      PrintError("cannot write the view " + page + (error.empty() ? "" : ": " + error));
      ok = false;
    } else if (!quiet) {
      std::printf("  view %s\n", DisplayText(page).c_str());
    }
  }
  return ok;
}

// After a failed export: nothing is published or booked; the partial files go, unless
// --keep-partial keeps them aside.
void ReportFailure(ExportRun& run) {
  if (run.keepPartial) {
    for (const std::string& path : KeepPartialOutputs(run.publisher))
      PrintMessage("partial output kept in " + path);
  } else {
    RemovePartialOutputs(run.publisher);
  }
  PrintError("the export failed; nothing was published and no tool wear booked");
  if (!run.overrides.empty()) PrintMessage("(profile keys for this export: " + run.overrides + ")");
  // A tool worn out during the export: how to go on once it is changed.
  for (const auto& [name, record] : run.tools.saved) {
    if (UsableCopy(record, run.lifeControl) < 0) PrintMessage(WornToolAdvice(name, run.toolsPath));
  }
}

int ReportInterruption(ExportRun& run) {
  RemovePartialOutputs(run.publisher);
  PrintMessage("interrupted, nothing published");
  return InterruptedStatus(Interruption());
}

// Step 6, the run: the module through the reference host, its backends pointing into the run.
// 0 when every part of it succeeded, else the exit status after the failure was reported.
int RunModule(ExportRun& run, const std::string& profile, const std::string& section, bool quiet) {
  reference_host::OutputSink sink = MakeOutputSink(run.publisher);
  reference_host::ToolStore store = MakeToolStore(run.tools);
  const bool listing = run.publisher.options.listing;
  reference_host::HostListener listener{&run, OnMessage, OnProgress, OnInputError,
                                 listing ? OnRewound : nullptr,
                                 listing ? OnRecordServed : nullptr};
  run.host.outputSink = &sink;
  run.host.toolStore = run.hasTools ? &store : nullptr;
  run.host.listener = &listener;
  reference_host::InstallHost(run.host);
  StartProgress(run.progress, run.host.job, !quiet);
  int status = run.module.exporte(profile.c_str(), section.c_str(), reference_host::JobHandle());
  EndProgress(run.progress);
  reference_host::CheckNothingLeftOpen();
  reference_host::UninstallHost();
  for (const std::string& v : run.host.violations)
    PrintError("the module broke the host's rules: " + v);
  if (!run.publisher.writeFailure.empty()) PrintMessage(run.publisher.writeFailure);

  const bool cutShort = RefusedARecord(run.host);
  bool ok = status != 0 && !cutShort && run.publisher.failures == 0 && run.inputFailures == 0 &&
            run.tools.failures == 0 && run.host.violations.empty();
  // The last moment a stop signal stops the export, but for a wait for the database's lock:
  // once the booking is made the export is published.
  if (Interruption() != 0) return ReportInterruption(run);
  if (status != 0 && cutShort)
    PrintError("the module reported success, but a toolpath was cut short at the record it "
               "refused above");
  else if (status != 0 && !ok)
    PrintError("the module reported success, but the host met the failures above");
  if (!ok) {
    ReportFailure(run);
    return 1;
  }
  return 0;
}

// Step 7, the publication: the wear booked and the files renamed as one decision. 0 when all
// was published, else the exit status after the failure was reported.
int Publish(ExportRun& run) {
  int publication = PublishExport(run.publisher, run.hasTools ? &run.tools : nullptr,
                                  run.finishedExports, &run.published);
  if (publication == 0 && Interruption() != 0) return ReportInterruption(run);
  if (publication == 0) {
    ReportFailure(run);
    return 1;
  }
  if (publication == -2) {
    PrintMessage("only " + std::to_string(run.published.size()) +
                 " of the output files were published");
    return 1;
  }
  if (publication < 0) {
    PrintMessage("only " + std::to_string(run.published.size()) +
                 " of the output files were published; the next export finishes the others");
    return 1;
  }
  return 0;
}

// Step 8, the report: the summary, copies booked past their life, and the views.
int Report(const ExportRun& run, std::chrono::steady_clock::time_point started, bool quiet) {
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (!quiet) PrintSummary(run, run.published, seconds);
  ReportWornCopies(run);
  if (!run.views) return 0;
  // The export is published; its views are no part of it, and a stop signal ends them at once.
  if (Interruption() != 0) {
    PrintMessage("interrupted: the export was published, its views were not written");
    return InterruptedStatus(Interruption());
  }
  StopCatchingInterruptions();
  return WriteViews(run.published, run.publisher.options.force, quiet) ? 0 : 1;
}

// A host value as a profile would give it: the shortest text that reads back the same.
std::string ProfileNumber(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

bool Overridden(const std::vector<ProfileOverride>& overrides, const char* key) {
  for (const ProfileOverride& o : overrides) {
    if (strcasecmp(o.key.c_str(), key) == 0) return true;
  }
  return false;
}

// --keep-depths: the band from the top of the job's Z range to its bottom, cut in one pass, and
// rapids no lower than the top. Keys the user set with --set stay as given.
bool AddKeepDepths(const reference_host::MemJob& job, const DepthBand& band,
                   std::vector<ProfileOverride>* overrides, std::string* error) {
  std::vector<ToolpathDepths> depths;
  if (!SurveyDepths(job, band, true, &depths, error)) return false;
  double bottom = 0, top = 0;
  if (!JobZRange(depths, &bottom, &top)) return true;
  const std::vector<ProfileOverride> derived = {
      {"ZD", ProfileNumber(top)},
      {"ZF", ProfileNumber(bottom)},
      {"TyZp", "0"},
      {"ZP", ProfileNumber(std::max(top, band.clearance))}};
  for (const ProfileOverride& o : derived) {
    if (!Overridden(*overrides, o.key.c_str())) overrides->push_back(o);
  }
  return true;
}

// Toolpaths whose band warnings are told one by one; those of a job of hundreds are summed up
// after them, `records` counting the toolpaths.
void AddDepths(ToolpathDepths& sum, const ToolpathDepths& t) {
  ++sum.records;
  sum.feedsAbove += t.feedsAbove;
  sum.feedsBelow += t.feedsBelow;
  sum.rapidsAbove += t.rapidsAbove;
}

constexpr int kReportedToolpaths = 20;

// The toolpaths against the Z band the export will run with: a warning for each that the band
// changes, and exit status 1 when one has motion of which nothing would be written.
int CheckDepthBand(const reference_host::MemJob& job, const std::string& profile,
                   const std::string& section, bool allowEmpty) {
  const DepthBand band = ReadDepthBand(profile.c_str(), section.c_str());
  std::vector<ToolpathDepths> depths;
  std::string error;
  if (!SurveyDepths(job, band, false, &depths, &error)) {
    if (Interruption() == 0) PrintError(error);
    return 1;
  }
  int empty = 0, reported = 0;
  ToolpathDepths unreported;  // the sums of the toolpaths not told in full
  for (std::size_t i = 0; i < depths.size(); ++i) {
    const std::vector<std::string> lines =
        DepthReport(depths[i], static_cast<int>(i) + 1, band);
    if (!lines.empty() && reported == kReportedToolpaths) AddDepths(unreported, depths[i]);
    if (!lines.empty() && reported < kReportedToolpaths) {
      ++reported;
      for (const std::string& line : lines) PrintMessage(line);
    }
    if (WritesNoMotion(depths[i], band)) {
      ++empty;
      (allowEmpty ? PrintWarning : PrintError)(
          "toolpath " + std::to_string(i + 1) + " \"" + depths[i].name +
          "\" has motion, but all of it lies above the band: nothing of it is written");
    }
  }
  if (unreported.records > 0) {
    std::vector<std::string> lines = DepthReport(unreported, 0, band);
    lines[0] = "warning: the band changes " + std::to_string(unreported.records) +
               " more toolpaths (not told one by one):";
    for (const std::string& line : lines) PrintMessage(line);
  }
  if (empty == 0 || allowEmpty) return 0;
  PrintHint("give --keep-depths to cut the job's own depths, --set ZD=... to move the band, "
            "or --allow-empty to export without these toolpaths");
  PrintMessage("nothing was written");
  return 1;
}

// The keys of --set and --keep-depths in a copy of the profile in `folder`; `profile` becomes the
// copy. 0, or the exit status with the message printed.
int ApplyOverrides(ExportRun& run, std::vector<ProfileOverride> overrides, bool keepDepths,
                   std::string& profile, const std::string& section, TemporaryJob& folder) {
  std::string error;
  if (keepDepths &&
      !AddKeepDepths(run.host.job, ReadDepthBand(profile.c_str(), section.c_str()), &overrides,
                     &error)) {
    if (Interruption() != 0) return ReportInterruption(run);
    PrintError(error);
    return 1;
  }
  if (overrides.empty()) return 0;
  if (!MakeTemporaryFolder("the profile with the keys of --set", &folder, &error)) {
    PrintError(error);
    return 1;
  }
  const std::string copy = folder.dir + "/profile.ini";
  if (!WriteProfileWithOverrides(profile, section, overrides, copy, &error)) {
    PrintError(error);
    return 1;
  }
  profile = copy;
  run.overrides = OverridesText(overrides);
  return 0;
}

// What the command line asks of one export, beside what goes straight into the run.
struct ExportRequest {
  std::string job;                         // the job or program, as given
  std::string profile, section;            // the profile in use (the copy with the overrides)
  std::string userProfile;                 // the user's own file, for warnings naming its lines
  std::vector<ProfileOverride> overrides;  // --set
  int waitMs = 10000;                      // --wait
  bool quiet = false, strict = false, keepDepths = false, allowEmpty = false;
  bool toolsGiven = false;                 // --tools given: the database must exist
  std::string modulePath;                  // --module
};

// The options that go into the output publisher. 0, or the exit status with the message printed.
int ReadOutputOptions(const ParsedCommand& cmd, OutputOptions& out) {
  out.dir = OptionValue(cmd, "--out", ".");
  out.pattern = OptionValue(cmd, "--name", out.pattern);
  out.extension = SafeNamePart(OptionValue(cmd, "--ext", out.extension));
  out.force = cmd.switches.count("--force") > 0;
  if (std::string bad = CheckNamePattern(out.pattern); !bad.empty())
    return UsageError(kExportCommand, bad);
  out.listing = cmd.switches.count("--listing") > 0 || cmd.switches.count("--view") > 0;
  return 0;
}

// --date and --set. 0, or the exit status with the message printed.
int ReadDateAndOverrides(const ParsedCommand& cmd, ExportRequest& request) {
  if (auto date = cmd.values.find("--date"); date != cmd.values.end()) {
    std::time_t when;
    if (!ParseLocalDateTime(date->second.c_str(), &when)) {
      return UsageError(kExportCommand, "--date takes a local date and time 'YYYY-MM-DD HH:MM:SS'");
    }
    setenv(kSourceDateEpochVariable, std::to_string(when).c_str(), 1);  // read by the module
  }
  if (auto given = cmd.repeated.find("--set"); given != cmd.repeated.end()) {
    for (const std::string& text : given->second) {
      request.overrides.emplace_back();
      if (std::string bad = ParseProfileOverride(text, &request.overrides.back()); !bad.empty())
        return UsageError(kExportCommand, bad);
    }
  }
  return 0;
}

// Step 1, the request: the command line read and checked, before anything is opened.
// 0, or the exit status with the message printed.
int ReadRequest(const ParsedCommand& cmd, ExportRequest& request, ExportRun& run) {
  if (cmd.positional.size() != 1) return UsageError(kExportCommand, "give exactly one job file");
  CatchInterruptions();  // from here on a stop signal is a request, honoured at a safe point
  request.job = cmd.positional[0];
  request.profile = OptionValue(cmd, "--profile", "");
  request.section = OptionValue(cmd, "--section", "");
  if (request.profile.empty()) return UsageError(kExportCommand, "--profile MACHINE.ini is required");
  if (request.section.empty()) return UsageError(kExportCommand, "--section NAME is required");
  if (!ParseSeconds(OptionValue(cmd, "--wait", "10"), &request.waitMs)) {
    return UsageError(kExportCommand, "--wait takes a number of seconds");
  }
  if (int status = ReadOutputOptions(cmd, run.publisher.options)) return status;
  if (int status = ReadDateAndOverrides(cmd, request)) return status;
  request.quiet = cmd.switches.count("--quiet") > 0;
  request.strict = cmd.switches.count("--strict") > 0;
  request.keepDepths = cmd.switches.count("--keep-depths") > 0;
  request.allowEmpty = cmd.switches.count("--allow-empty") > 0;
  request.modulePath = OptionValue(cmd, "--module", DefaultModulePath());
  auto tools = cmd.values.find("--tools");
  request.toolsGiven = tools != cmd.values.end();
  run.toolsPath = request.toolsGiven ? tools->second : DefaultToolDatabase();
  run.keepPartial = cmd.switches.count("--keep-partial") > 0;
  run.views = cmd.switches.count("--view") > 0;
  return 0;
}

// Step 2, the inputs: the profile and its section, the view page at hand, the job read (a
// program imported). 0, or the exit status with the message printed.
int ReadInputs(ExportRequest& request, ExportRun& run) {
  if (!CheckProfile(request.profile, request.section)) return 2;
  if (!CheckProfileKeys(request.profile, request.section, request.strict)) return 2;
  if (run.views && !ViewPageAvailable()) {
    PrintError("this usipost was built without three.js (Debian package libjs-three): no --view");
    return 2;
  }
  std::string error;
  if (int status =
          ReadJobOrProgram(request.job, &run.host.job, &run.imported, &error, run.toolsPath)) {
    if (Interruption() != 0) return ReportInterruption(run);
    PrintError(error);
    PrintMessage("nothing was written");
    return status;
  }
  if (Interruption() != 0) return ReportInterruption(run);  // after a long import, say
  run.publisher.jobName = run.host.job.outputName;
  return 0;
}

// Step 3, the profile with its overrides: the copy with the keys of --set and --keep-depths in
// use from here on, what the listing needs of it, and the job held against its Z band.
// 0, or the exit status with the message printed.
int PrepareProfile(ExportRequest& request, ExportRun& run) {
  // Warnings about the profile's values name the user's file and its lines, not the copy.
  request.userProfile = request.profile;
  if (int status = ApplyOverrides(run, request.overrides, request.keepDepths, request.profile,
                                  request.section, run.profileCopy)) {
    return status;
  }
  const char* profile = request.profile.c_str();
  const char* section = request.section.c_str();
  run.travel = ReadMachineTravel(profile, section);
  OutputOptions& out = run.publisher.options;
  if (out.listing) {
    out.blockEnd = ProfileBlockEnd(profile, section);
    run.centreFrame = LoadArcCentreFrame(request.profile, request.section);
    run.publisher.notes.mirrored = run.centreFrame.mirrored;
  }
  if (int status = CheckDepthBand(run.host.job, request.profile, request.section,
                                  request.allowEmpty)) {
    return Interruption() != 0 ? ReportInterruption(run) : status;
  }
  if (Interruption() != 0) return ReportInterruption(run);
  return 0;
}

// Step 4, the tool database (when given, or there by default): ours, writable, earlier
// publications finished; then the job's tools in it. 0, or the exit status with the message
// printed.
int OpenTools(const ExportRequest& request, ExportRun& run) {
  struct stat st;
  if (request.toolsGiven || ::stat(run.toolsPath.c_str(), &st) == 0) {
    std::string error;
    run.tools.stopWaiting = Interruption;
    if (!OpenToolDatabase(run.tools, run.toolsPath, OpenMode::MustExist, request.waitMs, &error) ||
        !CheckWritable(run.tools, &error) ||
        !FinishEarlierPublications(run.tools, &run.earlier, &error)) {
      if (Interruption() != 0) return ReportInterruption(run);
      PrintError(error);
      return 2;
    }
    run.hasTools = true;
    run.finishedExports = run.earlier.finished;
    if (run.earlier.renamed > 0)
      PrintMessage("finished the publication of " + std::to_string(run.earlier.renamed) +
                   " files an earlier export had booked");
  }
  run.lifeControl = ProfileInteger(request.profile, request.section, "Lusictrl", 0) != 0;
  if (!CheckJobTools(run.hasTools ? &run.tools : nullptr, run.toolsPath, run.host.job,
                     run.lifeControl)) {
    PrintMessage("nothing was written");
    return 2;
  }
  for (const std::string& warning :
       PreflightWarnings(request.userProfile, request.section, JobTools(run))) {
    PrintWarning(warning);
  }
  return 0;
}

// Step 5, the output: the module loaded, the names of the files it will make free, the folder
// there and writable, and what exports no longer running left in it removed. 0, or the exit
// status with the message printed.
int PrepareOutput(const ExportRequest& request, ExportRun& run) {
  std::string error;
  if (!LoadModule(request.modulePath, &run.module, &error)) {
    PrintError(error);
    return 2;
  }
  const OutputOptions& out = run.publisher.options;
  const long long files = PlannedFileCount(
      ProfileInteger(request.profile, request.section, "TyUs", 0), ToolpathsPerLayer(run.host.job));
  if (!CheckOutputNames(out, run.host.job.outputName, files, run.views)) return 2;
  std::error_code ec;
  std::filesystem::create_directories(out.dir, ec);
  if (ec || !std::filesystem::is_directory(out.dir)) {
    PrintError("cannot make the output folder " + out.dir + (ec ? ": " + ec.message() : ""));
    return 2;
  }
  if (!CheckOutputFolder(out.dir)) return 2;
  LeftoverSweep sweep = RemoveLeftovers(out.dir, run.earlier.keep);
  if (sweep.files > 0) {
    PrintMessage("removed " + std::to_string(sweep.files) + " temporary files (" +
                 std::to_string(sweep.bytes) + " bytes) that exports no longer running left in " +
                 out.dir);
  }
  if (Interruption() != 0) return ReportInterruption(run);
  return 0;
}

// The story of one export: each step returns 0 to go on, or the exit status.
int RunSteps(const ParsedCommand& cmd, ExportRun& run) {
  ExportRequest request;
  if (int status = ReadRequest(cmd, request, run)) return status;
  if (int status = ReadInputs(request, run)) return status;
  if (int status = PrepareProfile(request, run)) return status;
  if (int status = OpenTools(request, run)) return status;
  if (int status = PrepareOutput(request, run)) return status;
  const auto started = std::chrono::steady_clock::now();
  if (int status = RunModule(run, request.profile, request.section, request.quiet)) return status;
  if (int status = Publish(run)) return status;
  return Report(run, started, request.quiet);
}

}  // namespace

int RunExportCommand(int argc, char** argv) {
  ParsedCommand cmd;
  if (int status = ReadCommandLine(argc, argv, kExportCommand, &cmd); status >= 0) return status;
  auto run = std::make_unique<ExportRun>();
  const int status = RunSteps(cmd, *run);
  if (run->module.handle != nullptr) UnloadModule(run->module);
  return status;
}

}  // namespace usipost::cli
