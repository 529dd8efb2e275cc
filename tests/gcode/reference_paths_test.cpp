// The import against the reference interpreter (rs274): the cutting paths of the project's
// programs, of the example programs the reference ships and of random programs of the language
// must agree within the arc tolerance and 0.001 mm. A program both refuse passes, and so does one
// only the reference refuses (a CAM post's dialect the import takes); one only the import
// refuses fails unless its refusal is one the import keeps (or is still to build, listed below).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/gcode_language_generator.h"
#include "support/reference_interpreter.h"
#include <unistd.h>

namespace usipost {
namespace {

namespace fs = std::filesystem;
using test_support::FollowsPath;
using test_support::ImportPath;
using test_support::ReferencePath;

constexpr double kToleranceMm = 0.01 + 0.001;  // the import's arc tolerance and 0.001 mm

// Refusals the import keeps: what no job can hold or the program does not give (other axes, an
// extruder, probing, motion that follows the spindle, lathe cycles, scaling, mirroring,
// rotation, macro calls, the machine's configuration, codes of no controller the import knows).
constexpr const char* kAcceptedRefusals[] = {
    "the axis ",       "the word E",         "probing",          "threading",
    "spindle-synchronised", "follows the spindle",
    "lathe",            "scaling",
    "mirroring",       "rotation (G68)",     "macro calls",
    "M6",              "machine's configuration",
    "is not a G code the import can follow", "is not an M code",
};

// Programs whose paths still differ because of constructs being built beside this work: none
// now (a name no program has keeps the list).
constexpr const char* kPendingDifferences[] = {"/none/"};

bool Listed(const std::string& text, const char* const* list, size_t n) {
  return std::any_of(list, list + n, [&](const char* s) { return text.find(s) != std::string::npos; });
}

struct Tally {
  int agree = 0, bothRefuse = 0, onlyReferenceRefuses = 0, acceptedRefusal = 0, pending = 0;
  std::vector<std::string> failures;
  std::vector<std::string> outcomes;  // one line a program, printed with USIPOST_REFERENCE_VERBOSE
};

void Compare(const std::string& file, Tally* tally) {
  const test_support::ReadPath mine = ImportPath(file);
  const test_support::ReadPath reference = ReferencePath(file);
  const std::string name = fs::path(file).filename().string();
  const bool noMoves = !mine.ok && mine.error.find("has no moves") != std::string::npos;
  tally->outcomes.push_back(name + ": import " + (mine.ok ? "reads it" : "refuses: " + mine.error) +
                            "; reference " + (reference.ok ? "reads it" : "refuses: " + reference.error));
  if (noMoves && reference.ok && reference.pieces.empty()) {
    ++tally->agree;  // neither cuts anything
  } else if (!mine.ok && !reference.ok) {
    ++tally->bothRefuse;
  } else if (!reference.ok) {
    ++tally->onlyReferenceRefuses;
  } else if (!mine.ok) {
    if (Listed(mine.error, kAcceptedRefusals, std::size(kAcceptedRefusals))) {
      ++tally->acceptedRefusal;
    } else {
      tally->failures.push_back(name + ": only the import refuses it: " + mine.error);
    }
  } else {
    std::string difference = FollowsPath(mine.pieces, reference.pieces, kToleranceMm);
    if (difference.empty()) difference = FollowsPath(reference.pieces, mine.pieces, kToleranceMm);
    if (difference.empty()) {
      ++tally->agree;
    } else if (Listed(name, kPendingDifferences, std::size(kPendingDifferences))) {
      ++tally->pending;
    } else {
      tally->failures.push_back(name + ": the paths differ: " + difference);
    }
  }
}

std::string Report(const Tally& t) {
  std::string report = std::to_string(t.agree) + " agree, " + std::to_string(t.bothRefuse) +
                       " refused by both, " + std::to_string(t.onlyReferenceRefuses) +
                       " refused by the reference only, " + std::to_string(t.acceptedRefusal) +
                       " refused by the import for a kept reason, " + std::to_string(t.pending) +
                       " pending, " + std::to_string(t.failures.size()) + " failing";
  for (const std::string& f : t.failures) report += "\n  " + f;
  if (std::getenv("USIPOST_REFERENCE_VERBOSE") != nullptr) {
    for (const std::string& o : t.outcomes) report += "\n    " + o;
  }
  return report;
}

bool HaveReference() { return access(test_support::kReferenceInterpreter, X_OK) == 0; }

TEST(ReferenceInterpreter, ProgramsAgree) {
  if (!HaveReference()) GTEST_SKIP() << "rs274 (Debian package linuxcnc-uspace) is not installed";
  std::vector<std::string> files = {std::string(std::getenv("USIPOST_SOURCE_DIR")) + "/examples/part.nc"};
  const fs::path shipped = "/usr/share/linuxcnc/ncfiles";
  if (fs::is_directory(shipped)) {
    for (const auto& entry : fs::directory_iterator(shipped)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".ngc" || ext == ".nc")) {
        files.push_back(entry.path().string());
      }
    }
  }
  std::sort(files.begin(), files.end());
  Tally tally;
  for (const std::string& f : files) Compare(f, &tally);
  std::printf("reference programs: %s\n", Report(tally).c_str());
  EXPECT_TRUE(tally.failures.empty()) << Report(tally);
}

