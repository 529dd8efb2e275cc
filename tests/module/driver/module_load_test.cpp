// The built module as a host sees it: loaded with dlopen, UsiExporte found by its decorated name
// and run against this program's in-memory host; and its dynamic symbols: UsiExporte the only
// definition, the host functions left undefined and all of them declared by the host interface.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "module/driver/export_entry.h"
#include "support/host_fixture.h"
#include "support/profile_file.h"

namespace usipost::testing {
namespace {

using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr const char* kEntryName = USIPOST_ENTRY_SYMBOL;
using EntryPoint = UsiExporteFunction;

std::string ModulePath() {
  const char* path = std::getenv("USIPOST_MODULE");
  return path == nullptr ? std::string() : std::string(path);
}

MemJob TwoToolpathJob() {
  MemJob job = JobOfShape({1, 1});
  job.material[3] = job.material[4] = 0.01;
  return job;
}

TEST(ModuleLoad, HostRunsAnExportThroughTheLoadedModule) {
  const std::string module = ModulePath();
  ASSERT_FALSE(module.empty()) << "USIPOST_MODULE names the built module";
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  auto entry = reinterpret_cast<EntryPoint>(dlsym(handle, kEntryName));
  ASSERT_NE(entry, nullptr) << dlerror();
  const ProfileFile profile = ProfileFile::Section(
      "TyUs=0\nHeadPcrNb=1\nHeadPcrSz0=HP\nEndPcrNb=1\nEndPcrSz0=EP\n", "Machine");

  // The same job exported by the code linked into this program, for comparison.
  MemoryHost linked;
  linked.job = TwoToolpathJob();
  linked.tools["TOOL"] = reference_host::MakeTool();
  reference_host::InstallHost(linked);
  const int linkedStatus = UsiExporte(profile.c_str(), "Machine", reference_host::JobHandle());

  MemoryHost loaded;
  loaded.job = TwoToolpathJob();
  loaded.tools["TOOL"] = reference_host::MakeTool();
  reference_host::InstallHost(loaded);
  const int status = entry(profile.c_str(), "Machine", reference_host::JobHandle());
  reference_host::CheckNothingLeftOpen();

  EXPECT_EQ(status, 1);
  EXPECT_THAT(loaded.violations, IsEmpty());
  EXPECT_THAT(loaded.messages, IsEmpty());
  ASSERT_EQ(loaded.files.size(), 2u);  // one per toolpath
  for (const reference_host::MemOutputFile& file : loaded.files) {
    EXPECT_THAT(file.bytes, StartsWith(std::string("HP\r\n\0", 5))) << file.name;  // then record 0
    EXPECT_THAT(file.bytes, EndsWith("EP\r\n")) << file.name;
  }
  // The loaded module writes exactly what the code linked into this program writes.
  EXPECT_EQ(status, linkedStatus);
  ASSERT_EQ(loaded.files.size(), linked.files.size());
  for (std::size_t i = 0; i < loaded.files.size(); ++i) {
    EXPECT_EQ(Hex(loaded.files[i].bytes), Hex(linked.files[i].bytes)) << loaded.files[i].name;
  }
  reference_host::UninstallHost();
  dlclose(handle);
}

// Function names declared by the host interface (the host library and the tool database).
std::set<std::string> HostInterfaceFunctions() {
  std::ifstream in(USIPOST_HOST_API_HEADER);
  std::stringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  std::set<std::string> names;
  const std::regex declaration(R"(\b((?:Teno|Outil)\w+)\s*\()");
  for (auto it = std::sregex_iterator(source.begin(), source.end(), declaration);
       it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

struct DynamicSymbols {
  std::set<std::string> defined;    // strong definitions, linker-provided markers left out
  std::set<std::string> undefined;  // names without their version suffix
};

DynamicSymbols ReadDynamicSymbols(const std::string& module) {
  DynamicSymbols symbols;
  const std::string command = "nm -D '" + module + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return symbols;
  const std::set<std::string> linkerMarkers = {"_init", "_fini", "_edata", "_end", "__bss_start"};
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream fields(line);
    std::string a, b, c;
    fields >> a >> b >> c;
    const std::string type = c.empty() ? a : b;
    std::string name = c.empty() ? b : c;
    name = name.substr(0, name.find('@'));
    if (type == "U") {
      symbols.undefined.insert(name);
    } else if (type != "w" && type != "W" && type != "v" && type != "V" && type != "u" &&
               linkerMarkers.count(name) == 0) {
      symbols.defined.insert(name);
    }
  }
  pclose(pipe);
  return symbols;
}

TEST(ModuleSymbols, DefinesOnlyTheEntryAndLeavesTheHostUndefined) {
  const std::string module = ModulePath();
  ASSERT_FALSE(module.empty()) << "USIPOST_MODULE names the built module";
  const DynamicSymbols symbols = ReadDynamicSymbols(module);
  const std::set<std::string> host = HostInterfaceFunctions();
  ASSERT_EQ(host.size(), 27u) << "the header declares 24 host and 3 tool database functions";

  EXPECT_EQ(symbols.defined, std::set<std::string>{kEntryName});

  // Functions the export cannot do without: the walk, output files, messages, the tool database.
  for (const char* name :
       {"TenoGetNbLayer", "TenoGetLayer", "TenoGetNbPcr", "TenoGetPcr", "TenoOpenPcr",
        "TenoRewindPcr", "TenoGetNextData", "TenoClosePcr", "TenoGetNewFileOut", "TenoOpenFileOut",
        "TenoWriteFileOut", "TenoCloseFileOut", "TenoGetFormatMessage", "TenoMsg", "OutilGet",
        "OutilSave"}) {
    EXPECT_TRUE(host.count(name) == 1 && symbols.undefined.count(name) == 1) << name;
  }
  for (const std::string& name : symbols.undefined) {
    if (name.rfind("Teno", 0) == 0 || name.rfind("Outil", 0) == 0) {
      EXPECT_EQ(host.count(name), 1u) << name << " is not part of the host interface";
    }
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The host developer's guide has an entry for every callback the module imports, and its
// callback list is the one made from the header (cmake/host_interface_doc.cmake) as it is now.
TEST(ModuleSymbols, HostInterfacePageDocumentsEveryImportedCallback) {
  const std::string source = std::getenv("USIPOST_SOURCE_DIR");
  const std::string page = ReadFile(source + "/docs/host-interface.md");
  int imported = 0;
  for (const std::string& name : ReadDynamicSymbols(ModulePath()).undefined) {
    if (name.rfind("Teno", 0) != 0 && name.rfind("Outil", 0) != 0) continue;
    ++imported;
    EXPECT_NE(page.find("#### `" + name + "`\n\n```c\n"), std::string::npos) << name;
  }
  EXPECT_EQ(imported, 27);

  char pattern[] = "/tmp/usipost-host-doc-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string copy = std::string(pattern) + "/host-interface.md";
  std::ofstream(copy, std::ios::binary) << page;
  const std::string command = "'" + std::string(std::getenv("USIPOST_CMAKE")) + "' -DHEADER='" +
                              USIPOST_HOST_API_HEADER + "' -DDOC='" + copy + "' -P '" + source +
                              "/cmake/host_interface_doc.cmake'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadFile(copy), page) << "docs/host-interface.md is out of date: regenerate it with "
                                     "cmake -DHEADER=include/usipost/host_api.h "
                                     "-DDOC=docs/host-interface.md -P cmake/host_interface_doc.cmake";
  std::remove(copy.c_str());
  std::remove(pattern);
}

}  // namespace
}  // namespace usipost::testing
