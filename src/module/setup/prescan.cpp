// The pre-scan of the job: one walk over every toolpath before any output, building the tool table
// (angle, dimension and depth per toolpath whose tool the database knows) that the tool-table
// records carry at the head of a toolpath header.
#include "module/setup/prescan.h"

#include <cmath>

#include "module/blocks/tool_accessors.h"
#include "module/context/increment_grid.h"
#include "module/setup/extents.h"

namespace usipost {
namespace {

// Entry for the open toolpath `pcr` whose tool record is `tool`. A toolpath whose box the host
// cannot give gets the depth 0 rather than the depth of some other toolpath.
ToolTableEntry MakeToolTableEntry(ExportContext& ctx, Pcr* pcr, const TOutil& tool) {
  int kind;
  double d0, degrees, d2, d3;
  ReadToolDimensions(tool, &kind, &d0, &degrees, &d2, &d3);
  ToolTableEntry entry;
  QuantizeValue(&degrees, 1000, 1);  // rounds the angle to 0.001 degree in place
  entry.angle = degrees;
  entry.dim = tool.dim2;
  ExtentBox box;
  entry.depth = ToolpathExtents(ctx, pcr, &box) != 0 ? std::fabs(box.v[5]) : 0.0;
  return entry;
}

}  // namespace

void PrescanJob(ExportContext& ctx) {
  ctx.tool.toolTableCount = 0;
  const int layers = TenoGetNbLayer(ctx.walk.job);
  for (int k = 0; k < layers; ++k) {
    Lay* lay = TenoGetLayer(ctx.walk.job, k);
    const int toolpaths = TenoGetNbPcr(lay);
    for (int i = 0; i < toolpaths; ++i) {
      Pcr* pcr = TenoGetPcr(lay, i);
      if (pcr == nullptr || TenoOpenPcr(pcr) == 0) continue;
      char toolName[kToolTextSize] = "";
      TenoGetToolName(pcr, toolName, kToolTextSize);
      toolName[kToolTextSize - 1] = '\0';
      TOutil tool{};
      if (OutilGet(toolName, &tool) != 0 && ctx.tool.toolTableCount < kToolTableSize) {
        ctx.tool.toolTable[ctx.tool.toolTableCount] = MakeToolTableEntry(ctx, pcr, tool);
        ++ctx.tool.toolTableCount;
      }
      TenoClosePcr(pcr);
    }
  }
}

}  // namespace usipost
