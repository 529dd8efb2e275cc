// The name, file and date codes after "p": the toolpath's input file name (whole or without its
// directory) and that file's modification time, today's date and the time of day, the output
// file name in three forms, the toolpath's name and the job's output name. Each asks the host or
// the system when it is reached; a name beginning with "<<" is a host placeholder, printed as
// it is and never split. Every name prints through AppendName, which keeps it text.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "module/blocks/code_handlers.h"
#include "module/blocks/local_time.h"
#include "module/blocks/name_text.h"
#include "module/blocks/path_split.h"
#include "module/blocks/word_append.h"
#include "module/context/toolpath_name.h"

namespace usipost {
namespace {

constexpr int kFileNameSize = 260;    // input and output file names, as the host is told
constexpr int kJobNameSize = 500;     // job output name

// A host name buffer one byte larger than the size the host is given, zero-filled with the
// preset text, so the text always ends whatever the host writes.
template <int Size>
struct HostName {
  char text[Size + 1];
};

template <int Size>
void Preset(HostName<Size>& name, const char* preset) {
  std::memset(name.text, 0, sizeof name.text);
  std::snprintf(name.text, sizeof name.text, "%s", preset);
}

bool IsHostPlaceholder(const char* name) { return name[0] == '<' && name[1] == '<'; }

HostName<kFileNameSize> InputFileName(const ExportContext& ctx) {
  HostName<kFileNameSize> name;
  Preset(name, "INPUT");
  TenoGetPcrFileName(ctx.walk.pcr, name.text, kFileNameSize);
  return name;
}

// The output name, or false without an open output file.
bool OutputFileName(const ExportContext& ctx, HostName<kFileNameSize>* name) {
  if (!ctx.walk.fileOut || ctx.walk.fileOpen != 1) return false;
  Preset(*name, "OUTPUT");
  TenoGetOutNameMode(ctx.walk.fileOut, name->text, kFileNameSize);
  return true;
}

// Appends `length` characters of a name from `start`.
void AppendPart(BlockCursor& cur, const char* text, int start, int length) {
  AppendName(cur, text + start, static_cast<std::size_t>(length));
}

// Appends a whole name held in a terminated buffer.
void AppendWholeName(BlockCursor& cur, const char* name) {
  AppendName(cur, name, std::strlen(name));
}

// The file name with its extension, without drive and directory (placeholders whole).
void AppendFileName(BlockCursor& cur, const char* name) {
  if (IsHostPlaceholder(name)) {
    AppendWholeName(cur, name);
    return;
  }
  const PathParts parts = SplitPath(name);
  AppendWholeName(cur, name + parts.name.start);
}

// The file name without drive, directory and extension (placeholders whole).
void AppendFileStem(BlockCursor& cur, const char* name) {
  if (IsHostPlaceholder(name)) {
    AppendWholeName(cur, name);
    return;
  }
  const PathParts parts = SplitPath(name);
  AppendPart(cur, name, parts.name.start, parts.name.length);
}

void AppendDateTime(BlockCursor& cur, const char* fixedFormat, const LocalDateTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, fixedFormat, t.day, t.month, t.year, t.hour, t.minute, t.second);
  CursorAppendText(cur, text);
}

// p1: the input file name as the host gives it.
void PrintInputName(ExportContext& ctx, BlockCursor& cur) {
  const HostName<kFileNameSize> name = InputFileName(ctx);
  AppendWholeName(cur, name.text[0] ? name.text : "UNKNOWN INPUT");
}

// ph: the input file's name and extension.
void PrintInputFileName(ExportContext& ctx, BlockCursor& cur) {
  const HostName<kFileNameSize> name = InputFileName(ctx);
  AppendFileName(cur, name.text[0] ? name.text : "UNKNOWN INPUT");
}

// p4: when the input file was last modified, in local time.
void PrintInputFileTime(ExportContext& ctx, BlockCursor& cur) {
  const HostName<kFileNameSize> name = InputFileName(ctx);
  if (!name.text[0] || IsHostPlaceholder(name.text)) {
    CursorAppendText(cur, "NO INPUT = NO TIME");
    return;
  }
  struct stat status;
  LocalDateTime modified{};
  if (stat(name.text, &status) != 0 ||
      !ToLocalDateTime(ReproducibleFileTime(status.st_mtime), &modified)) {
    CursorAppendText(cur, "NO FILE INFO FOR ");
    AppendWholeName(cur, name.text);
    return;
  }
  AppendDateTime(cur, "%02d/%02d/%04d AT %02d:%02d:%02d", modified);
}

// p2: today's date, day/month/year.
void PrintDate(ExportContext& ctx, BlockCursor& cur) {
  LocalDateTime now{};
  if (!ToLocalDateTime(ReadClock(ctx), &now)) return;
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", now.day, now.month, now.year);
  CursorAppendText(cur, text);
}

// p3: the time of day, hour:minute:second.
void PrintTime(ExportContext& ctx, BlockCursor& cur) {
  LocalDateTime now{};
  if (!ToLocalDateTime(ReadClock(ctx), &now)) return;
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.hour, now.minute, now.second);
  CursorAppendText(cur, text);
}

