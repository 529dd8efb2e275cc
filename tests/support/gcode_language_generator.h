// Random programs of the language for the differential test: parameters numbered and named,
// expressions of every operator and function, subroutines with arguments and return values,
// while, do, repeat and if constructs, feed moves and arcs in the three planes, and the motion
// constructs: offsets (G10 L2 with rotations, G55, G92, G52, polar words), drilling cycles in
// the three planes and cutter compensation round a stadium. Each seed gives one program; every
// value it writes keeps the arcs well formed, the holes below their R planes and the offset
// paths clear of gouges.
#pragma once

#include <random>
#include <string>

namespace usipost::test_support {

struct LanguageGenerator {
  std::mt19937 random;
  std::string text;
  int label = 100;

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

  void Body(int depth) {
    Moves(1 + Pick(3));
    if (depth < 2 && Pick(2) == 0) Construct(depth + 1);
    switch (Pick(6)) {
      case 0: Offsets(); break;
      case 1: Cycles(); break;
      case 2: Compensation(); break;
      default: break;
    }
  }
};

// One program of the language from `seed`.
inline std::string GenerateLanguageProgram(unsigned seed) {
  LanguageGenerator g{std::mt19937(seed), "", 100};
  g.text += "o<shape> sub\n  #<r> = #1\n  G1 X[#1 * 2] Y#2\n  G2 I#<r>\n  o<shape> return [#1 + #2]\no<shape> endsub\n";
  g.text += "G21 G90 G17 F300\n#<_s> = " + std::to_string(1 + g.Pick(4)) + "\n#1 = " +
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
