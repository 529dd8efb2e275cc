// How the export maps the centre of an arc path record into the machine units of the arc record
// the module writes from it, for the write listing. Arc records carry only their end point; the
// host served the centre and knows the profile, so it maps the centre as the module maps points.
#pragma once

#include <string>

namespace usipost::cli {

struct ArcCentreFrame {
  bool exact = false;             // centres map exactly (no axis frame, no cylinder)
  double offset[3] = {0, 0, 0};   // XyzOff, added to every path point
  double scale[3] = {1, 1, 1};    // XyzVTM, host value to machine value
  double increments[3] = {1, 1, 1};  // XyzMTI, machine value to increments
  bool mirrored = false;          // X and Y scaled with opposite signs: arcs turn the other way
};

// The frame of a profile section. Not exact (no centres noted) when the profile maps points
// through an axis frame or onto a cylinder: there the flat centre says nothing true about the
// records (arcs are refused or wrapped), or when the section cannot be read.
ArcCentreFrame LoadArcCentreFrame(const std::string& profile, const std::string& section);

// The centre (host units, as served) in machine units, X and Y: offset, scale, and the grid of
// the increments, as the module quantizes an end point.
void CentreToMachine(const ArcCentreFrame& frame, const double host[3], double machine[2]);

}  // namespace usipost::cli
