// The Z band of the depth passes against the records of a job: read from the profile with the
// module's own readers and defaults, then one look at every record of every toolpath (inline or
// streamed from its record file), so an export can say what the band leaves out before it runs.
#include "cli/profiles/depth_band.h"

#include <algorithm>
#include <cstdio>

#include "cli/files/interruption.h"
#include "cli/jobs/toolpath_extent.h"
#include "reference_host/record_file.h"
#include "cli/profiles/profile_section.h"
#include "cli/text/text_escape.h"
#include "module/module_surface.h"

namespace usipost::cli {

namespace {

double RealKey(const ProfileSource& source, const char* key) {
  double value = FindProfileKey(key)->defaults[0];
  ReadProfileReal(source, key, value, &value);
  return value;
}

// Takes one record into the toolpath's figures; `start` is the previous end point, if any.
void CountRecord(ToolpathDepths& t, const DepthBand& band, const reference_host::MemRecord& r,
                 const double* startZ) {
  const double z = r.end[2];
  if (t.records == 0) {
    t.zMin = t.zMax = z;
  } else {
    t.zMin = std::min(t.zMin, z);
    t.zMax = std::max(t.zMax, z);
  }
  ++t.records;
  if (r.type == 0) {
    if (z > band.clearance) ++t.rapidsAbove;
    return;
  }
  if (r.type > 3) return;
  const double from = startZ != nullptr ? *startZ : z;
  if (z > band.top && from > band.top) ++t.feedsAbove;
  if (z < band.finalDepth || from < band.finalDepth) ++t.feedsBelow;
}

// A toolpath of a record file (not held in memory) whose extent keeps it inside the band and no
// higher than the clearance: the band leaves every move as it is, which its extent tells without
// a reading of the file. Its Z range is then that of the extent.
bool InsideBand(const reference_host::MemToolpath& toolpath, const DepthBand& band,
                ToolpathDepths* t) {
  const reference_host::RecordSource* source = toolpath.recordSource.get();
  const double* box = toolpath.extent;
  if (source == nullptr || source->held || !toolpath.hasExtent || !(box[5] <= band.top) ||
      !(box[5] <= band.clearance) || !(box[2] >= band.finalDepth)) {
    return false;
  }
  t->records = source->size / reference_host::kRecordFileRecordSize;
  t->zMin = t->records > 0 ? box[2] : 0;
  t->zMax = t->records > 0 ? box[5] : 0;
  return true;
}

bool SurveyToolpath(const reference_host::MemToolpath& toolpath, const DepthBand& band,
                    bool exactRange, ToolpathDepths* t, std::string* error) {
  t->name = toolpath.name;
  if (!exactRange && InsideBand(toolpath, band, t)) return true;
  double lastZ = 0;
  if (toolpath.recordsFile.empty() && !toolpath.recordSource) {
    for (const reference_host::MemRecord& r : toolpath.records) {
      CountRecord(*t, band, r, t->records > 0 ? &lastZ : nullptr);
      lastZ = r.end[2];
    }
    return true;
  }
  reference_host::RecordFileReader reader;
  if (!reference_host::OpenToolpathRecords(reader, toolpath, error)) return false;
  const unsigned char* records = nullptr;
  std::size_t count = 0;
  int got;
  while ((got = reference_host::ReadRecordRun(reader, &records, &count, error)) == 1) {
    if (Interruption() != 0) {  // a long survey ends on a stop signal
      *error = "interrupted";
      return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
      const reference_host::MemRecord r =
          RecordFromBytes(records + i * reference_host::kRecordFileRecordSize);
      CountRecord(*t, band, r, t->records > 0 ? &lastZ : nullptr);
      lastZ = r.end[2];
    }
  }
  reference_host::CloseRecordFile(reader);
  return got == 0;
}

std::string Number(double hostValue, const DepthBand& band) {
  char text[48];
  std::snprintf(text, sizeof text, "%.3f", hostValue * band.machineUnits);
  return text;
}

std::string PassesText(const DepthBand& band) {
  switch (band.passMode) {
    case 0:
      return "one pass";
    case 1:
      return "passes of the tool's cut depth";
    case 2:
      return "passes of " + Number(band.passDepth, band) + " (ZI)";
    default:
      return "passes of at most " + Number(band.passDepth, band) + " (ZI) or the tool's cut depth";
  }
}

}  // namespace

DepthBand ReadDepthBand(const char* profilePath, const char* section) {
  ProfileSection profile;
  LoadProfileSection(profile, profilePath, section);
  const ProfileSource& source = profile.source;
  DepthBand band;
  band.top = RealKey(source, "ZD");
  band.finalDepth = RealKey(source, "ZF");
  band.clearance = RealKey(source, "ZP");
  band.passDepth = RealKey(source, "ZI");
  band.passMode = static_cast<int>(FindProfileKey("TyZp")->defaults[0]);
  ReadProfileInt(source, "TyZp", band.passMode, &band.passMode);
  const ProfileKey* factors = FindProfileKey("XyzVTM");
  double vtm[3];
  ReadProfileRealList(source, "XyzVTM", factors->defaults, vtm, 3);
  band.machineUnits = vtm[2];
  return band;
}

bool SurveyDepths(const reference_host::MemJob& job, const DepthBand& band, bool exactRange,
                  std::vector<ToolpathDepths>* toolpaths, std::string* error) {
  for (const reference_host::MemLayer& layer : job.layers) {
    for (const reference_host::MemToolpath& toolpath : layer.toolpaths) {
      toolpaths->emplace_back();
      if (!SurveyToolpath(toolpath, band, exactRange, &toolpaths->back(), error)) return false;
    }
  }
  return true;
}

bool JobZRange(const std::vector<ToolpathDepths>& toolpaths, double* zMin, double* zMax) {
  bool any = false;
  for (const ToolpathDepths& t : toolpaths) {
    if (t.records == 0) continue;
    *zMin = any ? std::min(*zMin, t.zMin) : t.zMin;
    *zMax = any ? std::max(*zMax, t.zMax) : t.zMax;
    any = true;
  }
  return any;
}

bool WritesNoMotion(const ToolpathDepths& toolpath, const DepthBand& band) {
  return toolpath.records > 0 && toolpath.zMin > band.top;
}

std::vector<std::string> DepthReport(const ToolpathDepths& t, int number, const DepthBand& band) {
  if (t.feedsAbove == 0 && t.feedsBelow == 0 && t.rapidsAbove == 0) return {};
  std::vector<std::string> lines = {
      "warning: toolpath " + std::to_string(number) + " \"" + t.name + "\" goes from Z " +
      Number(t.zMin, band) + " to " + Number(t.zMax, band) + "; the profile cuts from " +
      Number(band.top, band) + " (ZD) down to " + Number(band.finalDepth, band) + " (ZF) in " +
      PassesText(band) + ", rapids at " + Number(band.clearance, band) + " (ZP):"};
  if (t.feedsAbove > 0) {
    lines.push_back("  " + Plural(t.feedsAbove, "feed move", "feed moves") +
                    " above the band not cut");
  }
  if (t.feedsBelow > 0) {
    lines.push_back("  " + Plural(t.feedsBelow, "feed move", "feed moves") +
                    " below the final depth raised to it");
  }
  if (t.rapidsAbove > 0) {
    lines.push_back("  " + Plural(t.rapidsAbove, "rapid", "rapids") +
                    " above the clearance brought down to it: they no longer pass as high as "
                    "the program keeps them (clamps, fixtures)");
  }
  return lines;
}

}  // namespace usipost::cli
