// Reporting to the host: every message, the module's own notes and the host-numbered ones, is
// composed in the one module-wide message buffer (cut to 511 characters) and handed to TenoMsg.
#include "module/output/messages.h"

#include <cstdarg>
#include <cstdio>

#include "module/output/host_message_table.h"

namespace usipost {
namespace {

char messageBuffer[kMessageBufferSize];  // the module's one message buffer

void Deliver(ExportContext& ctx, const char* format, std::va_list args) {
  if (std::vsnprintf(messageBuffer, sizeof messageBuffer, format, args) < 0) {
    messageBuffer[0] = '\0';
  }
  TenoMsg(ctx.walk.job, messageBuffer);
}

}  // namespace

void ReportMessage(ExportContext& ctx, int level, const char* format, ...) {
  if (level != 1 && ctx.settings.WithMessage == 0) return;
  std::va_list args;
  va_start(args, format);
  Deliver(ctx, format, args);
  va_end(args);
}

void ReportHostMessage(ExportContext& ctx, int number, ...) {
  const char* format = TenoGetFormatMessage(number);
  if (format == nullptr) {
    // A host without a text for the number still hears of the problem, by its number.
    std::snprintf(messageBuffer, sizeof messageBuffer, "Message %d", number);
    TenoMsg(ctx.walk.job, messageBuffer);
    return;
  }
  std::va_list args;
  va_start(args, number);
  Deliver(ctx, format, args);
  va_end(args);
}

void ReportModuleText(ExportContext& ctx, int id, ...) {
  const HostMessage* row = FindHostMessage(id);
  if (row == nullptr || row->text == nullptr) return;
  if (row->level != 1 && ctx.settings.WithMessage == 0) return;
  std::va_list args;
  va_start(args, id);
  Deliver(ctx, row->text, args);
  va_end(args);
}

}  // namespace usipost
