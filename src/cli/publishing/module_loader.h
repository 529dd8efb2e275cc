// Loading the post-processor module as any host does: dlopen, then UsiExporte found by the
// decorated name of its C++ signature. By default the module is found beside the program
// (build/lib/ beside build/bin/, lib/ beside bin/ once installed).
#pragma once

#include <string>

#include "module/host/host_api.h"

namespace usipost::cli {

// The decorated name of int UsiExporte(const char*, const char*, Job*); the function pointer
// type is the host interface's UsiExporteFunction.
inline constexpr const char* kUsiExporteSymbol = USIPOST_ENTRY_SYMBOL;

struct LoadedModule {
  void* handle = nullptr;
  UsiExporteFunction exporte = nullptr;
  std::string path;  // as loaded
};

// The module path beside the running program: <program dir>/../lib/libusipost.so, or the
// library folder of the install seen from the program's folder.
std::string DefaultModulePath();

// The version and host ABI the module at `path` carries in its file ("1.0.0 (host ABI 1)"),
// read without loading it; 0 with `error` when it cannot be read or carries none.
int ReadModuleIdent(const std::string& path, std::string* ident, std::string* error);

// Loads the module at `path`; 0 with `error` when it cannot be loaded or lacks UsiExporte.
int LoadModule(const std::string& path, LoadedModule* module, std::string* error);
void UnloadModule(LoadedModule& module);

}  // namespace usipost::cli
