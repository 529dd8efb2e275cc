// The module's only export. It gives the export a context of its own on the heap (the record is
// far too large for the host's stack), runs it and keeps every C++ exception inside the module.
#include "module/driver/export_entry.h"

#include <new>

#include "module/driver/job_export.h"
#include "module/output/output_file.h"
#include "module/profile/context_setup.h"
#include "module/setup/toolpath_start.h"

namespace {

// After an exception: closes what the export left open, swallowing anything further.
void CloseAfterException(usipost::ExportContext& ctx) {
  try {
    usipost::CloseOutputFile(ctx);
    usipost::CloseToolpath(ctx);
  } catch (...) {
  }
}

}  // namespace

int UsiExporte(const char* profilePath, const char* sectionName, Job* job) {
  usipost::ExportContext* ctx = new (std::nothrow) usipost::ExportContext();
  if (ctx == nullptr) return 0;
  int status = 0;
  try {
    status = usipost::RunExport(*ctx, profilePath, sectionName, job, usipost::ReleaseContext);
  } catch (...) {
    CloseAfterException(*ctx);
    status = 0;
  }
  delete ctx;
  return status;
}
