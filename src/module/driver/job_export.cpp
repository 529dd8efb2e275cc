// The walk over the job: layers and toolpaths in host order, output files per toolpath (TyUs 0),
// per layer (1) or for the whole job (2) with the Head... and End... lists of each level, and the
// toolpath's start, header, depth passes, end and trailer. The first failing step stops the walk;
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

enum FileOrganisation { kFilePerToolpath = 0, kFilePerLayer = 1, kFilePerJob = 2 };

int Organisation(const ExportContext& ctx) {
  return ctx.settings.TyUs == kFilePerLayer || ctx.settings.TyUs == kFilePerJob ? ctx.settings.TyUs
                                                                                : kFilePerToolpath;
}

void ComputeJobExtents(ExportContext& ctx) {
  ExtentBox box;
  JobExtents(ctx, &box);
  SetExtentForms(ctx.settings, box, &ctx.extents.jobBox);
  MaterialExtents(ctx, &box);
  SetExtentForms(ctx.settings, box, &ctx.extents.materialBox);
}

// The header of the toolpath in the current organisation; `layersSeen` counts the non-empty
// layers walked before this one.
int WriteToolpathHeader(ExportContext& ctx, int layersSeen) {
  switch (Organisation(ctx)) {
    case kFilePerLayer:
      ctx.walk.firstPcrInFile = ctx.walk.pcrIndex == 0 ? 1 : 0;
      return WriteHeadLayPcr(ctx);
    case kFilePerJob:
      ctx.walk.firstPcrInFile = ctx.walk.pcrIndex == 0 && layersSeen == 0 ? 1 : 0;
      return WriteHeadTotPcr(ctx);
    default: {
      const int opened = OpenOutputFile(ctx);
      ctx.walk.firstPcrInFile = 1;
      return opened != 0 ? WriteHeadPcr(ctx) : 0;
    }
  }
}

int WriteToolpathTrailer(ExportContext& ctx) {
  switch (Organisation(ctx)) {
    case kFilePerLayer:
      return RunBlockList(ctx, ctx.settings.EndLayPcr);
    case kFilePerJob:
      return RunBlockList(ctx, ctx.settings.EndTotPcr);
    default: {
      const int status = RunBlockList(ctx, ctx.settings.EndPcr);
      CloseOutputFile(ctx);
      return status;
    }
  }
}

// Toolpath pcrIndex of `lay`: start, header, depth passes, end, trailer, close.
int ExportToolpath(ExportContext& ctx, Lay* lay, int layersSeen) {
  if (StartToolpath(ctx, lay) == 0) return 0;  // it closed what it opened
  int status = WriteToolpathHeader(ctx, layersSeen);
  if (status != 0) status = RunDepthPasses(ctx);
  if (status != 0) status = EndToolpath(ctx);
  if (status != 0) status = WriteToolpathTrailer(ctx);
  CloseToolpath(ctx);
  return status;
}

// A non-empty layer of `toolpaths` toolpaths: its extents, its file or lists, its toolpaths.
int ExportLayer(ExportContext& ctx, Lay* lay, int toolpaths, int layersSeen) {
  ctx.walk.pcrCount = toolpaths;
  ExtentBox box;
  LayerExtents(ctx, lay, &box);
  SetExtentForms(ctx.settings, box, &ctx.extents.layerBox);

  int status = 1;
  const int organisation = Organisation(ctx);
  if (organisation == kFilePerLayer) {
    status = OpenOutputFile(ctx);
    if (status != 0) status = RunBlockList(ctx, ctx.settings.HeadLay);
  } else if (organisation == kFilePerJob) {
    status = RunBlockList(ctx, ctx.settings.HeadTotLay);
  }

  for (ctx.walk.pcrIndex = 0; ctx.walk.pcrIndex < toolpaths && status != 0; ++ctx.walk.pcrIndex) {
    status = ExportToolpath(ctx, lay, layersSeen);
  }

  if (status != 0) {
    if (organisation == kFilePerLayer) {
      status = RunBlockList(ctx, ctx.settings.EndLay);
      CloseOutputFile(ctx);
    } else if (organisation == kFilePerJob) {
      status = RunBlockList(ctx, ctx.settings.EndTotLay);
    }
  }
  return status;
}

}  // namespace

int ExportJob(ExportContext& ctx) {
  PrescanJob(ctx);
  ComputeJobExtents(ctx);

  int status = 1;
  if (Organisation(ctx) == kFilePerJob) {
    status = OpenOutputFile(ctx);
    if (status != 0) status = RunBlockList(ctx, ctx.settings.HeadTot);
  }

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

  if (status != 0 && Organisation(ctx) == kFilePerJob) {
    status = RunBlockList(ctx, ctx.settings.EndTot);
  }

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
