// The walk over the job: layers and toolpaths in host order, output files and the Head... and
// End... lists of each level as the file organisation (TyUs) gives them, and the toolpath's
// start, header, depth passes, end and trailer. The first failing step stops the walk;
// what it opened is closed on the way out.
#include "module/driver/job_export.h"

#include "module/driver/toolpath_headers.h"
#include "module/motion/depth_passes.h"
#include "module/output/output_file.h"
#include "module/profile/context_setup.h"
#include "module/profile/profile_keys.h"
#include "module/setup/extents.h"
#include "module/setup/prescan.h"
#include "module/setup/toolpath_end.h"
#include "module/setup/toolpath_start.h"

namespace usipost {
namespace {

const FileOrganisation& Organisation(const ExportContext& ctx) {
  return OrganisationOf(ctx.settings.TyUs);
}

void ComputeJobExtents(ExportContext& ctx) {
  ExtentBox box;
  JobExtents(ctx, &box);
  SetExtentForms(ctx.settings, box, &ctx.extents.jobBox);
  MaterialExtents(ctx, &box);
  SetExtentForms(ctx.settings, box, &ctx.extents.materialBox);
}

// A level's list (head or end) in the organisation; a level without one succeeds.
int RunLevelList(ExportContext& ctx, BlockList Settings::*list) {
  return list == nullptr ? 1 : RunBlockList(ctx, ctx.settings.*list);
}

// The start of a job or a layer: its file where it holds the files, then its head list.
int OpenLevel(ExportContext& ctx, WalkLevel level) {
  const FileOrganisation& organisation = Organisation(ctx);
  if (organisation.fileLevel == level && OpenOutputFile(ctx) == 0) return 0;
  return RunLevelList(ctx, organisation.head[level]);
}

// The end of a layer or a toolpath: its end list, then its file's close where it holds the
// files. (The job's file is closed after the walk, whatever happened.)
int CloseLevel(ExportContext& ctx, WalkLevel level) {
  const FileOrganisation& organisation = Organisation(ctx);
  const int status = RunLevelList(ctx, organisation.end[level]);
  if (organisation.fileLevel == level) CloseOutputFile(ctx);
  return status;
}

// The header of the toolpath: its file where it has one, then its header. It is the first
// toolpath of its file when it is the first of every level inside the file's; `layersSeen`
// counts the non-empty layers walked before this one.
int OpenToolpath(ExportContext& ctx, int layersSeen) {
  const FileOrganisation& organisation = Organisation(ctx);
  const bool ownFile = organisation.fileLevel == kToolpathLevel;
  const int opened = ownFile ? OpenOutputFile(ctx) : 1;
  const bool firstOfLayer = ownFile || ctx.walk.pcrIndex == 0;
  const bool firstOfJob = organisation.fileLevel != kJobLevel || layersSeen == 0;
  ctx.walk.firstPcrInFile = firstOfLayer && firstOfJob ? 1 : 0;
  return opened != 0 ? WriteToolpathHeader(ctx, organisation) : 0;
}

// Toolpath pcrIndex of `lay`: start, header, depth passes, end, trailer, close.
int ExportToolpath(ExportContext& ctx, Lay* lay, int layersSeen) {
  if (StartToolpath(ctx, lay) == 0) return 0;  // it closed what it opened
  int status = OpenToolpath(ctx, layersSeen);
  if (status != 0) status = RunDepthPasses(ctx);
  if (status != 0) status = EndToolpath(ctx);
  if (status != 0) status = CloseLevel(ctx, kToolpathLevel);
  CloseToolpath(ctx);
  return status;
}

// A non-empty layer of `toolpaths` toolpaths: its extents, its file or lists, its toolpaths.
int ExportLayer(ExportContext& ctx, Lay* lay, int toolpaths, int layersSeen) {
  ctx.walk.pcrCount = toolpaths;
  ExtentBox box;
  LayerExtents(ctx, lay, &box);
  SetExtentForms(ctx.settings, box, &ctx.extents.layerBox);

  int status = OpenLevel(ctx, kLayerLevel);
  for (ctx.walk.pcrIndex = 0; ctx.walk.pcrIndex < toolpaths && status != 0; ++ctx.walk.pcrIndex) {
    status = ExportToolpath(ctx, lay, layersSeen);
  }
  return status != 0 ? CloseLevel(ctx, kLayerLevel) : 0;
}

}  // namespace

int ExportJob(ExportContext& ctx) {
  PrescanJob(ctx);
  ComputeJobExtents(ctx);

  int status = OpenLevel(ctx, kJobLevel);
  // The layer count is asked for even when the job's file could not be opened.
  ctx.walk.layerCount = TenoGetNbLayer(ctx.walk.job);
  int layersSeen = 0;
  for (ctx.walk.layerIndex = 0; ctx.walk.layerIndex < ctx.walk.layerCount && status != 0;
       ++ctx.walk.layerIndex) {
    ctx.walk.lay = TenoGetLayer(ctx.walk.job, ctx.walk.layerIndex);
    const int toolpaths = TenoGetNbPcr(ctx.walk.lay);
    if (toolpaths <= 0) continue;  // an empty layer leaves no trace, not even in layersSeen
    status = ExportLayer(ctx, ctx.walk.lay, toolpaths, layersSeen);
    ++layersSeen;
  }
  if (status != 0) status = RunLevelList(ctx, Organisation(ctx).end[kJobLevel]);

  // Whatever happened: the open file, then the open toolpath.
  CloseOutputFile(ctx);
  CloseToolpath(ctx);
  return status;
}

int RunExport(ExportContext& ctx, const char* profilePath, const char* sectionName, Job* job,
              ReleaseStep release) {
  if (profilePath == nullptr) profilePath = "";
  if (sectionName == nullptr) sectionName = "";
  SetContextDefaults(ctx);
  ctx.walk.job = job;
  ctx.walk.profilePath = profilePath;
  ctx.walk.sectionName = sectionName;

  int status = LoadProfile(ctx, profilePath, sectionName);
  if (status != 0) status = DeriveSettings(ctx);
  if (status != 0) status = ExportJob(ctx);
  return release(ctx, profilePath, sectionName) == 1 ? status : 0;
}

}  // namespace usipost
