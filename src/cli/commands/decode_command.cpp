// usipost decode: a machine program as a table of its text blocks and records, as CSV or as
// JSON, split exactly by its write listing when there is one, else by its structure.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "module/module_surface.h"
#include "cli/options/command_line.h"
#include "cli/commands/commands.h"
#include "cli/reporting/host_messages.h"
#include "cli/reporting/standard_output.h"
#include "cli/programs/program_reader.h"
#include "cli/programs/program_source.h"
#include "cli/reporting/scan_progress.h"
#include "cli/text/shortest_text.h"
#include "cli/text/text_escape.h"
#include "cli/tooldb/tool_file.h"  // JsonString: the command's own UTF-8 texts

namespace usipost::cli {
namespace {

// Decodes a machine program and streams it to standard output as a table, CSV or JSON.
// RunDecodeCommand picks the format and lets ProgramSource scan the file; the scan hands each item
// to PrintItem, which writes the heading before the first one and then calls the printer for the
// format. All text gathers in the TextOut of one DecodePrinter, flushed when it reaches a
// megabyte, so memory does not grow with the program. PrintEnd must follow a successful scan: it
// closes the JSON or adds the table's summary, and flushes what is left.
constexpr OptionSpec kDecodeOwnOptions[] = {
    {"--csv", nullptr, nullptr, "write CSV instead of the table"},
    {"--json", nullptr, nullptr, "write JSON instead of the table"},
};

// The shared options decide how the program is split; ProgramSource::Read picks them out of the
// parsed command in RunDecodeCommand.
constexpr auto kDecodeOptions = JoinOptions(kDecodeOwnOptions, kProgramSourceOptions);

}  // namespace

// Stands outside the unnamed namespace because the command table in another source file points to
// it.
extern const CommandSpec kDecodeCommand = {
    "decode",
    "show a machine program as a table",
    "usipost decode FILE|- [--csv | --json] [--listing FILE.idx | --no-listing]\n"
    "                      [--block-end TEXT | --profile MACHINE.ini --section NAME]",
    "Shows a machine program as a table: each text block as its text, each 13-byte record with\n"
    "its code, what the code means and its three values; records written in text form\n"
    "(\"20 1.500000 -2.250000 0.100000\") are recognised too. FILE - reads standard input.\n"
    "\n"
    "The program is split exactly by the write listing FILE.idx that 'usipost export --listing'\n"
    "writes beside each output (used when present). Without one, records and text blocks are\n"
    "told apart by their structure, and every place where that had to guess is marked '?'.\n"
    "A listing also notes the centre of each arc record and the first move of each depth pass:\n"
    "the table shows them after the meaning, JSON as \"centre\", \"clockwise\" and \"passStart\",\n"
    "CSV in three more columns (centre_x, centre_y, pass). Programs of any size are read in\n"
    "flat memory, item by item.",
    kDecodeOptions,
    nullptr,
    "usipost decode out/PLATE-A12-1.nc --csv > PLATE-A12-1.csv",
};

namespace {

enum class Output { Table, Csv, Json };

// Guards the use of code, values, centre and passStart: the printers look up a record code only
// for items that pass this test.
bool HasRecord(const ProgramItem& item) {
  return item.kind == ItemKind::Record || item.kind == ItemKind::TextRecord;
}

// The text column: the block's text, or the block number in front of a text-form record.
std::string ShownText(const ProgramItem& item) {
  return item.kind == ItemKind::TextRecord ? item.prefix : item.text;
}

// The table of a program is tens of bytes per record: written through a buffer of its own, each
// field formatted in place, the buffer handed to standard output a megabyte at a time.
struct TextOut {
  std::string bytes;

