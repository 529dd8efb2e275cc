// What the profile's Z band does to a job, told before the export runs: the band of the depth
// passes (ZD down to ZF) and the clearance ZP as the module will read them, and per toolpath its
// Z range and the records the band leaves uncut, raises or brings down, from the job's records.
#pragma once

#include <string>
#include <vector>

#include "reference_host/memory_host.h"

namespace usipost::cli {

// The Z settings of a profile section that decide which motion the module writes.
struct DepthBand {
  double top = 0;           // ZD: where the passes start; motion above is not cut
  double finalDepth = 0;    // ZF: motion below is raised to it
  double clearance = 0;     // ZP: rapids travel at this height
  int passMode = 0;         // TyZp: how the depth of one pass is chosen
  double passDepth = 0;     // ZI: the depth of one pass for TyZp 2 and 3
  double machineUnits = 1;  // XyzVTM of Z: host units to machine units, for the report
};

// Reads the band from a profile section, each key's default where it is absent.
DepthBand ReadDepthBand(const char* profilePath, const char* section);

// One toolpath seen against the band. Feed moves are lines and arcs.
struct ToolpathDepths {
  std::string name;             // the toolpath's name
  long long records = 0;        // path records
  double zMin = 0, zMax = 0;    // Z range of its records' end points (host units)
  long long feedsAbove = 0;     // feed moves wholly above ZD: not cut
  long long feedsBelow = 0;     // feed moves reaching below ZF: cut at ZF
  long long rapidsAbove = 0;    // rapids above ZP: travelled at ZP instead
};

// The toolpaths of a job against the band, in job order; false with `error` when a record file
// cannot be read. A record file whose extent lies inside the band is not read (its Z range is
// the extent's) unless `exactRange` asks for the Z range of the records themselves.
bool SurveyDepths(const reference_host::MemJob& job, const DepthBand& band, bool exactRange,
                  std::vector<ToolpathDepths>* toolpaths, std::string* error);

// Whole job's Z range over every record; false when the job has no records.
bool JobZRange(const std::vector<ToolpathDepths>& toolpaths, double* zMin, double* zMax);

// True when the module writes no motion for the toolpath: it has records, all above the band.
bool WritesNoMotion(const ToolpathDepths& toolpath, const DepthBand& band);

// The warning lines for one toolpath, numbered from 1 in job order: none when the band cuts it
// as the job gives it.
std::vector<std::string> DepthReport(const ToolpathDepths& toolpath, int number, const DepthBand& band);

}  // namespace usipost::cli