// pf: the output file name as the host gives it.
void PrintOutputName(ExportContext& ctx, BlockCursor& cur) {
  HostName<kFileNameSize> name;
  if (!OutputFileName(ctx, &name)) {
    CursorAppendText(cur, "NO OUTPUT");
    return;
  }
  AppendWholeName(cur, name.text);
}

// pg: the output file's name and extension.
void PrintOutputFileName(ExportContext& ctx, BlockCursor& cur) {
  HostName<kFileNameSize> name;
  if (!OutputFileName(ctx, &name)) {
    CursorAppendText(cur, "NO OUTPUT");
    return;
  }
  AppendFileName(cur, name.text);
}

// pi: the output file's name without its extension.
void PrintOutputFileStem(ExportContext& ctx, BlockCursor& cur) {
  HostName<kFileNameSize> name;
  if (!OutputFileName(ctx, &name)) {
    CursorAppendText(cur, "NO OUTPUT");
    return;
  }
  AppendFileStem(cur, name.text);
}

// pn: the toolpath's name.
void PrintToolpathName(ExportContext& ctx, BlockCursor& cur) {
  AppendWholeName(cur, FetchToolpathName(ctx, kToolpathNameSize, "PCR NO DEFINED").text);
}

// pu: the job's output name.
void PrintJobOutputName(ExportContext& ctx, BlockCursor& cur) {
  if (!ctx.walk.job) {
    CursorAppendText(cur, "NO_DOSSIER");
    return;
  }
  HostName<kJobNameSize> name;
  Preset(name, "");
  TenoGetDossierOutName(ctx.walk.job, name.text, kJobNameSize);
  AppendWholeName(cur, name.text);
}

struct NameCodeRow {
  char selector;        // character after "p"
  CodeHandler print;    // appends the text; the row's caller consumes and sets afterFirst
};

const NameCodeRow kNameCodes[] = {
    {'1', PrintInputName},       // input file name, whole
    {'h', PrintInputFileName},   // input file name and extension
    {'4', PrintInputFileTime},   // input file modification time
    {'2', PrintDate},            // today's date
    {'3', PrintTime},            // time of day
    {'f', PrintOutputName},      // output file name, whole
    {'g', PrintOutputFileName},  // output file name and extension
    {'i', PrintOutputFileStem},  // output file name alone
    {'n', PrintToolpathName},    // toolpath name
    {'u', PrintJobOutputName},   // job output name
};

}  // namespace

bool RunNameCode(ExportContext& ctx, BlockCursor& cur, char selector) {
  for (const NameCodeRow& row : kNameCodes) {
    if (row.selector != selector) continue;
    cur.pos += 2;
    row.print(ctx, cur);
    cur.afterFirst = 1;
    return true;
  }
  return false;
}

}  // namespace usipost
