// Placeholder until the setup subsystem lands.
#include "setup/extents.h"
namespace usipost {
// The extent queries return 0 and leave the caller's box unwritten, so SetToolpathBox in
// toolpath_start.cpp must not read it and falls back to the job's box.
int ToolpathExtents(ExportContext&, Pcr*, ExtentBox*) { return 0; }
void MaterialExtents(ExportContext&, ExtentBox*) {}
int LayerExtents(ExportContext&, Lay*, ExtentBox*) { return 0; }
int JobExtents(ExportContext&, ExtentBox*) { return 0; }
void ExtendBoxByPoint(const double*, const double*, double*, double*) {}
void BoxSize(const ExtentBox&, double size[3]) { size[0] = size[1] = size[2] = 0; }
ExtentBox QuantizeBox(const ExportContext&, const ExtentBox& box) { return box; }
// Writes `box` alone; anything else in `forms` stays as the caller left it.
void SetExtentForms(const ExportContext&, const ExtentBox& box, ExtentForms* forms) { forms->box = box; }
}  // namespace usipost
