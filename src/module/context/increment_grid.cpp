// The machine's increment grid for one value; the point quantization of the moves, with its
// modal flags and rotary rules, is in motion/linear_motion.cpp.
#include "module/context/increment_grid.h"

#include <cmath>

namespace usipost {

double QuantizeValue(double* v, double vtm, double mti) {
  const double r = std::floor((*v * vtm) * mti + 0.5) / mti;
  *v = r / vtm;
  return r;
}

double ArcAngleWord(const Settings& settings, const ModalPosition& modal) {
  if (!modal.arcAngleDue) return modal.arcAngle;
  double sweep = modal.arcSweepDue;
  return QuantizeValue(&sweep, settings.AngToMac, settings.AngMacToIncr);
}

}  // namespace usipost
