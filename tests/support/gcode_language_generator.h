// Random programs of the language for the differential test: parameters numbered and named,
// expressions of every operator and function, subroutines with arguments and return values,
// while, do, repeat and if constructs, and feed moves and arcs in the three planes. Each seed
// gives one program; every value it writes keeps the arcs well formed.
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

  void Body(int depth) {
    Moves(1 + Pick(3));
    if (depth < 2 && Pick(2) == 0) Construct(depth + 1);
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
