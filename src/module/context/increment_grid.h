// The machine's increment grid for one value: a host value scaled to machine units and snapped onto
// the nearest increment. Used by the derived settings, the extents, the word codes and the moves.
#pragma once

#include "module/context/export_context.h"

namespace usipost {

// Snaps v * vtm onto a grid of 1 / mti (ties towards +infinity), writes the host value of the
// result back into *v and returns the machine value.
double QuantizeValue(double* v, double vtm, double mti);

// The sweep word of the last arc record: its sweep snapped onto the angle grid (AngToMac,
// AngMacToIncr). An arc record leaves the snapping to the templates that print the word, so that
// its divisions are not on the way of the records that follow.
double ArcAngleWord(const Settings& settings, const ModalPosition& modal);

}  // namespace usipost
