// usipost decode: a machine program as a table of its text blocks and records, as CSV or as
// JSON, split exactly by its write listing when there is one, else by its structure.
#include <cstdio>
#include <string>
#include <vector>

#include "blocks/record_codes.h"
#include "cli/commands/command_line.h"
#include "cli/commands/commands.h"
#include "cli/reporting/host_messages.h"
#include "cli/reporting/text_escape.h"
#include "cli/tooldb/tool_file.h"  // JsonString: the command's own UTF-8 texts
#include "cli/views/program_reader.h"
#include "cli/views/program_source.h"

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
    "told apart by their structure, and every place where that had to guess is marked '?'.",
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

void PrintTable(const std::string& path, const Program& program) {
  std::printf("%s: %s, block end \"%s\"\n", path.c_str(),
              program.fromListing ? "split by its write listing" : "split by structure",
              EscapeText(program.blockEnd).c_str());
  if (!program.note.empty()) std::printf("note: %s\n", program.note.c_str());
  std::printf("%8s %6s  %-11s %4s  %-11s %12s %12s %12s  %s\n", "offset", "length", "kind", "code",
              "name", "value 1", "value 2", "value 3", "text / meaning");
  int texts = 0, records = 0, textRecords = 0, unknown = 0;
  for (const ProgramItem& item : program.items) {
    const char mark = item.guess.empty() ? ' ' : '?';
    if (HasRecord(item)) {
      const RecordCode* code = FindRecordCode(item.code);
      std::string shown = code->meaning;
      if (item.kind == ItemKind::TextRecord && !item.prefix.empty()) {
        shown = EscapeText(item.prefix) + "  " + shown;
      }
      std::printf("%8lld %6lld %c%-11s %4u  %-11s %12s %12s %12s  %s\n", item.offset, item.length,
                  mark, ItemKindName(item.kind), item.code, code->name,
                  FloatText(item.values[0]).c_str(), FloatText(item.values[1]).c_str(),
                  FloatText(item.values[2]).c_str(), shown.c_str());
      (item.kind == ItemKind::Record ? records : textRecords) += 1;
    } else {
      std::printf("%8lld %6lld %c%-11s %4s  %-11s %12s %12s %12s  %s\n", item.offset, item.length,
                  mark, ItemKindName(item.kind), "", "", "", "", "",
                  EscapeText(item.text).c_str());
      (item.kind == ItemKind::Text ? texts : unknown) += 1;
    }
    if (!item.guess.empty()) std::printf("%17s? %s\n", "", item.guess.c_str());
  }
  std::printf("%s: %s, %s, %s in text form",
              Plural(static_cast<long long>(program.items.size()), "item", "items").c_str(),
              Plural(texts, "text block", "text blocks").c_str(),
              Plural(records, "record", "records").c_str(),
              Plural(textRecords, "record", "records").c_str());
  if (unknown > 0) std::printf(", %d unrecognised", unknown);
  if (program.fromListing) {
    std::printf("; split exactly\n");
  } else {
    std::printf("; %s\n", Plural(program.Guesses(), "guess", "guesses").c_str());
  }
}

void PrintCsv(const Program& program) {
  std::printf("offset,length,kind,code,name,value1,value2,value3,text,guess\n");
  for (const ProgramItem& item : program.items) {
    std::printf("%lld,%lld,%s,", item.offset, item.length, ItemKindName(item.kind));
    if (HasRecord(item)) {
      std::printf("%u,%s,%s,%s,%s,", item.code, FindRecordCode(item.code)->name,
                  FloatText(item.values[0]).c_str(), FloatText(item.values[1]).c_str(),
                  FloatText(item.values[2]).c_str());
    } else {
      std::printf(",,,,,");
    }
    std::printf("%s,%s\n", CsvField(EscapeText(ShownText(item))).c_str(),
                CsvField(item.guess).c_str());
  }
}

void PrintJson(const std::string& path, const Program& program) {
  std::printf("{\n  \"file\": %s,\n  \"split\": \"%s\",\n  \"blockEnd\": %s,\n",
              JsonString(path).c_str(), program.fromListing ? "listing" : "structure",
              JsonStringFromLatin1(program.blockEnd).c_str());
  if (!program.note.empty()) std::printf("  \"note\": %s,\n", JsonString(program.note).c_str());
  std::printf("  \"guesses\": %d,\n  \"items\": [", program.Guesses());
  const char* separator = "\n";
  for (const ProgramItem& item : program.items) {
    std::printf("%s    {\"offset\": %lld, \"length\": %lld, \"kind\": \"%s\"", separator,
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
    }
    if (item.kind != ItemKind::Record) std::printf(", \"text\": %s", JsonStringFromLatin1(item.text).c_str());
    if (!item.guess.empty()) std::printf(", \"guess\": %s", JsonStringFromLatin1(item.guess).c_str());
    std::printf("}");
    separator = ",\n";
  }
  std::printf("\n  ]\n}\n");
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
  const std::string path = cmd.positional[0];
  Program program;
  std::string error;
  if (!source.Load(path, program, error)) {
    PrintError(error);
    return 2;
  }
  if (!program.note.empty() && output != Output::Table) {
    PrintWarning(program.note);
  }
  const std::string shown = path == "-" ? "standard input" : path;
  switch (output) {
    case Output::Table: PrintTable(shown, program); break;
    case Output::Csv: PrintCsv(program); break;
    case Output::Json: PrintJson(shown, program); break;
  }
  return 0;
}

}  // namespace usipost::cli
