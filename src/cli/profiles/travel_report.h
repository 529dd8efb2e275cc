// What the host adds to the module's message about a toolpath outside the machine travel: for
// each side the module names, the axis, the toolpath's extreme and how far it passes the limit
// of DimMachine, in machine units.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace usipost::cli {

struct MachineTravel {
  double limits[6] = {0, 0, 0, 0, 0, 0};  // DimMachine: X, Y, Z minimum, then maximum (host units)
  double machineUnits[3] = {1, 1, 1};     // XyzVTM: host units to machine units, per axis
};

// DimMachine and XyzVTM of a profile section, their defaults where absent.
MachineTravel ReadMachineTravel(const char* profilePath, const char* section);

// True when `text` is the host's message of a toolpath outside the machine travel.
bool IsTravelMessage(std::string_view text);

// "X -30.000 is 30.000 below the travel's minimum 0.000" for each side (X-, Z+, ...) the message
// names, from the toolpath's box (X, Y, Z minimum, then maximum, host units).
std::vector<std::string> TravelExcess(std::string_view message, const double box[6],
                                      const MachineTravel& travel);

}  // namespace usipost::cli
