// The module's folders stand in layers: each includes only the folders below it, in the order the
// build lists them, so that a low service (the sink, the messages) never reaches up to its users.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_run.h"

namespace {

namespace fs = std::filesystem;
using usipost::testing::SourceDir;

// The module's folders from the ground up, as MODULE_DIRS in CMakeLists.txt lists them.
std::vector<std::string> ModuleLayers() {
  std::ifstream in(fs::path(SourceDir()) / "CMakeLists.txt");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(R"(set\(MODULE_DIRS ([a-z ]+)\))"))) return {};
  std::vector<std::string> layers;
  std::istringstream words(m[1].str());
  for (std::string w; words >> w;) layers.push_back(w);
  return layers;
}

int LayerOf(const std::vector<std::string>& layers, const std::string& folder) {
  for (size_t i = 0; i < layers.size(); ++i) {
    if (layers[i] == folder) return static_cast<int>(i);
  }
  return -1;
}

TEST(ModuleLayers, EveryIncludeReachesItsOwnLayerOrOneBelow) {
  const std::vector<std::string> layers = ModuleLayers();
  ASSERT_GE(layers.size(), 8u);
  const std::regex include(R"re(^#include "module/([a-z_]+)/[^"]+")re");
  std::vector<std::string> upward;
  for (size_t level = 0; level < layers.size(); ++level) {
    for (const auto& entry : fs::directory_iterator(fs::path(SourceDir()) / "src" / "module" / layers[level])) {
      std::ifstream in(entry.path());
      std::smatch m;
      for (std::string line; std::getline(in, line);) {
        if (!std::regex_search(line, m, include)) continue;
        const int target = LayerOf(layers, m[1].str());
        if (target < 0 || target > static_cast<int>(level)) {
          upward.push_back(entry.path().filename().string() + " -> " + m[1].str());
        }
      }
    }
  }
  EXPECT_TRUE(upward.empty()) << "includes that leave the module or reach up: "
                              << ::testing::PrintToString(upward);
}

}  // namespace
