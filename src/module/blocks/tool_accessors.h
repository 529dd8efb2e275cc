// Reading the current tool record for the tool codes of the templates.
#pragma once

#include "module/host/host_api.h"

namespace usipost {

// Copy of a 64-character tool text that may lack its terminator.
struct ToolText {
  char text[65];
};

int ReadToolDimensions(const TOutil& t, int* kind, double* d0, double* a1, double* d2, double* d3);
double ToolStepZ(const TOutil& t, int d);
double ToolStepR(const TOutil& t, int d);
ToolText ToolReferenceText(const TOutil& t);
ToolText ToolSupplierText(const TOutil& t);

}  // namespace usipost
