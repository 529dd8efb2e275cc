// dlopen of the module and lookup of its entry point.
#include "cli/publishing/module_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace usipost::cli {

std::string DefaultModulePath() {
  std::error_code ec;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "libusipost.so";
  return (program.parent_path().parent_path() / "lib" / "libusipost.so").string();
}

int LoadModule(const std::string& path, LoadedModule* module, std::string* error) {
  dlerror();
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
