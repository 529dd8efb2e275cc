// Random programs of the language for the differential test: parameters numbered and named,
// expressions of every operator and function, subroutines with arguments and return values,
// while, do, repeat and if constructs, feed moves and arcs in the three planes, and the motion
// constructs: offsets (G10 L2 with rotations, G55, G92, G52, polar words), drilling cycles in
// the three planes and cutter compensation round a stadium. Each seed gives one program; every
// value it writes keeps the arcs well formed, the holes below their R planes and the offset
// paths clear of gouges. The full language adds every work system by L2 or L20, G92 with
// G92.2/G92.3, G53 moves, compensation by the tool's diameter round a shape with a bulging arc,
// incremental polar words, inch sections and inverse-time feeds.
#pragma once

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace usipost::test_support {

struct LanguageGenerator {
  std::mt19937 random;
  std::string text;
  int label = 100;
  bool full = false;  // more of the motion constructs (see MoreMotion)

  int Pick(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }

  // A value near `base` as an expression of parameters and functions.
  std::string Value(double base) {
    switch (Pick(7)) {
      case 0: return "[" + std::to_string(base) + " + #1 * 0]";
      case 1: return "[#<_s> * " + std::to_string(base) + " / #<_s>]";
      case 2: return "[" + std::to_string(base * 2) + " / 2]";
      case 3: return "[ABS[" + std::to_string(-base) + "] * [" + (base < 0 ? "-1" : "1") + "]]";
      case 4: return "[SQRT[" + std::to_string(base * base) + "] * " + (base < 0 ? "-1" : "1") + "]";
      case 5: return "[" + std::to_string(base) + " + [2 MOD 2] + [1 EQ 1] - 1]";
      default: return std::to_string(base);
    }
  }

  void Moves(int count) {
    for (int i = 0; i < count; ++i) {
      const int plane = Pick(3);
      const double r = 2 + Pick(5);
      if (Pick(3) == 0) {
        text += "G1 X" + Value(Pick(40) - 20) + " Y" + Value(Pick(40) - 20) + " Z" +
                Value(-Pick(5)) + "\n";
        continue;
      }
      // A full circle about a centre r away along the plane's first axis: always well formed.
      static const char* kPlanes[] = {"G17", "G18", "G19"};
      static const char* kCentre[] = {"I", "K", "J"};
      text += std::string(kPlanes[plane]) + (Pick(2) ? " G2 " : " G3 ") + kCentre[plane] +
              Value(r) + "\n";
    }
    text += "G17\n";
  }

  void Construct(int depth) {
    const int l = label++;
    const std::string o = "o" + std::to_string(l);
    switch (Pick(4)) {
      case 0:
        text += "#<n" + std::to_string(l) + "> = 0\n" + o + " while [#<n" + std::to_string(l) +
                "> LT " + std::to_string(1 + Pick(3)) + "]\n";
        Body(depth);
        text += "#<n" + std::to_string(l) + "> = [#<n" + std::to_string(l) + "> + 1]\n" + o +
                " endwhile\n";
        break;
      case 1:
        text += o + " repeat [" + std::to_string(1 + Pick(3)) + "]\n";
        Body(depth);
        text += o + " endrepeat\n";
        break;
      case 2:
        text += o + " if [#1 GT " + std::to_string(Pick(5)) + "]\n";
        Body(depth);
        text += o + " else\n";
        Body(depth);
        text += o + " endif\n";
        break;
      default:
        text += "#2 = 0\n" + o + " do\n";
        Body(depth);
        text += "#2 = [#2 + 1]\n" + o + " while [#2 LT 2]\n";
        break;
    }
  }

  std::string Number(int low, int high) { return std::to_string(low + Pick(high - low + 1)); }

  // Offsets the program sets, and polar words in them; each undone at the end.
  void Offsets() {
    const std::string rotation = Pick(2) ? " R" + Number(-90, 90) : "";
    text += "G10 L2 P2 X" + Number(-20, 20) + " Y" + Number(-20, 20) + rotation + "\nG55\n";
    Moves(1 + Pick(2));
    text += "G92 X" + Number(-5, 5) + " Y" + Number(-5, 5) + "\nG1 @" + Number(1, 15) + " ^" +
            Number(-180, 180) + "\n";
    text += Pick(2) ? "G92.2\nG1 X1 Y1\nG92.3\n" : "G52 X" + Number(-3, 3) + "\nG1 X2 Y-2\n";
    text += "G92.1\nG54\n";
  }

  // Drilling cycles in one of the planes, from above the R plane, the spindle turning (G86).
  void Cycles() {
    static const char* kPlanes[] = {"G17", "G18", "G19"};
    static const char* kNormal[] = {"Z", "Y", "X"};
    static const char* kAcross[][2] = {{"X", "Y"}, {"Z", "X"}, {"Y", "Z"}};
    static const char* kCycles[] = {"G81", "G82 P1", "G83 Q1.5", "G73 Q1", "G85", "G86 P1",
                                    "G89 P1"};
    const int plane = Pick(3);
    const std::string n = kNormal[plane], a = kAcross[plane][0], b = kAcross[plane][1];
    text += "M3 S1000\n" + std::string(kPlanes[plane]) + " G0 " + n + "6\n";
    text += std::string(Pick(2) ? "G98 " : "G99 ") + kCycles[Pick(7)] + " " + a + Number(-9, 9) +
            " " + b + Number(-9, 9) + " " + n + "-" + Number(1, 4) + " R" + Number(1, 3) + "\n";
    text += a + Number(-9, 9) + "\n";
    text += "G91 G99 G81 " + a + "1 " + b + "-1 " + n + "-3 R-2 L" + Number(1, 3) + "\nG90 G80\n";
    text += "G17\n";
  }

  // Cutter compensation round a stadium (two lines and two half circles), inside or outside.
  void Compensation() {
    const std::string h = Number(6, 12), d = Number(1, 4);
    text += "G0 X-" + h + " Y-" + std::to_string(std::stoi(h) * 2) + "\n";
    text += std::string(Pick(2) ? "G41.1" : "G42.1") + " D" + d + "\n";
    text += "G1 X" + h + " Y-" + h + "\nG3 X" + h + " Y" + h + " R" + h + "\nG1 X-" + h +
            "\nG3 X-" + h + " Y-" + h + " R" + h + "\nG1 X0\nG40 G1 X0 Y-" +
            std::to_string(std::stoi(h) * 2) + "\n";
  }

  // A coordinate system the program sets (any of them, by L2 or L20; G92 with its family; G52;
  // a G53 move), moves in it, and back to the first.
  void SystemOffsets() {
    const std::string x = Number(-20, 20), y = Number(-20, 20), z = Number(-3, 3);
    switch (Pick(4)) {
      case 0: {  // L2: the system's origin; L20: such that the tool stands at X, Y, Z in it
        static const char* kSystems[] = {"G55", "G56", "G57", "G58", "G59", "G59.1", "G59.2",
                                         "G59.3"};
        const int p = Pick(8);
        text += std::string(Pick(2) ? "G10 L2 P" : "G10 L20 P") + std::to_string(p + 2) + " X" +
                x + " Y" + y + " Z" + z + "\n" + kSystems[p] + "\n";
        Moves(2);
        text += "G54\n";
        break;
      }
      case 1: {
        text += "G92 X" + x + " Y" + y + " Z" + z + "\n";
        Moves(1);
        const bool keep = Pick(2) == 0;  // suspended, then restored
        text += keep ? "G92.2\n" : "G92.1\n";
        Moves(1);
        text += keep ? "G92.3\n" : "";
        Moves(1);
        text += "G92.1\n";
        break;
      }
      case 2:
        text += "G52 X" + x + " Y" + y + "\n";
        Moves(2);
        text += "G52 X0 Y0 Z0\n";
        break;
      default:
        text += "G53 G0 Z" + Number(-2, 2) + "\nG0 X" + x + " Y" + y + " Z1\n";
        break;
    }
  }

  // A closed shape cut with the tool offset to one side, by D or by the diameter of tool 1:
  // entry move, edges, a bulging arc, exit.
  void CompensatedShape() {
    const int cx = Pick(20) - 10, cy = Pick(20) - 10, w = 8 + Pick(6), h = 8 + Pick(6);
    const std::string left = std::to_string(cx - w), right = std::to_string(cx + w);
    const std::string bottom = std::to_string(cy - h), top = std::to_string(cy + h);
    const std::string outside = std::to_string(cx - w - 12), middle = std::to_string(cy);
    text += "G0 Z1\nG0 X" + outside + " Y" + middle + "\nG1 Z-1\n";
    const std::string side = Pick(2) ? "G41" : "G42";
    text += Pick(3) == 0 ? side + " D1\n"  // tool 1 of the reference's own table
                         : side + ".1 D" + Value(1 + Pick(3)) + "\n";
    text += "G1 X" + left + " Y" + middle + "\nY" + top + "\n";
    text += Pick(2) ? "G2 X" + right + " Y" + top + " R" + std::to_string(w + 3) + "\n"
                    : "X" + right + "\n";
    text += "G1 Y" + bottom + "\nX" + left + "\nY" + middle + "\n";
    text += "G40 G1 X" + outside + "\nG0 Z1\n";
  }

  // Moves of another kind: polar words, an inch section, inverse-time feeds.
  void OtherMoves() {
    switch (Pick(3)) {
      case 0:
        text += "G1 @" + Value(3 + Pick(10)) + " ^" + Value(Pick(360)) + "\n";
        text += "G1 @" + Number(2, 12) + " ^" + Number(-90, 90) + "\n";
        if (Pick(2)) text += "G91 G1 @1 ^" + Number(5, 30) + "\nG90\n";
        break;
      case 1:
        text += "G20\nG1 X" + Number(-1, 1) + ".5 Y0.25 Z-0.1\nG2 I0.2\nG21\n";
        break;
      default:
        text += "G93\nG1 X" + Number(-10, 10) + " Y" + Number(-10, 10) + " F2\nG94 F300\n";
        break;
    }
  }

  // What the full language adds to the constructs above.
  void MoreMotion() {
    switch (Pick(3)) {
      case 0: SystemOffsets(); break;
      case 1: CompensatedShape(); break;
      default: OtherMoves(); break;
    }
  }

  void Body(int depth) {
    Moves(1 + Pick(3));
    if (full && Pick(2) == 0) MoreMotion();
    if (depth < 2 && Pick(2) == 0) Construct(depth + 1);
    switch (Pick(6)) {
      case 0: Offsets(); break;
      case 1: Cycles(); break;
      case 2: Compensation(); break;
      default: break;
    }
  }
};

// A random closed shape cut with cutter compensation, for counting the gouges the reference
// refuses: five to ten corners at random angles and distances round the origin (so that some
// corners are concave), each edge a line or an arc of a random radius bulging either way, cut on
// a random side with a tool of 2 to 10 mm, entered from outside and left by G40. Shapes whose
// offset paths cross themselves or gouge are meant: both readings are compared.
inline std::string GenerateCompensatedShape(unsigned seed) {
  std::mt19937 random(seed);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const int corners = 5 + pick(6);
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < corners; ++i) {
    const double angle = (i + 0.2 + 0.6 * pick(100) / 100.0) * 2 * 3.141592653589793 / corners;
    const double radius = 4 + pick(17);
    points.emplace_back(radius * std::cos(angle), radius * std::sin(angle));
  }
  char line[160];
  std::string text = "G21 G90 G17 F300\nG0 X40 Y0 Z1\nG1 Z-1\n";
  std::snprintf(line, sizeof line, "%s D%d\nG1 X%.3f Y%.3f\n", pick(2) ? "G41.1" : "G42.1",
                2 + pick(9), points[0].first, points[0].second);
  text += line;
  for (int i = 1; i <= corners; ++i) {
    const auto& [x, y] = points[static_cast<size_t>(i % corners)];
    const auto& [px, py] = points[static_cast<size_t>(i - 1)];
    const double chord = std::hypot(x - px, y - py);
    if (pick(3) == 0) {
      // An arc of a radius from just over half the chord to three chords, the shorter way.
      const double r = chord * (0.55 + pick(250) / 100.0);
      std::snprintf(line, sizeof line, "%s X%.3f Y%.3f R%.3f\n", pick(2) ? "G2" : "G3", x, y, r);
    } else {
      std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f\n", x, y);
    }
    text += line;
  }
  text += "G40 G1 X40 Y0\nG0 Z1\nM2\n";
  return text;
}

// One program of the language from `seed`; `full`: with the further motion constructs.
inline std::string GenerateLanguageProgram(unsigned seed, bool full = false) {
  LanguageGenerator g{std::mt19937(seed), "", 100, full};
  g.text += "o<shape> sub\n  #<r> = #1\n  G1 X[#1 * 2] Y#2\n  G2 I#<r>\n  o<shape> return [#1 + #2]\no<shape> endsub\n";
  g.text += std::string(full ? "M3 S1000\n" : "") + "G21 G90 G17 F300\n#<_s> = " + std::to_string(1 + g.Pick(4)) + "\n#1 = " +
            std::to_string(g.Pick(6)) + "\nG0 X0 Y0 Z1\nG1 Z0\n";
  for (int i = 0, n = 2 + g.Pick(4); i < n; ++i) {
    if (g.Pick(3) == 0) {
      g.text += "o<shape> call [" + std::to_string(1 + g.Pick(5)) + "] [" + std::to_string(g.Pick(9)) + "]\n";
      g.text += "G1 X#<_value>\n";
    } else {
      g.Construct(0);
    }
  }
  g.text += "M2\n";
  return g.text;
}

}  // namespace usipost::test_support
