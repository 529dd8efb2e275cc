// The machine's increment grid for one value: a host value scaled to machine units and snapped onto
// the nearest increment. Used by the derived settings, the extents, the word codes and the moves.
#pragma once

namespace usipost {

// Snaps v * vtm onto a grid of 1 / mti (ties towards +infinity), writes the host value of the
// result back into *v and returns the machine value.
double QuantizeValue(double* v, double vtm, double mti);

}  // namespace usipost
