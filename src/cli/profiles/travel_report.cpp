// The detail of the travel message: the sides come from the module's message (it leaves out the
// axis a cylinder mapping carries), the numbers from the toolpath's box and the profile.
#include "cli/profiles/travel_report.h"

#include <cstdio>
#include <cstring>

#include "module/module_surface.h"
#include "reference_host/memory_host.h"
#include "cli/profiles/profile_section.h"

namespace usipost::cli {

namespace {

// The text of the message between its two arguments (" is outside the machine travel: "), taken
// from the host's own format.
std::string_view TravelMarker() {
  static const std::string marker = [] {
    const char* known = reference_host::MessageFormat(kToolpathOutsideMachine);
    const std::string format = known != nullptr ? known : "";
    const std::size_t first = format.find("%s");
    const std::size_t second = format.find("%s", first + 2);
    if (first == std::string::npos || second == std::string::npos) return std::string();
    return format.substr(first + 2, second - first - 2);
  }();
  return marker;
}

}  // namespace

MachineTravel ReadMachineTravel(const char* profilePath, const char* section) {
  ProfileSection profile;
  LoadProfileSection(profile, profilePath, section);
  const ProfileSource& source = profile.source;
  MachineTravel travel;
  ReadProfileRealList(source, "DimMachine", FindProfileKey("DimMachine")->defaults,
                      travel.limits, 6);
  ReadProfileRealList(source, "XyzVTM", FindProfileKey("XyzVTM")->defaults, travel.machineUnits,
                      3);
  return travel;
}

bool IsTravelMessage(std::string_view text) {
  const std::string_view marker = TravelMarker();
  return !marker.empty() && text.find(marker) != std::string_view::npos;
}

std::vector<std::string> TravelExcess(std::string_view message, const double box[6],
                                      const MachineTravel& travel) {
  std::vector<std::string> lines;
  const std::size_t at = message.find(TravelMarker());
  if (at == std::string_view::npos) return lines;
  const std::string_view sides = message.substr(at + TravelMarker().size());
  for (int axis = 0; axis < 3; ++axis) {
    for (int high = 0; high < 2; ++high) {
      const char label[3] = {"XYZ"[axis], high ? '+' : '-', '\0'};
      if (sides.find(label) == std::string_view::npos) continue;
      const double f = travel.machineUnits[axis];
      const double extreme = box[axis + 3 * high] * f, limit = travel.limits[axis + 3 * high] * f;
      char text[160];
      std::snprintf(text, sizeof text, "  %c %.3f is %.3f %s the travel's %s %.3f", "XYZ"[axis],
                    extreme, high ? extreme - limit : limit - extreme, high ? "above" : "below",
                    high ? "maximum" : "minimum", limit);
      lines.emplace_back(text);
    }
  }
  return lines;
}

}  // namespace usipost::cli
