// The boxes of material, job, layer and toolpath: asked from the host, mapped into the machine
// frame like the path points (axis matrix, then XyzOff) and kept with their size and their
// quantized machine-unit form for the header records and the extents words.
#include "module/setup/extents.h"

#include <cmath>

#include "module/context/increment_grid.h"
#include "module/motion/axis_matrix.h"

namespace usipost {
namespace {

constexpr double kEmptyBound = 1e100;

ExtentBox EmptyUnion() {
  return ExtentBox{
      {kEmptyBound, kEmptyBound, kEmptyBound, -kEmptyBound, -kEmptyBound, -kEmptyBound}};
}

// The host's box as the machine sees it: the bounding box of its eight mapped corners under the
// axis matrix, then shifted by XyzOff.
void MapBoxToMachineFrame(const ExportContext& ctx, ExtentBox* box) {
  if (ctx.derived.matAxeOn) {
    const double* v = box->v;
    const double xmin = v[0], ymin = v[1], zmin = v[2], xmax = v[3], ymax = v[4], zmax = v[5];
    const double corners[8][3] = {
        {xmin, ymin, zmin}, {xmin, ymin, zmax}, {xmax, ymin, zmax}, {xmax, ymin, zmin},
        {xmin, ymax, zmin}, {xmin, ymax, zmax}, {xmax, ymax, zmax}, {xmax, ymax, zmin},
    };
    ExtentBox mapped = EmptyUnion();
    for (const auto& corner : corners) {
      ExtendBoxByPoint(ctx.derived.matAxeMatrix, corner, &mapped.v[0], &mapped.v[3]);
    }
    *box = mapped;
  }
  if (ctx.derived.xyzOffOn) {
    for (int axis = 0; axis < 3; ++axis) {
      box->v[axis] += ctx.settings.XyzOff[axis];
      box->v[axis + 3] += ctx.settings.XyzOff[axis];
    }
  }
}

void UniteBoxes(ExtentBox* into, const ExtentBox& box) {
  for (int axis = 0; axis < 3; ++axis) {
    if (box.v[axis] < into->v[axis]) into->v[axis] = box.v[axis];
    if (box.v[axis + 3] > into->v[axis + 3]) into->v[axis + 3] = box.v[axis + 3];
  }
}

// Adds the extents of every toolpath of the layer that can be opened and measured. Every handle
// obtained is closed again, also after a failed open, so that the host can release it.
int UniteLayerToolpaths(ExportContext& ctx, Lay* lay, ExtentBox* out) {
  const int n = TenoGetNbPcr(lay);
  int count = 0;
  for (int i = 0; i < n; ++i) {
    Pcr* pcr = TenoGetPcr(lay, i);
    if (pcr == nullptr) continue;
    ExtentBox box;
    if (TenoOpenPcr(pcr) != 0 && ToolpathExtents(ctx, pcr, &box) != 0) {
      UniteBoxes(out, box);
      ++count;
    }
    TenoClosePcr(pcr);
  }
  return count;
}

}  // namespace

int ToolpathExtents(ExportContext& ctx, Pcr* pcr, ExtentBox* out) {
  if (pcr == nullptr) pcr = ctx.walk.pcr;
  ExtentBox box;
  double* v = box.v;
  if (TenoGetMinMaxPcr(pcr, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) == 0) return 0;
  MapBoxToMachineFrame(ctx, &box);
  *out = box;
  return 1;
}

void MaterialExtents(ExportContext& ctx, ExtentBox* out) {
  ExtentBox box{};
  double* v = box.v;
  TenoGetPosOfMaterial(ctx.walk.job, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  MapBoxToMachineFrame(ctx, &box);
  *out = box;
}

int LayerExtents(ExportContext& ctx, Lay* lay, ExtentBox* out) {
  *out = EmptyUnion();
  return UniteLayerToolpaths(ctx, lay, out);
}

int JobExtents(ExportContext& ctx, ExtentBox* out) {
  *out = EmptyUnion();
  const int layers = TenoGetNbLayer(ctx.walk.job);
  int count = 0;
  for (int k = 0; k < layers; ++k) {
    count += UniteLayerToolpaths(ctx, TenoGetLayer(ctx.walk.job, k), out);
  }
  return count;
}

void ExtendBoxByPoint(const double matrix[16], const double point[3], double min[3],
                      double max[3]) {
  double mapped[3];
  TransformPoint(matrix, point, mapped);
  for (int axis = 0; axis < 3; ++axis) {
    if (mapped[axis] < min[axis]) min[axis] = mapped[axis];
    if (mapped[axis] > max[axis]) max[axis] = mapped[axis];
  }
}

void BoxSize(const ExtentBox& box, double size[3]) {
  for (int axis = 0; axis < 3; ++axis) size[axis] = std::fabs(box.v[axis + 3] - box.v[axis]);
}

ExtentBox QuantizeBox(const Settings& settings, const ExtentBox& box) {
  ExtentBox machine;
  for (int k = 0; k < 6; ++k) {
    const int axis = k % 3;
    double value = box.v[k];  // a copy: the box itself keeps its host values
    machine.v[k] = QuantizeValue(&value, settings.XyzVTM[axis], settings.XyzMTI[axis]);
  }
  return machine;
}

void SetExtentForms(const Settings& settings, const ExtentBox& box, ExtentForms* forms) {
  forms->box = box;
  BoxSize(box, forms->size);
  forms->machine = QuantizeBox(settings, box);
  BoxSize(forms->machine, forms->machineSize);
}

}  // namespace usipost
