// Writes a realistic milling program of a chosen size, as a CAM system would: a header, tool
// changes with named operations, pocket passes of feed moves, contours of arcs in both forms and
// directions, a helical entry, drilled holes, and the usual dialect words (line numbers, feeds,
// spindle, coolant). Every coordinate it writes lies on a 0.001 mm grid.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace usipost::test_support {

struct ProgramWriter {
  std::string text;
  long long lineNumber = 0;

  void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char block[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(block, sizeof block, format, args);
    va_end(args);
    lineNumber += 10;
    text += "N" + std::to_string(lineNumber) + " " + block + "\n";
  }
};

// About `operations` x 100 lines; each operation changes tool, pockets a square at its own place
// in one to three passes, contours it with arcs, enters a circle helically and drills four holes.
inline std::string GenerateProgram(int operations) {
  ProgramWriter w;
  w.text = "%\nO0100 (GENERATED PART)\n";
  w.Line("G21 G90 G17 G40 G49 G80 G94");
  w.Line("G54");
  for (int op = 0; op < operations; ++op) {
    const double ox = (op % 5) * 60.0, oy = (op / 5 % 5) * 60.0;
    const int tool = 1 + op % 3;
    w.text += "(OPERATION " + std::to_string(op + 1) + ": POCKET AND CONTOUR)\n";
    w.Line("T%d M6", tool);
    w.Line("S%d M3 M8", 8000 + 1000 * tool);
    w.Line("G43 H%d G0 X%.3f Y%.3f Z5.000", tool, ox, oy);
    for (int pass = 1; pass <= 1 + op % 3; ++pass) {
      const double z = -1.0 * pass;
      w.Line("G1 Z%.3f F300", z);
      for (int row = 0; row <= 10; ++row) {
        const double y = oy + row * 4.0;
        w.Line("G1 X%.3f Y%.3f F1200", row % 2 ? ox : ox + 40.0, y);
        w.Line("X%.3f", row % 2 ? ox + 40.0 : ox);
      }
      w.Line("G0 Z5.000");
      w.Line("X%.3f Y%.3f", ox, oy);
    }
    // Contour: lines and rounded corners, clockwise by I, J and counter-clockwise by R.
    w.Line("G0 X%.3f Y%.3f", ox - 5.0, oy);
    w.Line("G1 Z-3.000 F300");
    w.Line("G1 Y%.3f F1000", oy + 40.0);
    w.Line("G2 X%.3f Y%.3f I5.000 J0.000", ox, oy + 45.0);
    w.Line("G1 X%.3f", ox + 40.0);
    w.Line("G2 X%.3f Y%.3f R5.000", ox + 45.0, oy + 40.0);
    w.Line("G1 Y%.3f", oy);
    w.Line("G3 X%.3f Y%.3f R-5.000", ox + 40.0, oy - 5.0);
    w.Line("G1 X%.3f", ox);
    w.Line("G3 X%.3f Y%.3f I0.000 J5.000", ox - 5.0, oy);
    w.Line("G0 Z5.000");
    // Helical entry into a circle, then the full circle at depth.
    w.Line("G0 X%.3f Y%.3f", ox + 26.0, oy + 20.0);
    w.Line("G1 Z0.000 F300");
    w.Line("G3 X%.3f Y%.3f Z-2.000 I-6.000 J0.000 F600", ox + 26.0, oy + 20.0);
    w.Line("G3 I-6.000 J0.000");
    w.Line("G0 Z5.000");
    // Four holes, peck drilled.
    w.Line("G98 G83 X%.3f Y%.3f Z-8.000 R1.000 Q2.000 F150", ox + 5.0, oy + 5.0);
    w.Line("X%.3f", ox + 35.0);
    w.Line("Y%.3f", oy + 35.0);
    w.Line("X%.3f", ox + 5.0);
    w.Line("G80");
    w.Line("M5 M9");
  }
  w.Line("G0 Z50.000");
  w.Line("M30");
  w.text += "%\n";
  return w.text;
}

}  // namespace usipost::test_support
