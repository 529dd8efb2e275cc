// The tool mapping check runs the module's own conversions (spindle speed to machine value, tool
// feeds and their clamping) on the derived settings, one tool at a time.
#include "cli/profiles/tool_mapping.h"

#include <cmath>
#include <memory>
#include <string>

#include "cli/reporting/host_messages.h"
#include "cli/text/text_escape.h"
#include "module/module_surface.h"

namespace usipost::cli {
namespace {

struct FeedName {
  const char* name;   // as people call it
  const char* limit;  // the profile keys that bound it
};

// F0 to F3 in the order of ExportContext::toolFeeds.
constexpr FeedName kFeedNames[] = {
    {"cutting feed F0", "Fmin/Fmax"},
    {"second feed F1", "Fmin/Fmax"},
    {"plunge feed F2", "Fzmin/Fzmax"},
    {"rapid feed F3", "Frmin/Frmax"},
};

std::string ToolText(const std::string& name) { return "tool " + DisplayText(name) + ": "; }

// A speed or feed the tool itself leaves at 0 is the tool's to fix, not the profile's: only what
// the mapping does to a value the tool gives is told.
void CheckSpindle(const Settings& settings, const std::string& name, double speed,
                  std::vector<Finding>& findings) {
  if (speed == 0.0) return;
  double clamped = speed;
  const double machine = SpindleToMachine(settings, clamped);
  if (std::fabs(machine) < 0.5) {
    findings.push_back({FindingKind::ToolMapping, 0, "",
                        ToolText(name) + "spindle speed " + FixedText(speed) +
                            " reaches the machine as S" + FixedText(machine, 3) + " (Smin " +
                            FixedText(settings.Smin) + ", Smax " + FixedText(settings.Smax) +
                            ", StoMac " + FixedText(settings.StoMac) + ", SmMin " +
                            FixedText(settings.SmMin) + ")"});
  } else if (clamped != speed) {
    findings.push_back({FindingKind::ToolMapping, 0, "",
                        ToolText(name) + "spindle speed " + FixedText(speed) + " is clamped to " +
                            FixedText(clamped) + " (Smin/Smax) and reaches the machine as S" +
                            FixedText(machine, 3)});
  }
}

void CheckFeeds(const Settings& settings, ToolpathTool& tool, const std::string& name,
                std::vector<Finding>& findings) {
  ToolFeeds(tool);
  double given[4];
  for (int i = 0; i < 4; ++i) given[i] = tool.toolFeeds[i].value;
  ClampFeeds(settings, tool.toolFeeds);
  for (int i = 0; i < 4; ++i) {
    const ToolFeed& f = tool.toolFeeds[i];
    if (given[i] == 0.0) continue;
    if (std::fabs(f.machine) < 1e-9) {
      findings.push_back({FindingKind::ToolMapping, 0, "",
                          ToolText(name) + kFeedNames[i].name + " " + FixedText(given[i]) +
                              " reaches the machine as 0 (" + kFeedNames[i].limit + " " +
                              FixedText(f.value) + " after clamping)"});
    } else if (f.value != given[i]) {
      findings.push_back({FindingKind::ToolMapping, 0, "",
                          ToolText(name) + kFeedNames[i].name + " " + FixedText(given[i]) +
                              " is clamped to " + FixedText(f.value) + " (" +
                              kFeedNames[i].limit + ")"});
    }
  }
}

}  // namespace

void CheckToolMapping(const ExportContext& derived, const std::vector<NamedTool>& tools,
                      std::vector<Finding>& findings) {
  auto current = std::make_unique<ToolpathTool>();
  for (const auto& [name, tool] : tools) {
    *current = derived.tool;
    current->toolRecord = tool;
    const double speed = ToolSpindleSpeed(tool, 0.0, 0.0);
    CheckSpindle(derived.settings, name, speed, findings);
    current->spindleSpeed = speed;
    CheckFeeds(derived.settings, *current, name, findings);
  }
}

}  // namespace usipost::cli
