// The context's starting values, the settings derived from the profile with their checks, the
// spindle conversion, the release, and the two module-wide switches for the tool calculations.
#pragma once

#include "module/context/export_context.h"

namespace usipost {

// Published by DeriveSettings for the tool calculations, which see a tool record but no context.
struct ToolCalcSwitches {
  int ScalcAuto;  // spindle speed from the tool's cutting speed
  int FcalcAuto;  // cutting feed from the tool's feed per tooth
};
extern ToolCalcSwitches toolCalcSwitches;

void SetContextDefaults(ExportContext& ctx);
int DeriveSettings(ExportContext& ctx);
double SpindleToMachine(const Settings& settings, double& speed);
int ReleaseContext(ExportContext& ctx, const char* profilePath, const char* sectionName);

}  // namespace usipost
