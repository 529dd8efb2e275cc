// Radius of a tool at a depth: profile steps first; else by kind: flat (1 and unknown kinds)
// half the diameter everywhere, ball (2) the sphere's section, vee (3) the cone from its tip
// diameter up to the diameter, bull nose (4) the corner torus then the diameter.
#include "cli/tooldb/tool_radius.h"

#include <algorithm>
#include <cmath>

#include "reference_host/memory_host.h"

namespace usipost::cli {

double ToolRadiusAtDepth(const TOutil& tool, double depth) {
  if (tool.toolStepCount > 0) return reference_host::ToolRadiusAt(tool, depth);
  double radius = tool.dim0 * 0.5;
  double d = std::max(depth, 0.0);
  switch (tool.kind) {
    case 2:  // ball: a sphere of the tool's radius, its centre one radius above the tip
      return d >= radius ? radius : std::sqrt(d * (2 * radius - d));
    case 3: {  // vee: the cone's half angle from the tip diameter, up to the diameter
      if (tool.angle1 <= 0 || tool.angle1 >= M_PI) return radius;
      double r = tool.dim2 * 0.5 + d * std::tan(tool.angle1 * 0.5);
      return std::min(r, radius);
    }
    case 4: {  // bull nose: a corner of radius dim2 between the flat end and the side
      double corner = std::clamp(tool.dim2, 0.0, radius);
      if (d >= corner) return radius;
      double rise = corner - d;
      return radius - corner + std::sqrt(corner * corner - rise * rise);
    }
    default:
      return radius;
  }
}

}  // namespace usipost::cli
