// The boxes of material, job, layer and toolpath, mapped into the machine frame, in four forms.
#pragma once

#include "module/context/export_context.h"

namespace usipost {

int ToolpathExtents(ExportContext& ctx, Pcr* pcr, ExtentBox* out);
void MaterialExtents(ExportContext& ctx, ExtentBox* out);
int LayerExtents(ExportContext& ctx, Lay* lay, ExtentBox* out);
int JobExtents(ExportContext& ctx, ExtentBox* out);
void ExtendBoxByPoint(const double matrix[16], const double point[3], double min[3], double max[3]);
void BoxSize(const ExtentBox& box, double size[3]);
ExtentBox QuantizeBox(const Settings& settings, const ExtentBox& box);

// Stores box with its size, machine box and machine size.
void SetExtentForms(const Settings& settings, const ExtentBox& box, ExtentForms* forms);

}  // namespace usipost
