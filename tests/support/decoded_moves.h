// The motion records of a machine program as `usipost decode --csv` lists them: code and values
// (machine units), for tests that compare what an export wrote with what a job asked for.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace usipost::testing {

// One motion record of a machine program: its code and values (machine units).
struct MachineMove {
  int code;
  double v[3];
};

// The motion records (codes 10 to 40) of `usipost decode --csv`.
inline std::vector<MachineMove> DecodedMoves(const std::string& csv) {
  std::vector<MachineMove> moves;
  std::istringstream lines(csv);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::stringstream row(line);
    for (std::string f; std::getline(row, f, ',');) fields.push_back(f);
    if (fields.size() < 8 || fields[2] != "record") continue;
    const int code = std::stoi(fields[3]);
    if (code < 10 || code > 40) continue;
    moves.push_back({code, {std::stod(fields[5]), std::stod(fields[6]), std::stod(fields[7])}});
  }
  return moves;
}

}  // namespace usipost::testing
