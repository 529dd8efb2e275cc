// dlopen of the module and lookup of its entry point.
#include "cli/publishing/module_loader.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "usipost_version.h"

namespace usipost::cli {

// Asks the kernel for the running program's real path, so the result doesn't depend on the working
// directory. If the link can't be read, the bare name is returned; having no slash, it is left to
// dlopen's own library search.
std::string DefaultModulePath() {
  std::error_code ec;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "libusipost.so";
  // build/lib/ beside build/bin/ as built; the library folder of the install (lib/ or lib/<arch>/).
  const std::filesystem::path dir = program.parent_path();
  const std::filesystem::path built = (dir / ".." / "lib" / "libusipost.so").lexically_normal();
  const std::filesystem::path installed =
      (dir / USIPOST_INSTALLED_MODULE_DIR / "libusipost.so").lexically_normal();
  // The installed path is chosen only when the built one is absent and it exists itself. With
  // neither present the built path is returned, so the later load error names a concrete place.
  if (!std::filesystem::exists(built, ec) && std::filesystem::exists(installed, ec)) {
    return installed.string();
  }
  return built.string();
}

int ReadModuleIdent(const std::string& path, std::string* ident, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read the module " + path + ": " + std::strerror(errno);
    return 0;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string_view mark = USIPOST_MODULE_IDENT_MARK;
  const std::size_t at = bytes.find(mark);
  if (at == std::string::npos) {
    *error = "the module " + path + " carries no version";
    return 0;
  }
  const std::size_t end = bytes.find('\0', at);
  // Takes what follows the mark up to the next zero byte; without one, end is npos and substr
  // stops at the end of the file.
  std::string text = bytes.substr(at + mark.size(), end - at - mark.size());
  if (text.size() > 40) text.resize(40);
  // "1.0.0 abi 1" becomes "1.0.0 (host ABI 1)"; the 5 skips " abi ". Text without that separator
  // is passed on unchanged.
  const std::size_t abi = text.find(" abi ");
  *ident = abi == std::string::npos ? text : text.substr(0, abi) + " (host ABI " + text.substr(abi + 5) + ")";
  return 1;
}

int LoadModule(const std::string& path, LoadedModule* module, std::string* error) {
  dlerror();
  // RTLD_NOW resolves every function the module needs here, so a missing one fails the load
  // instead of a later call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    *error = "cannot load the module " + path + ": " + (why ? why : "unknown reason") +
             " (give it with --module PATH)";
    return 0;
  }
  void* symbol = dlsym(handle, kUsiExporteSymbol);
  if (symbol == nullptr) {
    *error = "the module " + path + " has no UsiExporte(const char*, const char*, Job*)";
    dlclose(handle);
    return 0;
  }
  // The caller's struct is filled only once both lookups succeeded; a failed load leaves it
  // untouched.
  module->handle = handle;
  module->exporte = reinterpret_cast<UsiExporteFunction>(symbol);
  module->path = path;
  return 1;
}

void UnloadModule(LoadedModule& module) {
  if (module.handle != nullptr) dlclose(module.handle);
  module = LoadedModule{};
}

}  // namespace usipost::cli
