// The source tree stands in layers: the four parts (module, reference host, G-code interpreter,
// command) from the lowest up, the module's layers as MODULE_DIRS lists them and the command's
// rooms as CLI_ROOMS lists them; an include reaches only its own folder or one below it, and
// outside the module only the module's surface and the host interface are included.
#include <gtest/gtest.h>

#include <algorithm>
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

// The parts of src/, from the lowest up.
const std::vector<std::string> kParts = {"module", "reference_host", "gcode", "cli"};

// What a file outside the module may include of it.
const std::vector<std::string> kModuleSurface = {
    "module/module_surface.h", "module/host/host_api.h", "module/host/little_endian.h"};

struct Layers {
  std::vector<std::string> module;  // MODULE_DIRS
  std::vector<std::string> cli;     // CLI_ROOMS
};

// The words of `set(<name> ...)` in a CMakeLists.txt text.
std::vector<std::string> CMakeList(const std::string& text, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex("set\\(" + name + " ([a-z_ ]+)\\)"))) return {};
  std::vector<std::string> words;
  std::istringstream in(m[1].str());
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

Layers ReadLayers(const fs::path& root) {
  std::ifstream in(root / "CMakeLists.txt");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return {CMakeList(text, "MODULE_DIRS"), CMakeList(text, "CLI_ROOMS")};
}

