// usipost decode: a machine program as a table of its text blocks and records, as CSV or as
// JSON, split exactly by its write listing when there is one, else by its structure.
#include <cstdio>
#include <string>

#include "module/module_surface.h"
#include "cli/options/command_line.h"
#include "cli/commands/commands.h"
#include "cli/reporting/host_messages.h"
#include "cli/programs/program_reader.h"
#include "cli/programs/program_source.h"
#include "cli/reporting/scan_progress.h"
#include "cli/text/text_escape.h"
#include "cli/tooldb/tool_file.h"  // JsonString: the command's own UTF-8 texts

namespace usipost::cli {
namespace {

constexpr OptionSpec kDecodeOwnOptions[] = {
    {"--csv", nullptr, nullptr, "write CSV instead of the table"},
    {"--json", nullptr, nullptr, "write JSON instead of the table"},
};

constexpr auto kDecodeOptions = JoinOptions(kDecodeOwnOptions, kProgramSourceOptions);

}  // namespace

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

bool HasRecord(const ProgramItem& item) {
  return item.kind == ItemKind::Record || item.kind == ItemKind::TextRecord;
}

// The text column: the block's text, or the block number in front of a text-form record.
std::string ShownText(const ProgramItem& item) {
  return item.kind == ItemKind::TextRecord ? item.prefix : item.text;
}

// The centre the listing notes for an arc record, as "X Y"; "" when none.
std::string CentreText(const ProgramItem& item) {
  if (!item.hasCentre) return "";
  return DoubleText(item.centre[0]) + " " + DoubleText(item.centre[1]) +
         (item.clockwise ? " clockwise" : " counter-clockwise");
}

// Prints a program item by item as the split hands them on; the heading waits for the first
// item, when the split as a whole is known.
struct DecodePrinter {
  Output output = Output::Table;
  std::string path;
  bool started = false;
  const char* separator = "\n";  // JSON: between items
  long long texts = 0, records = 0, textRecords = 0, unknown = 0;
};

void PrintHeading(DecodePrinter& d, const ProgramSplit& split) {
  d.started = true;
  switch (d.output) {
    case Output::Table:
      std::printf("%s: %s, block end \"%s\"\n", d.path.c_str(),
                  split.fromListing ? "split by its write listing" : "split by structure",
                  EscapeText(split.blockEnd).c_str());
      if (!split.note.empty()) std::printf("note: %s\n", split.note.c_str());
      std::printf("%8s %6s  %-11s %4s  %-11s %12s %12s %12s  %s\n", "offset", "length", "kind",
                  "code", "name", "value 1", "value 2", "value 3", "text / meaning");
      break;
    case Output::Csv:
      // The centre columns come with a listing that notes centres.
      std::printf("offset,length,kind,code,name,value1,value2,value3,text,guess%s\n",
                  split.notes ? ",centre_x,centre_y,pass" : "");
      break;
    case Output::Json:
      std::printf("{\n  \"file\": %s,\n  \"split\": \"%s\",\n  \"blockEnd\": %s,\n",
                  JsonString(d.path).c_str(), split.fromListing ? "listing" : "structure",
                  JsonStringFromLatin1(split.blockEnd).c_str());
      if (!split.note.empty()) std::printf("  \"note\": %s,\n", JsonString(split.note).c_str());
      std::printf("  \"items\": [");
      break;
  }
}

void PrintTableItem(DecodePrinter& d, const ProgramItem& item) {
  const char mark = item.guess.empty() ? ' ' : '?';
  if (HasRecord(item)) {
    const RecordCode* code = FindRecordCode(item.code);
    std::string shown = code->meaning;
    if (item.kind == ItemKind::TextRecord && !item.prefix.empty()) {
      shown = EscapeText(item.prefix) + "  " + shown;
    }
    if (item.hasCentre) shown += "; centre " + CentreText(item);
    if (item.passStart) shown += "; depth pass begins";
    std::printf("%8lld %6lld %c%-11s %4u  %-11s %12s %12s %12s  %s\n", item.offset, item.length,
                mark, ItemKindName(item.kind), item.code, code->name,
                FloatText(item.values[0]).c_str(), FloatText(item.values[1]).c_str(),
                FloatText(item.values[2]).c_str(), shown.c_str());
    (item.kind == ItemKind::Record ? d.records : d.textRecords) += 1;
  } else {
    std::printf("%8lld %6lld %c%-11s %4s  %-11s %12s %12s %12s  %s\n", item.offset, item.length,
                mark, ItemKindName(item.kind), "", "", "", "", "", EscapeText(item.text).c_str());
    (item.kind == ItemKind::Text ? d.texts : d.unknown) += 1;
  }
  if (!item.guess.empty()) std::printf("%17s? %s\n", "", item.guess.c_str());
}

void PrintCsvItem(const ProgramItem& item, const ProgramSplit& split) {
  std::printf("%lld,%lld,%s,", item.offset, item.length, ItemKindName(item.kind));
  if (HasRecord(item)) {
    std::printf("%u,%s,%s,%s,%s,", item.code, FindRecordCode(item.code)->name,
                FloatText(item.values[0]).c_str(), FloatText(item.values[1]).c_str(),
                FloatText(item.values[2]).c_str());
  } else {
    std::printf(",,,,,");
  }
  std::printf("%s,%s", CsvField(EscapeText(ShownText(item))).c_str(), CsvField(item.guess).c_str());
  if (split.notes) {
    std::printf(",%s,%s,%s", item.hasCentre ? DoubleText(item.centre[0]).c_str() : "",
                item.hasCentre ? DoubleText(item.centre[1]).c_str() : "", item.passStart ? "1" : "");
  }
  std::printf("\n");
}

void PrintJsonItem(DecodePrinter& d, const ProgramItem& item) {
  std::printf("%s    {\"offset\": %lld, \"length\": %lld, \"kind\": \"%s\"", d.separator,
              item.offset, item.length, ItemKindName(item.kind));
  if (HasRecord(item)) {
    const RecordCode* code = FindRecordCode(item.code);
    std::printf(", \"code\": %u, \"name\": \"%s\", \"meaning\": %s, \"values\": [%s, %s, %s]",
                item.code, code->name, JsonStringFromLatin1(code->meaning).c_str(),
                JsonNumber(item.values[0]).c_str(), JsonNumber(item.values[1]).c_str(),
                JsonNumber(item.values[2]).c_str());
    if (item.kind == ItemKind::TextRecord) {
      std::printf(", \"prefix\": %s", JsonStringFromLatin1(item.prefix).c_str());
    }
    if (item.hasCentre) {
      std::printf(", \"centre\": [%s, %s], \"clockwise\": %s", DoubleText(item.centre[0]).c_str(),
                  DoubleText(item.centre[1]).c_str(), item.clockwise ? "true" : "false");
    }
    if (item.passStart) std::printf(", \"passStart\": true");
  }
  if (item.kind != ItemKind::Record) std::printf(", \"text\": %s", JsonStringFromLatin1(item.text).c_str());
  if (!item.guess.empty()) std::printf(", \"guess\": %s", JsonStringFromLatin1(item.guess).c_str());
  std::printf("}");
  d.separator = ",\n";
}

void PrintItem(DecodePrinter& d, const ProgramItem& item, const ProgramSplit& split) {
  if (!d.started) PrintHeading(d, split);
  switch (d.output) {
    case Output::Table: PrintTableItem(d, item); break;
    case Output::Csv: PrintCsvItem(item, split); break;
    case Output::Json: PrintJsonItem(d, item); break;
  }
}

void PrintEnd(DecodePrinter& d, const ProgramSplit& split) {
  if (!d.started) PrintHeading(d, split);
  if (d.output == Output::Table) {
    std::printf("%s: %s, %s, %s in text form", Plural(split.items, "item", "items").c_str(),
                Plural(d.texts, "text block", "text blocks").c_str(),
                Plural(d.records, "record", "records").c_str(),
                Plural(d.textRecords, "record", "records").c_str());
    if (d.unknown > 0) std::printf(", %lld unrecognised", d.unknown);
    if (split.fromListing) {
      std::printf("; split exactly\n");
    } else {
      std::printf("; %s\n", Plural(split.guesses, "guess", "guesses").c_str());
    }
  } else if (d.output == Output::Json) {
    // The count of guesses is known only at the end, so it follows the items.
    std::printf("\n  ],\n  \"guesses\": %lld\n}\n", split.guesses);
  }
}

}  // namespace

int RunDecodeCommand(int argc, char** argv) {
  ParsedCommand cmd;
  if (int status = ReadCommandLine(argc, argv, kDecodeCommand, &cmd); status >= 0) return status;
  if (const std::string both = ConflictOf(cmd, "--csv", "--json"); !both.empty()) {
    return UsageError(kDecodeCommand, both);
  }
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
  DecodePrinter printer{output, path == "-" ? "standard input" : path};
  ProgramSplit split;
  std::string error;
  ScanProgress progress = StartScanProgress("decode");
  const bool read = source.Scan(
      path, split,
      [&](const ProgramItem& item, const ProgramSplit& s) {
        if (!printer.started && !s.note.empty() && output != Output::Table) {
          PrintWarning(s.note);
        }
        PrintItem(printer, item, s);
        ShowScanProgress(progress, item.offset, s.fileBytes);
      },
      error);
  EndScanProgress(progress);
  if (!read) {
    std::fflush(stdout);
    PrintError(error);
    return 2;
  }
  PrintEnd(printer, split);
  return 0;
}

}  // namespace usipost::cli
