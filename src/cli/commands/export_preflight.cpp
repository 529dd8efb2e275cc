// The checks an export makes before it writes: whatever can be known from the profile, the job,
// the tool database and the output folder is refused here rather than after partial output.
#include "cli/commands/export_preflight.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "cli/files/replaced_file.h"
#include "cli/reporting/host_messages.h"
#include "cli/text/text_escape.h"
#include "cli/tooldb/tool_fields.h"
#include "cli/profiles/profile_check.h"
#include "module/module_surface.h"

namespace usipost::cli {
namespace {

// "copy 1: 150 of 150 used, copy 2: ..." for the copies that exist, numbered as tools show
// numbers them.
std::string CopyFigures(const TOutil& t) {
  std::string text;
  for (int i = 0; i < kToolCopies; ++i) {
    // A negative `copyT` marks a slot that holds no copy. Skipping it keeps the slot's own number,
    // so with slot 0 empty and slot 1 filled the text begins at "copy 2".
    if (t.copyT[i] < 0) continue;
    text += (text.empty() ? "" : ", ") + std::string("copy ") + std::to_string(i + 1) + ": " +
            FixedText(t.copyUsed[i]) + " of " + FixedText(t.copyLife[i]) + " used";
  }
  return text.empty() ? "no copies" : text;
}

}  // namespace

// Without life control the answer is slot 0 at once, with neither wear nor presence looked at.
// With it, the lowest existing slot with life left wins.
int UsableCopy(const TOutil& t, bool lifeControl) {
  if (!lifeControl) return 0;
  for (int i = 0; i < kToolCopies; ++i) {
    // The comparison is strict: a copy at 149 of 150 can be used, one at 150 of 150 cannot.
    if (t.copyT[i] >= 0 && t.copyUsed[i] < t.copyLife[i]) return i;
  }
  return -1;
}

bool CheckProfileKeys(const std::string& profile, const std::string& section, bool strict) {
  ProfileReport report;
  std::string error;
  if (!CheckProfile(profile, section, report, error)) {
    PrintError(error);
    return false;
  }
  bool ok = true;
  // The loop goes on after a refused key, so one strict run prints every unknown key; findings of
  // other kinds are passed over silently here.
  for (const Finding& f : report.findings) {
    if (f.kind != FindingKind::UnknownKey) continue;
    (strict ? PrintError : PrintWarning)(profile + ":" + std::to_string(f.line) + ": " + f.key +
                                         ": " + f.text);
    ok = ok && !strict;
  }
  if (!ok) PrintMessage("--strict refuses unknown keys; nothing was written");
  return ok;
}

int ProfileInteger(const std::string& profile, const std::string& section, const char* key,
                  int fallback) {
  ProfileIndex index;
  // A profile or section that does not load gives the fallback without a message, so a caller that
  // must tell the user has to check the profile separately.
  if (LoadProfileIndex(index, profile.c_str(), section.c_str()) != ProfileLoad::Loaded)
    return fallback;
  return GetProfileCount(&index, key, fallback);
}

bool CheckJobTools(ToolDatabase* tools, const std::string& toolsPath, const reference_host::MemJob& job,
                   bool lifeControl) {
  std::set<std::string> seen;
  bool ok = true;
  for (const reference_host::MemLayer& layer : job.layers) {
    for (const reference_host::MemToolpath& path : layer.toolpaths) {
      // Each tool is looked up once, at the first toolpath that names it, and that is the toolpath
      // the messages mention.
      if (!seen.insert(path.toolName).second) continue;
      // Tested inside the loop, so a job without toolpaths passes even when there is no database.
      if (tools == nullptr) {
        PrintError("toolpath " + path.name + " needs tool " + path.toolName +
                   ", but there is no tool database (" + toolsPath +
                   " does not exist; give one with --tools)");
        return false;
      }
      TOutil t;
      std::string error;
      int found = GetTool(*tools, path.toolName, &t, &error);
      // A negative result is a failed read and ends the check. A missing tool (0) or a worn one
      // only clears `ok`, so the remaining tools are still reported in the same run.
      if (found < 0) {
        PrintError(error);
        return false;
      }
      if (found == 0) {
        PrintError("tool " + path.toolName + " of toolpath " + path.name +
                   " is not in the tool database " + toolsPath);
        ok = false;
      } else if (UsableCopy(t, lifeControl) < 0) {
        PrintError("tool " + path.toolName + " of toolpath " + path.name +
                   " has no usable copy left (" + CopyFigures(t) + "); " +
                   WornToolAdvice(path.toolName, toolsPath));
        ok = false;
      }
    }
  }
  return ok;
}

std::string WornToolAdvice(const std::string& tool, const std::string& toolsPath) {
  return "after changing the tool, reset its wear with: usipost tools set " + tool +
         " --copy N --used 0 --db " + toolsPath + " (or give it a longer life with --life)";
}

bool CheckOutputNames(const OutputOptions& out, const std::string& jobName, long long count,
                      bool views) {
  std::set<std::string> names;
  for (long long n = 1; n <= count; ++n) {
    std::string name = OutputFileName(out.pattern, jobName, static_cast<int>(n), out.extension);
    // A pattern that gives every file one name passes for a count of 1 and fails at n = 2, when
    // the second insert finds the name taken.
    if (!names.insert(name).second) {
      PrintError("the export makes " + std::to_string(count) + " files, and the name pattern " +
                 out.pattern + " gives them all the name " + name +
                 "; put {n} in it; nothing was written");
      return false;
    }
    const std::string path = out.dir + "/" + name;
    // A listing or view that was not asked for stands in the list as an empty string, which the
    // loop skips. The first refusal ends the check.
    for (const std::string& final : {path, out.listing ? ListingPathFor(path) : "",
                                     views ? path + ".html" : ""}) {
      if (final.empty()) continue;
      if (std::string refusal = FinalNameRefusal(final, out.force); !refusal.empty()) {
        PrintError(refusal + "; nothing was written");
        return false;
      }
    }
  }
  return true;
}

bool CheckOutputFolder(const std::string& dir) {
  // Creating a file in a folder takes both write and search permission, hence the two flags
  // together.
  if (::access(dir.c_str(), W_OK | X_OK) == 0) return true;
  PrintError("cannot write into the output folder " + dir + ": " + std::strerror(errno) +
             "; nothing was written");
  return false;
}

// A layer without toolpaths still adds a 0, so index i of the result is layer i of the job.
std::vector<int> ToolpathsPerLayer(const reference_host::MemJob& job) {
  std::vector<int> counts;
  for (const reference_host::MemLayer& layer : job.layers)
    counts.push_back(static_cast<int>(layer.toolpaths.size()));
  return counts;
}

}  // namespace usipost::cli