// Random programs, `seeds` of them (USIPOST_REFERENCE_SEEDS gives more), all of which must
// agree with the reference.
void RandomProgramsAgree(const char* kind, bool full, int seeds) {
  if (const char* seedsText = std::getenv("USIPOST_REFERENCE_SEEDS")) seeds = std::atoi(seedsText);
  const fs::path dir = fs::temp_directory_path() /
                       ("usipost_random_" + std::string(kind) + "_" + std::to_string(getpid()));
  fs::create_directories(dir);
  Tally tally;
  for (int seed = 1; seed <= seeds; ++seed) {
    const std::string file = (dir / ("seed" + std::to_string(seed) + ".ngc")).string();
    std::ofstream(file) << test_support::GenerateLanguageProgram(static_cast<unsigned>(seed), full);
    Compare(file, &tally);
  }
  std::printf("random programs (%s): %s\n", kind, Report(tally).c_str());
  EXPECT_EQ(tally.agree, seeds) << Report(tally) << "\n(programs in " << dir << ")";
  if (tally.agree == seeds) fs::remove_all(dir);
}

// Random shapes cut with cutter compensation (USIPOST_REFERENCE_SHAPES gives more than the 200
// of CI): every shape both read is cut the same, none is refused by the import alone; the shapes
// only the reference refuses (gouges it finds where the import does not) are counted.
TEST(ReferenceInterpreter, CompensatedShapesAgree) {
  if (!HaveReference()) GTEST_SKIP() << "rs274 (Debian package linuxcnc-uspace) is not installed";
  int shapes = 200;
  if (const char* text = std::getenv("USIPOST_REFERENCE_SHAPES")) shapes = std::atoi(text);
  const fs::path dir = fs::temp_directory_path() / ("usipost_shapes_" + std::to_string(getpid()));
  fs::create_directories(dir);
  Tally tally;
  for (int seed = 1; seed <= shapes; ++seed) {
    const std::string file = (dir / ("shape" + std::to_string(seed) + ".ngc")).string();
    std::ofstream(file) << test_support::GenerateCompensatedShape(static_cast<unsigned>(seed));
    Compare(file, &tally);
  }
  std::printf("compensated shapes: %s\n", Report(tally).c_str());
  EXPECT_TRUE(tally.failures.empty()) << Report(tally) << "\n(programs in " << dir << ")";
  if (tally.failures.empty()) fs::remove_all(dir);
}

TEST(ReferenceInterpreter, RandomProgramsAgree) {
  if (!HaveReference()) GTEST_SKIP() << "rs274 (Debian package linuxcnc-uspace) is not installed";
  RandomProgramsAgree("language", false, 60);
}

// With the further motion constructs: every work system, G92 and its family, G53 moves,
// compensation by the tool's diameter, incremental polar words, inch and inverse-time parts.
TEST(ReferenceInterpreter, RandomProgramsOfTheFullLanguageAgree) {
  if (!HaveReference()) GTEST_SKIP() << "rs274 (Debian package linuxcnc-uspace) is not installed";
  RandomProgramsAgree("full", true, 60);
}

}  // namespace
}  // namespace usipost