int IndexOf(const std::vector<std::string>& list, const std::string& name) {
  const auto it = std::find(list.begin(), list.end(), name);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Where a file or an include stands: its part, and its layer or room within the part (-1 where
// the part has none or the path names no folder of it).
struct Place {
  int part = -1;
  int level = -1;
  std::string folder;  // the layer or room named, empty for a file at the part's top
};

Place PlaceOf(const Layers& layers, const std::string& path) {
  Place place;
  const size_t slash = path.find('/');
  if (slash == std::string::npos) return place;
  place.part = IndexOf(kParts, path.substr(0, slash));
  const size_t next = path.find('/', slash + 1);
  if (next == std::string::npos) return place;
  place.folder = path.substr(slash + 1, next - slash - 1);
  if (place.part == 0) place.level = IndexOf(layers.module, place.folder);
  if (place.part == 3) place.level = IndexOf(layers.cli, place.folder);
  return place;
}

// Why `include` may not stand in `file` (both written from src/), or empty where it may.
std::string Refusal(const Layers& layers, const std::string& file, const std::string& include) {
  if (include.find('/') == std::string::npos) return "";  // a generated header of the build
  // The installed host interface (include/usipost/) lies below the module: its host layer alone
  // includes it, and the rest of the tree reaches it through module/host/host_api.h.
  if (include.rfind("usipost/", 0) == 0) {
    return file.rfind("module/host/", 0) == 0 ? "" : "reaches past module/host to the installed header";
  }
  const Place from = PlaceOf(layers, file);
  const Place to = PlaceOf(layers, include);
  if (to.part < 0) return "names no part of src/";
  if (to.part > from.part) return "reaches up to a later part";
  const bool layered = from.part == 0 || from.part == 3;
  if (from.part == 0 && to.part == 0) {
    if (from.level < 0) return "";  // the surface gathers the layers
    if (to.folder.empty()) return "reaches up to the module's surface";
  }
  if (from.part == 0 && to.part != 0) return "leaves the module";
  if (from.part != 0 && to.part == 0 && IndexOf(kModuleSurface, include) < 0) {
    return "reaches into the module past its surface";
  }
  if (layered && to.part == from.part && (to.level < 0 || to.level > from.level)) {
    return "reaches up to a later folder";
  }
  return "";
}

// Every include in src/ below `root` that Refusal refuses, as "file -> include: why".
std::vector<std::string> RefusedIncludes(const fs::path& root, const Layers& layers) {
  const std::regex include(R"re(^#include "([^"]+)")re");
  std::vector<std::string> refused;
  const fs::path src = root / "src";
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const std::string file = fs::relative(entry.path(), src).generic_string();
    std::ifstream in(entry.path());
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
      if (!std::regex_search(line, m, include)) continue;
      const std::string why = Refusal(layers, file, m[1].str());
      if (!why.empty()) refused.push_back(file + " -> " + m[1].str() + ": " + why);
    }
  }
  std::sort(refused.begin(), refused.end());
  return refused;
}

// The folders of src/<part> that its list in CMakeLists.txt does not name.
std::vector<std::string> UnlistedFolders(const fs::path& root, const std::string& part,
                                         const std::vector<std::string>& listed) {
  std::vector<std::string> unlisted;
  for (const auto& entry : fs::directory_iterator(root / "src" / part)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory() && IndexOf(listed, name) < 0) unlisted.push_back(name);
  }
  return unlisted;
}

TEST(SourceLayers, TheListsNameEveryFolderOfTheirPart) {
  const fs::path root = SourceDir();
  const Layers layers = ReadLayers(root);
  ASSERT_EQ(layers.module.size(), 8u);
  ASSERT_GE(layers.cli.size(), 10u);
  EXPECT_EQ(UnlistedFolders(root, "module", layers.module), std::vector<std::string>{});
  EXPECT_EQ(UnlistedFolders(root, "cli", layers.cli), std::vector<std::string>{});
  std::vector<std::string> parts;
  for (const auto& entry : fs::directory_iterator(root / "src")) {
    parts.push_back(entry.path().filename().string());
  }
  std::sort(parts.begin(), parts.end());
  EXPECT_EQ(parts, (std::vector<std::string>{"cli", "gcode", "module", "reference_host"}));
}

TEST(SourceLayers, NoIncludeRunsBackUp) {
  const fs::path root = SourceDir();
  const Layers layers = ReadLayers(root);
  ASSERT_FALSE(layers.module.empty());
  ASSERT_FALSE(layers.cli.empty());
  EXPECT_EQ(RefusedIncludes(root, layers), std::vector<std::string>{});
}

// The rules themselves, on one include a case: each refused one is a fault the tree could grow.
TEST(SourceLayers, TheRulesRefuseEveryWayUp) {
  const Layers layers{{"host", "context", "output", "blocks"}, {"text", "reporting", "options"}};
  struct Case {
    const char* file;
    const char* include;
    const char* why;  // empty: allowed
  };
  const Case cases[] = {
      {"module/blocks/a.cpp", "module/output/b.h", ""},
      {"module/blocks/a.cpp", "module/blocks/b.h", ""},
      {"module/output/a.cpp", "module/blocks/b.h", "reaches up to a later folder"},
      {"module/output/a.cpp", "module/module_surface.h", "reaches up to the module's surface"},
      {"module/output/a.cpp", "module/extra/b.h", "reaches up to a later folder"},
      {"module/output/a.cpp", "reference_host/b.h", "reaches up to a later part"},
      {"module/module_surface.h", "module/blocks/b.h", ""},
      {"module/host/a.cpp", "usipost_version.h", ""},
      {"reference_host/a.cpp", "module/host/host_api.h", ""},
      {"reference_host/a.cpp", "module/output/b.h", "reaches into the module past its surface"},
      {"reference_host/a.cpp", "gcode/b.h", "reaches up to a later part"},
      {"gcode/a.cpp", "reference_host/b.h", ""},
      {"gcode/a.cpp", "module/module_surface.h", ""},
      {"gcode/a.cpp", "cli/text/b.h", "reaches up to a later part"},
      {"cli/options/a.cpp", "cli/reporting/b.h", ""},
      {"cli/reporting/a.cpp", "cli/options/b.h", "reaches up to a later folder"},
      {"cli/reporting/a.cpp", "cli/b.h", "reaches up to a later folder"},
      {"cli/text/a.cpp", "cli/views/b.h", "reaches up to a later folder"},
      {"cli/text/a.cpp", "gcode/b.h", ""},
      {"cli/text/a.cpp", "module/profile/b.h", "reaches into the module past its surface"},
      {"cli/text/a.cpp", "blocks/b.h", "names no part of src/"},
      {"module/host/a.h", "usipost/host_api.h", ""},
      {"module/output/a.cpp", "usipost/host_api.h", "reaches past module/host to the installed header"},
      {"cli/publishing/a.cpp", "usipost/host_api.h", "reaches past module/host to the installed header"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Refusal(layers, c.file, c.include), c.why) << c.file << " -> " << c.include;
  }
}

}  // namespace
