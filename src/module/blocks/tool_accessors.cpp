// Readers of the current tool record for the tool codes: dimensions in the units the codes print,
// the profile steps of the tool, and its two 64-character texts, which may lack a terminator.
#include "module/blocks/tool_accessors.h"

#include <cstring>

namespace usipost {
namespace {

constexpr double kDimensionFactor = 1000.0;  // the codes print dimensions times 1000
constexpr double kRadiansToDegrees = 57.29577951;
constexpr int kToolStepSlots = 20;  // toolSteps entries in the record
constexpr int kToolTextLength = 64;

// True when step d is one of the record's valid steps.
bool IsValidStep(const TOutil& t, int d) {
  return d >= 0 && d < t.toolStepCount && d < kToolStepSlots;
}

ToolText CopyToolText(const char (&member)[kToolTextLength]) {
  ToolText out{};
  int n = 0;
  while (n < kToolTextLength && member[n] != '\0') ++n;
  std::memcpy(out.text, member, n);
  out.text[n] = '\0';
  return out;
}

}  // namespace

int ReadToolDimensions(const TOutil& t, int* kind, double* d0, double* a1, double* d2, double* d3) {
  *kind = t.kind;
  *d0 = t.dim0 * kDimensionFactor;
  *a1 = t.angle1 * kRadiansToDegrees;
  *d2 = t.dim2 * kDimensionFactor;
  *d3 = t.dim3 * kDimensionFactor;
  return 1;
}

double ToolStepZ(const TOutil& t, int d) { return IsValidStep(t, d) ? t.toolSteps[d].z : 0.0; }

double ToolStepR(const TOutil& t, int d) { return IsValidStep(t, d) ? t.toolSteps[d].r : 0.0; }

ToolText ToolReferenceText(const TOutil& t) { return CopyToolText(t.reference); }

ToolText ToolSupplierText(const TOutil& t) { return CopyToolText(t.supplier); }

}  // namespace usipost
