// Placeholder until the motion subsystem lands.
#include "motion/axis_matrix.h"
namespace usipost {
// Ignores its inputs and writes to no output array, so a caller finds in its result whatever was
// there before the call; the functions that return a value return 0.
void Subtract(const double*, const double*, double*) {}
void Cross(const double*, const double*, double*) {}
int Normalize(double*) { return 0; }
void SetIdentity(double*) {}
void SetTranslation(const double*, double*) {}
void SetBasis(const double*, const double*, const double*, double*) {}
void TransformPoint(const double*, const double*, double*) {}
void MultiplyMatrices(const double*, const double*, double*) {}
int BuildAxeMatrices(const double*, const double*, const double*, int, double*, double*) { return 0; }
}  // namespace usipost
