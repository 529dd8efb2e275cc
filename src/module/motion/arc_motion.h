// Arc moves: quantized centre words, the arc geometry, the decision between an arc record and a
// chain of segments, and the segmentation by chord tolerance.
#pragma once

#include "module/context/export_context.h"

namespace usipost {

struct ArcShape {
  double radius;      // centre to end point, in XY
  double sweep;       // signed angle from start to end
  double startAngle;  // [0, 2pi)
  double endAngle;    // [0, 2pi)
  double length;      // |sweep| * radius
};

int MoveArc(ExportContext& ctx, double end[3], double centre[3], int type);
int QuantizeArc(ExportContext& ctx, double centre[3], double end[3]);
// startRadius may be null when the caller has no use for it.
int ArcGeometry(const double start[3], const double end[3], const double centre[3], int type,
                ArcShape* shape, double* startRadius);
double SegmentCount(double radius, double sweep, double AVM, double AVMA, double AF, int* count);
int SegmentArc(ExportContext& ctx, double end[3], double centre[3], const ArcShape* shape);

}  // namespace usipost
