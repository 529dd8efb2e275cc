// Reporting to the host: the module's own texts and the host-numbered messages, composed in the
// one module-wide 512-byte message buffer and handed to TenoMsg.
#pragma once

#include "module/context/export_context.h"

namespace usipost {

inline constexpr int kMessageBufferSize = 512;

// Level 1 always reaches the host; level 0 only when the profile sets WithMessage.
// A text longer than the buffer is cut.
void ReportMessage(ExportContext& ctx, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Level 1 message with the host's format TenoGetFormatMessage(number). The module sends host
// messages only through the typed senders of host_message_senders.h, which match the arguments
// to the number's row of the message table.
void ReportHostMessage(ExportContext& ctx, int number, ...);

// The module's own text `id` (a row of the message table without a host number), at its row's
// level, with its row's format. Sent only through the typed senders, as the host messages.
void ReportModuleText(ExportContext& ctx, int id, ...);

}  // namespace usipost