  // The buffer is cleared even when the write failed, so decoding goes on with bounded memory and
  // the same bytes are not written twice. An empty buffer writes nothing.
  void Flush() {
    // A failed write's reason is kept: the command's end tells it.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
      NoteStandardOutputFailure(errno, false);
    bytes.clear();
  }
  void Put(std::string_view text) { bytes.append(text); }
  void Put(char c) { bytes.push_back(c); }
  void Spaces(std::size_t n) { bytes.append(n, ' '); }
  // As "%*s" and "%-*s": at least `width` characters, the text never cut.
  void Right(std::string_view text, std::size_t width) {
    if (text.size() < width) Spaces(width - text.size());
    Put(text);
  }
  void Left(std::string_view text, std::size_t width) {
    Put(text);
    if (text.size() < width) Spaces(width - text.size());
  }
  void Number(long long n, std::size_t width = 0) {
    // The longest long long, -9223372036854775808, takes 20 characters. std::to_chars writes no
    // terminating zero, so the length comes from the end pointer it returns.
    char text[24];
    Right(std::string_view(text, std::to_chars(text, text + sizeof text, n).ptr - text), width);
  }
  // With the default width of 0 nothing is padded, which is what CSV and JSON need; the table
  // passes 12.
  void Float(float v, std::size_t width = 0) {
    char text[kShortestTextBytes];
    Right(std::string_view(text, WriteFloatText(text, v) - text), width);
  }
  void Double(double v) {
    char text[kShortestTextBytes];
    Put(std::string_view(text, WriteDoubleText(text, v) - text));
  }
};

// The centre the listing notes for an arc record, as "X Y clockwise".
void PutCentre(TextOut& out, const ProgramItem& item) {
  out.Double(item.centre[0]);
  out.Put(' ');
  out.Double(item.centre[1]);
  out.Put(item.clockwise ? " clockwise" : " counter-clockwise");
}

// Prints a program item by item as the split hands them on; the heading waits for the first
// item, when the split as a whole is known.
struct DecodePrinter {
  Output output = Output::Table;
  std::string path;
  bool started = false;
  // Starts as a bare line break and becomes ",\n" after the first item, so no comma stands before
  // the first item or after the last.
  const char* separator = "\n";  // JSON: between items
  // Counted by PrintTableItem alone, for the table's summary; in CSV and JSON mode they stay 0 and
  // are not read.
  long long texts = 0, records = 0, textRecords = 0, unknown = 0;
  TextOut out;
  // Indexed by the low byte of the code; an empty string marks a meaning not converted yet.
  std::string jsonMeanings[256];  // each code's meaning as a JSON string, made at first use
};

// For the lines printed once: heading and summary.
template <typename... Args>
void PutFormatted(TextOut& out, const char* format, Args... args) {
  // The first pass only measures. The second needs one byte more for the terminating zero that
  // snprintf writes, and pop_back then takes that zero out of the output. For "abc" n is 3: the
  // buffer grows by 4 and ends 3 longer.
  const int n = std::snprintf(nullptr, 0, format, args...);
  if (n <= 0) return;
  const std::size_t at = out.bytes.size();
  out.bytes.resize(at + static_cast<std::size_t>(n) + 1);
  std::snprintf(out.bytes.data() + at, static_cast<std::size_t>(n) + 1, format, args...);
  out.bytes.pop_back();
}

// Needs the split's origin, block end, note and notes flag to be settled, since the heading is not
// written again. Setting started here is what keeps PrintItem and PrintEnd from repeating it.
void PrintHeading(DecodePrinter& d, const ProgramSplit& split) {
  d.started = true;
  TextOut& out = d.out;
  switch (d.output) {
    case Output::Table:
      PutFormatted(out, "%s: %s, block end \"%s\"\n", d.path.c_str(),
                   split.fromListing ? "split by its write listing" : "split by structure",
                   EscapeText(split.blockEnd).c_str());
      if (!split.note.empty()) PutFormatted(out, "note: %s\n", split.note.c_str());
      // These widths must match PutTablePlace and PrintTableItem; of the two spaces after
      // "length", the second is the column of the guess mark.
      PutFormatted(out, "%8s %6s  %-11s %4s  %-11s %12s %12s %12s  %s\n", "offset", "length",
                   "kind", "code", "name", "value 1", "value 2", "value 3", "text / meaning");
      break;
    case Output::Csv:
      // The centre columns come with a listing that notes centres.
      PutFormatted(out, "offset,length,kind,code,name,value1,value2,value3,text,guess%s\n",
                   split.notes ? ",centre_x,centre_y,pass" : "");
      break;
    // The object and its items array stay open here, for PrintEnd to close. The block end is
    // program bytes and goes through the Latin-1 conversion, while the path and the note are UTF-8
    // already.
    case Output::Json:
      PutFormatted(out, "{\n  \"file\": %s,\n  \"split\": \"%s\",\n  \"blockEnd\": %s,\n",
                   JsonString(d.path).c_str(), split.fromListing ? "listing" : "structure",
                   JsonStringFromLatin1(split.blockEnd).c_str());
      if (!split.note.empty()) PutFormatted(out, "  \"note\": %s,\n", JsonString(split.note).c_str());
      out.Put("  \"items\": [");
      break;
  }
}

// offset, length, the guess mark and the kind: the columns every table line starts with.
void PutTablePlace(TextOut& out, const ProgramItem& item) {
  out.Number(item.offset, 8);
  out.Put(' ');
  out.Number(item.length, 6);
  out.Put(' ');
  // The mark always takes one column, as a space or a '?', so the kind starts at the same place
  // either way.
  out.Put(item.guess.empty() ? ' ' : '?');
  out.Left(ItemKindName(item.kind), 11);
  out.Put(' ');
}

void PrintTableItem(DecodePrinter& d, const ProgramItem& item) {
  TextOut& out = d.out;
  PutTablePlace(out, item);
  if (HasRecord(item)) {
    const RecordCode* code = FindRecordCode(item.code);
    out.Number(item.code, 4);
    out.Spaces(2);
    out.Left(code->name, 11);
    for (float v : item.values) {
      out.Put(' ');
      out.Float(v, 12);
    }
    out.Spaces(2);
    // The table has no text column of its own for a record, so the prefix of a text-form record
    // stands between the values and the meaning.
    if (item.kind == ItemKind::TextRecord && !item.prefix.empty()) {
      out.Put(EscapeText(item.prefix));
      out.Spaces(2);
    }
    out.Put(code->meaning);
    if (item.hasCentre) {
      out.Put("; centre ");
      PutCentre(out, item);
    }
    if (item.passStart) out.Put("; depth pass begins");
    (item.kind == ItemKind::Record ? d.records : d.textRecords) += 1;
  } else {
    // Skips the columns only a record fills: code 4, gap 2, name 11, three values of 13 with their
    // leading space, gap 2, which makes 58. The text then starts where a record's meaning does.
    out.Spaces(4 + 2 + 11 + 3 * 13 + 2);
    out.Put(EscapeText(item.text));
    (item.kind == ItemKind::Text ? d.texts : d.unknown) += 1;
  }
  out.Put('\n');
  if (!item.guess.empty()) {
    // Offset 8, space, length 6, space and the mark column make 17, so the reason stands on its
    // own line under the kind.
    out.Spaces(17);
    out.Put("? ");
    out.Put(item.guess);
    out.Put('\n');
  }
}

// Every row must have as many fields as the heading: ten, or thirteen when split.notes is set.
// Fields that do not apply are left empty, not dropped.
void PrintCsvItem(TextOut& out, const ProgramItem& item, const ProgramSplit& split) {
  out.Number(item.offset);
  out.Put(',');
  out.Number(item.length);
  out.Put(',');
  out.Put(ItemKindName(item.kind));
  out.Put(',');
  if (HasRecord(item)) {
    out.Number(item.code);
    out.Put(',');
    out.Put(FindRecordCode(item.code)->name);
    for (float v : item.values) {
      out.Put(',');
      out.Float(v);
    }
    out.Put(',');
  } else {
    // Five commas stand for the empty code, name and three values, the same number the record
    // branch writes, so the text stays the ninth field.
    out.Put(",,,,,");
  }
  out.Put(CsvField(EscapeText(ShownText(item))));
  out.Put(',');
  out.Put(CsvField(item.guess));
  // Decided by the split and not by the item, as in the heading: a row without a centre or pass
  // start still gets its three commas.
  if (split.notes) {
    out.Put(',');
    if (item.hasCentre) out.Double(item.centre[0]);
    out.Put(',');
    if (item.hasCentre) out.Double(item.centre[1]);
    out.Put(item.passStart ? ",1" : ",");
  }
  out.Put('\n');
}

// A value of "values": the float's shortest text, null for an infinity or a not-a-number.
void PutJsonValue(TextOut& out, float v) {
  // JSON has no literal for infinity or not-a-number, and writing one would make the whole
  // document unreadable to a parser.
  if (std::isfinite(v)) {
    out.Float(v);
  } else {
    out.Put("null");
  }
}

void PrintJsonItem(DecodePrinter& d, const ProgramItem& item) {
  TextOut& out = d.out;
  out.Put(d.separator);
  out.Put("    {\"offset\": ");
  out.Number(item.offset);
  out.Put(", \"length\": ");
  out.Number(item.length);
  out.Put(", \"kind\": \"");
  out.Put(ItemKindName(item.kind));
  out.Put('"');
  if (HasRecord(item)) {
    const RecordCode* code = FindRecordCode(item.code);
    // The mask keeps the index within the 256 slots. Meanings repeat over many records, so each is
    // escaped once and then copied.
    std::string& meaning = d.jsonMeanings[item.code & 0xFF];
    if (meaning.empty()) meaning = JsonStringFromLatin1(code->meaning);
    out.Put(", \"code\": ");
    out.Number(item.code);
    out.Put(", \"name\": \"");
    out.Put(code->name);
    out.Put("\", \"meaning\": ");
    out.Put(meaning);
    out.Put(", \"values\": [");
    PutJsonValue(out, item.values[0]);
    out.Put(", ");
    PutJsonValue(out, item.values[1]);
    out.Put(", ");
    PutJsonValue(out, item.values[2]);
    out.Put(']');
    if (item.kind == ItemKind::TextRecord) {
      out.Put(", \"prefix\": ");
      out.Put(JsonStringFromLatin1(item.prefix));
    }
    if (item.hasCentre) {
      out.Put(", \"centre\": [");
      out.Double(item.centre[0]);
      out.Put(", ");
      out.Double(item.centre[1]);
      out.Put(item.clockwise ? "], \"clockwise\": true" : "], \"clockwise\": false");
    }
    if (item.passStart) out.Put(", \"passStart\": true");
  }
  // A text-form record gets both "prefix" and "text", a binary record neither, and other items
  // "text" alone.
  if (item.kind != ItemKind::Record) {
    out.Put(", \"text\": ");
    out.Put(JsonStringFromLatin1(item.text));
  }
  if (!item.guess.empty()) {
    out.Put(", \"guess\": ");
    out.Put(JsonStringFromLatin1(item.guess));
  }
  out.Put('}');
  d.separator = ",\n";
}

// 1 << 20 is 1048576 bytes. The size is tested after a whole item, so the buffer can pass this by
// the length of one item.
constexpr std::size_t kFlushBytes = 1 << 20;

void PrintItem(DecodePrinter& d, const ProgramItem& item, const ProgramSplit& split) {
  if (!d.started) PrintHeading(d, split);
  switch (d.output) {
    case Output::Table: PrintTableItem(d, item); break;
    case Output::Csv: PrintCsvItem(d.out, item, split); break;
    case Output::Json: PrintJsonItem(d, item); break;
  }
  if (d.out.bytes.size() >= kFlushBytes) d.out.Flush();
}

void PrintEnd(DecodePrinter& d, const ProgramSplit& split) {
  // A program without items never reached PrintItem; the heading written here still gives JSON its
  // opening, so the closing below fits.
  if (!d.started) PrintHeading(d, split);
  TextOut& out = d.out;
  if (d.output == Output::Table) {
    // The total comes from the split, the other figures from the printer's own counts;
    // unrecognised items are named only when there are some.
    PutFormatted(out, "%s: %s, %s, %s in text form", Plural(split.items, "item", "items").c_str(),
                 Plural(d.texts, "text block", "text blocks").c_str(),
                 Plural(d.records, "record", "records").c_str(),
                 Plural(d.textRecords, "record", "records").c_str());
    if (d.unknown > 0) PutFormatted(out, ", %lld unrecognised", d.unknown);
    if (split.fromListing) {
      out.Put("; split exactly\n");
    } else {
      PutFormatted(out, "; %s\n", Plural(split.guesses, "guess", "guesses").c_str());
    }
  } else if (d.output == Output::Json) {
    // The count of guesses is known only at the end, so it follows the items.
    PutFormatted(out, "\n  ],\n  \"guesses\": %lld\n}\n", split.guesses);
  }
  out.Flush();
}

}  // namespace

int RunDecodeCommand(int argc, char** argv) {
  ParsedCommand cmd;
  // A status of 0 or more ends the command here with that exit status; a negative one means go on.
  if (int status = ReadCommandLine(argc, argv, kDecodeCommand, &cmd); status >= 0) return status;
  if (const std::string both = ConflictOf(cmd, "--csv", "--json"); !both.empty()) {
    return UsageError(kDecodeCommand, both);
  }
  // ConflictOf has already refused both switches together, so the order of these tests decides
  // nothing.
  const Output output = cmd.switches.count("--csv")    ? Output::Csv
                        : cmd.switches.count("--json") ? Output::Json
                                                       : Output::Table;
  ProgramSource source;
  source.Read(cmd);
  if (cmd.positional.size() != 1) return UsageError(kDecodeCommand, "give one program FILE");
  if (const std::string problem = source.Problem(); !problem.empty()) {
    return UsageError(kDecodeCommand, problem);
  }
  const std::string& path = cmd.positional[0];
  DecodePrinter printer;
  printer.output = output;
  printer.path = path == "-" ? "standard input" : path;
  ProgramSplit split;
  std::string error;
  ScanProgress progress = StartScanProgress("decode");
  const bool read = source.Scan(
      path, split,
      [&](const ProgramItem& item, const ProgramSplit& s) {
        // The table shows the note in its heading, but CSV has no place for it, so both machine
        // formats also get it as a warning. The test must come before PrintItem, which sets
        // started.
        if (!printer.started && !s.note.empty() && output != Output::Table) {
          PrintWarning(s.note);
        }
        PrintItem(printer, item, s);
        ShowScanProgress(progress, item.offset, s.fileBytes);
      },
      error);
  EndScanProgress(progress);
  if (!read) {
    // What was decoded before the failure is still shown. Both buffers, the printer's and stdio's,
    // are emptied before the error is printed, so the items come out ahead of it. PrintEnd is
    // skipped, so no summary claims a complete program.
    printer.out.Flush();
    std::fflush(stdout);
    PrintError(error);
    return 2;
  }
  PrintEnd(printer, split);
  return 0;
}

}  // namespace usipost::cli
