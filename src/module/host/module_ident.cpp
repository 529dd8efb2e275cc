// The module's identification in its own file: version and host ABI after a fixed mark, so that a
// host (usipost --version) tells which module it holds without loading or calling it.
#include "usipost_version.h"

namespace {

[[gnu::used]] const char kModuleIdent[] =
    USIPOST_MODULE_IDENT_MARK USIPOST_VERSION " abi " USIPOST_HOST_ABI_TEXT;

}  // namespace
