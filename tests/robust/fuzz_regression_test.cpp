// Replays every seed and every saved fuzz finding (fuzz/corpus/<target>/ and
// fuzz/regressions/<target>/) through the run its fuzz target makes: none may break the host's
// contract or run away with its output, and under the sanitizer build none may crash or trip a
// sanitizer. A new finding is kept by dropping its input into fuzz/regressions/<target>/.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/fuzz_inputs.h"
#include "support/gcode_fuzz_input.h"

namespace usipost::testing {
namespace {

namespace fs = std::filesystem;
using Runner = std::vector<std::string> (*)(const std::uint8_t*, std::size_t);

struct Target {
  const char* name;
  Runner run;
};

const Target kTargets[] = {
    {"profile", fuzzing::RunProfileInput},
    {"template", fuzzing::RunTemplateInput},
    {"export", fuzzing::RunExportInput},
    {"gcode", fuzzing::RunGcodeInput},
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FuzzInputs : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzInputs, ReplayWithoutFindings) {
  const fs::path fuzz = fs::path(std::getenv("USIPOST_SOURCE_DIR")) / "fuzz";
  int replayed = 0;
  for (const char* folder : {"corpus", "regressions"}) {
    const fs::path dir = fuzz / folder / GetParam().name;
    if (!fs::is_directory(dir)) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      const std::string bytes = ReadFile(entry.path());
      const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
      EXPECT_THAT(GetParam().run(data, bytes.size()), ::testing::IsEmpty()) << entry.path();
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0) << "no inputs under " << fuzz;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace usipost::testing
