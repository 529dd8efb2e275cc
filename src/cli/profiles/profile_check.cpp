// The profile check: loads the section through the module's loader into a fresh context, walks
// the section's keys against the key catalogue, checks the formats the loader would refuse, and
// runs the module's derived-settings checks on a small in-memory host to hear their messages.
#include "cli/profiles/profile_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "module/module_surface.h"
#include "cli/profiles/key_catalogue.h"
#include "cli/profiles/profile_values.h"
#include "cli/profiles/tool_mapping.h"
#include "cli/text/text_escape.h"
#include "reference_host/memory_host.h"

namespace usipost::cli {
namespace {

int LineOf(const ProfileIndex& index, const char* at) {
  const char* begin = index.text.data();
  return 1 + static_cast<int>(std::count(begin, at, '\n'));
}

// Built from pointer and length, so nothing here relies on a terminator after the key.
std::string EntryName(const ProfileEntry& entry) { return std::string(entry.key, entry.keyLength); }

}  // namespace

// Reads the file itself instead of a ProfileIndex, because CheckProfile calls it just when loading
// the section has failed. A name repeated in the file is repeated in the result.
std::vector<std::string> SectionNames(const std::string& path) {
  std::vector<std::string> names;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return names;
  char line[512];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p != '[') continue;
    const char* end = std::strchr(p, ']');
    // The range leaves out both brackets: "  [Mill] x" gives "Mill". A line with "[" but no "]"
    // adds nothing.
    if (end != nullptr) names.emplace_back(p + 1, end);
  }
  std::fclose(file);
  return names;
}

namespace {

// The state of the keys that decide a condition, to show next to an ignored key: "TypeAxe is 2,
// CylDir 0" or "CylModulo is not read".
std::string ConditionState(const ExportContext& ctx, KeyCondition condition) {
  const KeyConditionRow& row = KeyConditionOf(condition);
  std::string state;
  for (const char* name : row.decidingKeys) {
    // The array of names is filled from the front, so the first null ends it.
    if (name == nullptr) break;
    // The result is used without a test, so each name in the condition table must also be a key of
    // the catalogue.
    const ProfileKey* key = FindProfileKey(name);
    const void* value = KeyDestination(ctx, *key, 0);
    state += state.empty() ? std::string(name) + " is " : ", " + std::string(name) + " ";
    // A deciding key can hang on a condition of its own. When that is off, the number in the
    // context did not come from the section, so rows that ask for it say "not read" instead.
    if (row.unreadShown && !KeyConditionHolds(ctx, key->condition)) {
      state += "not read";
    } else if (key->kind == KeyKind::Real) {
      state += DoubleText(*static_cast<const double*>(value));
    } else {
      // Whatever is not Real is read through an int pointer, so a deciding key must be stored as a
      // double or an int.
      state += std::to_string(*static_cast<const int*>(value));
    }
  }
  return state;
}

// Valid only for a row whose destination is a block list, as the cast is not checked. The
// reference points into the context and lives no longer than it.
const BlockList& ListOf(const ExportContext& ctx, const ProfileKey& row) {
  return *static_cast<const BlockList*>(KeyDestination(ctx, row, 0));
}

// One key of the section against the catalogue.
void CheckEntry(const ExportContext& ctx, const ProfileIndex& index, const ProfileEntry& entry,
                std::vector<Finding>& findings) {
  const std::string name = EntryName(entry);
  const int line = LineOf(index, entry.key);
  const KnownKey* known = FindKnownKey(name);
  if (known == nullptr) {
    long number = 0;
    const KeyFamily* family = FindFamily(name, &number);
    // A numbered name whose stem belongs to a block list, but which is no known line of it, gets
    // the list's range as its explanation. Families without a list have null here and fall through
    // to the unknown key advice.
    if (family != nullptr && family->lines != nullptr) {
      findings.push_back({FindingKind::ListLine, line, name,
                          "never read: the list counted by " + std::string(family->lines->name) +
                              " holds lines " + family->stem + "0 to " + family->stem +
                              std::to_string(family->last)});
      return;
    }
    findings.push_back({FindingKind::UnknownKey, line, name,
                        "unknown key; " + NearestKeyAdvice(name)});
    return;
  }
  const ProfileKey& row = *known->row;
  // For a line of a block list, known->line is its number from 0 and the row is that of the list's
  // count key. A negative number means the name is the row's own key.
  if (known->line >= 0) {
    const int count = ListOf(ctx, row).count;
    if (known->line < count) {
      CheckValueReadsWhole(row, known->line, name, entry.value, entry.valueLength, line, findings);
    } else {
      std::string text = "never read: " + std::string(row.name) + " is " + std::to_string(count);
      text += count > 0 ? ", so only " + std::string(row.text) + "0 to " + row.text +
                              std::to_string(count - 1) + " are read"
                        : ", so no line of the list is read";
      findings.push_back({FindingKind::ListLine, line, name, text});
    }
    return;
  }
  if (row.kind == KeyKind::BlockLines) {
    // Asks the section for the count again, so the finding can quote the number as asked next to
    // the limit in row.count. CheckValueReadsWhole does nothing for this kind, so this is the
    // check the count key gets.
    const int asked = GetProfileCount(&index, row.name, 0);
    if (asked > row.count) {
      findings.push_back({FindingKind::ListLine, line, name,
                          std::to_string(asked) + " lines asked, the list keeps at most " +
                              std::to_string(row.count)});
    }
    return;
  }
  // A value is examined only when its key is read. An ignored key gets the one finding that says
  // why, and nothing about its value.
  if (KeyConditionHolds(ctx, row.condition)) {
    CheckValueReadsWhole(row, -1, name, entry.value, entry.valueLength, line, findings);
  } else {
    findings.push_back({FindingKind::IgnoredKey, line, name,
                        "ignored: read only when " + std::string(KeyConditionText(row.condition)) +
                            " (" + ConditionState(ctx, row.condition) + ")"});
  }
}

// Every format the loader would refuse, with its key and value.
void CheckFormats(const ExportContext& ctx, const ProfileIndex& index,
                  std::vector<Finding>& findings) {
  for (const ProfileKey* row : Catalogue().rows) {
    if (row->format == KeyFormat::None || !KeyConditionHolds(ctx, row->condition)) continue;
    const bool real = row->format == KeyFormat::Real;
    // Only a text list has several formats, each tested by itself. The message numbers them from
    // 1, while KeyDestination takes them from 0.
    const int items = row->kind == KeyKind::TextList ? row->count : 1;
    const ProfileEntry* entry = FindProfileEntry(&index, row->name);
    for (int i = 0; i < items; ++i) {
      const char* format = static_cast<const char*>(KeyDestination(ctx, *row, i));
      if (IsSafeFormat(format, real ? FormatArgument::Real : FormatArgument::Integer)) continue;
      std::string text = items > 1 ? "item " + std::to_string(i + 1) + " " : std::string();
      text += QuotedText(format) + ": not a format the module can use; it needs at most one " +
              (real ? "real conversion (%f, %e, %g, %a)" : "integer conversion (%d, %i, %u, %x, %o, %c)") +
              ", with bounded width and precision, and %% for a percent sign";
      findings.push_back({FindingKind::BadFormat, entry ? LineOf(index, entry->key) : 0,
                          row->name, text});
    }
  }
}

// The real the module's loader refused first, as the export would refuse it.
void CheckRefusedReal(const ProfileIndex& index, const RefusedReal& refused,
                      std::vector<Finding>& findings) {
  // A null key means that the loader refused nothing. The record has room for one key, so a
  // section with several bad reals yields one finding here.
  if (refused.key == nullptr) return;
  const ProfileEntry* entry = FindProfileEntry(&index, refused.key->name);
  // Nine significant digits with sign, point and a three-digit exponent take 16 characters, so the
  // buffer has room to spare.
  char value[32];
  std::snprintf(value, sizeof value, "%.9g", refused.value);
  std::string text = refused.key->kind == KeyKind::RealList
                         ? "item " + std::to_string(refused.item + 1) + " "
                         : std::string();
  text += std::string(value) + ": a value the module refuses; it must be " +
          KeyRangeText(refused.key->range);
  findings.push_back({FindingKind::BadValue, entry ? LineOf(index, entry->key) : 0,
                      refused.key->name, text});
}

// Runs the module's derived settings on a copy of the context, on an in-memory host whose
// messages are the host's catalogue texts.
std::vector<std::string> DeriveMessages(const ExportContext& loaded, bool skipZLevels,
                                        ExportContext& derived, int& result) {
  // The installed host is a local object, so it must be uninstalled before this function returns.
  // DeriveSettings has to run between the two calls for its messages to land in it.
  reference_host::MemoryHost host;
  reference_host::InstallHost(host);
  derived = loaded;
  // Must follow the copy, which would otherwise overwrite the handle with the one from the loaded
  // context.
  derived.walk.job = reference_host::JobHandle();
  // Sets only the bit of value 1, which switches off the module's Z level checks; the other bits
  // stay as the profile gave them. The loaded context is not touched.
  if (skipZLevels) derived.settings.WithCtrlZlevel |= 1;
  result = DeriveSettings(derived);
  reference_host::UninstallHost();
  return host.messages;
}

// Falls back to "message 53" and the like when the host's catalogue has no text for the number.
std::string Message(int number) {
  const char* text = reference_host::MessageFormat(number);
  return text != nullptr ? text : "message " + std::to_string(number);
}

// Derives the settings with the module's own Z checks off and makes the six comparisons here, each
// by itself, so one report can show several failures. Messages and result of this run are dropped;
// only the derived points and levels are used. Equal levels pass.
void ZLevelChecks(const ExportContext& loaded, ProfileReport& report) {
  auto derived = std::make_unique<ExportContext>();
  int result = 0;
  DeriveMessages(loaded, true, *derived, result);
  const ExportContext& d = *derived;
  // Builds only the text of a comparison. Whether it passes is worked out separately in each row
  // below, so the two must be changed together.
  auto compare = [](const char* a, double x, const char* b, double y) {
    return std::string(a) + " " + DoubleText(x) + " <= " + b + " " + DoubleText(y);
  };
  // By message number, as the message reference lists them (the module tests 57 before 56).
  report.zChecks = {
      {53, compare("ZF", d.settings.ZF, "ZD", d.settings.ZD), !(d.settings.ZF > d.settings.ZD),
       Message(53)},
      {54, compare("ZD", d.settings.ZD, "ZP", d.settings.ZP), !(d.settings.ZD > d.settings.ZP),
       Message(54)},
      {55, "ZG " + DoubleText(d.settings.ZG) + " >= 0", !(d.settings.ZG < 0.0), Message(55)},
      {56, compare("ZP", d.settings.ZP, "start Z", d.derived.startPoint[2]),
       !(d.settings.ZP > d.derived.startPoint[2]), Message(56)},
      {57, compare("ZP", d.settings.ZP, "retract Z", d.derived.retractPoint[2]),
       !(d.settings.ZP > d.derived.retractPoint[2]), Message(57)},
      {58, compare("ZP", d.settings.ZP, "tool-change Z", d.derived.toolChangePoint[2]),
       !(d.settings.ZP > d.derived.toolChangePoint[2]), Message(58)},
  };
  // Taken from the loaded context, because the derived copy has this bit set in every case.
  report.zChecksSkipped = (loaded.settings.WithCtrlZlevel & 1) != 0;
}

// Needs report.zChecks filled, so it runs after ZLevelChecks. This second run leaves the profile's
// own WithCtrlZlevel in force and thus shows what the module itself would say.
void DerivedSettingsChecks(const ExportContext& loaded, const std::vector<NamedTool>& tools,
                           ProfileReport& report) {
  auto derived = std::make_unique<ExportContext>();
  int result = 0;
  const std::vector<std::string> messages = DeriveMessages(loaded, false, *derived, result);
  report.settingsPass = result != 0;
  // The mapping is computed from the derived settings, so it is checked only when deriving them
  // succeeded.
  if (report.settingsPass) CheckToolMapping(*derived, tools, report.findings);
  std::set<std::string> zTexts;
  for (const ZLevelCheck& check : report.zChecks) {
    if (!check.passes && !report.zChecksSkipped) {
      report.findings.push_back({FindingKind::ZLevel, 0, "",
                                 check.text + " (" + check.test + " fails; message " +
                                     std::to_string(check.message) + ")"});
    }
    // Collected for passing and skipped checks as well. The set serves to recognise a Z message
    // from the module, which would otherwise be reported a second time as a Settings finding.
    zTexts.insert(check.text);
  }
  for (const std::string& text : messages) {
    // Messages are matched by their whole text, which works because both sides take it from the
    // host's catalogue.
    if (zTexts.count(text) == 0) report.findings.push_back({FindingKind::Settings, 0, "", text});
  }
}

// Returns only whether the key stands in the section. Whether it is also read is told by origin: a
// key present with its condition off returns true and gives Ignored.
bool PresentAndRead(const ExportContext& ctx, const ProfileIndex& index, const ProfileKey& row,
                    SettingOrigin& origin) {
  const bool present = FindProfileEntry(&index, row.name) != nullptr;
  origin = !present ? SettingOrigin::Default
                    : (KeyConditionHolds(ctx, row.condition) ? SettingOrigin::Set
                                                             : SettingOrigin::Ignored);
  return present;
}

void EffectiveSettings(const ExportContext& ctx, const ProfileIndex& index,
                       ProfileReport& report) {
  const KeyCatalogue& cat = Catalogue();
  for (const ProfileKey* row : cat.rows) {
    auto family = cat.familyOf.find(row);
    SettingOrigin origin;
    const bool present = PresentAndRead(ctx, index, *row, origin);
    if (family != cat.familyOf.end()) {
      // Members of a numbered family are listed when set; the others once, at the first member.
      const KeyFamily& f = *family->second;
      if (present) report.settings.push_back({row->name, KeyValueText(ctx, *row), origin});
      // The summary line for unset members comes at the first member's place, even when that
      // member is set itself, and so ahead of later members that are set.
      if (f.rows.front() == row) {
        bool anyDefault = false;
        for (const ProfileKey* member : f.rows) {
          // One absent member is enough for the summary line; a family with all its members
          // present gets none.
          anyDefault = anyDefault || FindProfileEntry(&index, member->name) == nullptr;
        }
        if (anyDefault) {
          // The first member's default stands for the whole family.
          report.settings.push_back({f.stem + "<n> (the others)", KeyDefaultText(*row),
                                     SettingOrigin::Default});
        }
      }
      continue;
    }
    // A key whose condition is off is never read: it shows the default it would take, as
    // usipost keys does, not what the context holds meanwhile.
    report.settings.push_back({row->name,
                               KeyConditionHolds(ctx, row->condition) ? KeyValueText(ctx, *row)
                                                                      : KeyDefaultText(*row),
                               origin});
    // The count key is followed by one row for each line the list holds, named by the stem in
    // row->text and a number from 0. A line that is counted but absent from the section is marked
    // as default.
    if (row->kind == KeyKind::BlockLines) {
      const BlockList& list = ListOf(ctx, *row);
      for (int i = 0; i < list.count; ++i) {
        const std::string lineKey = std::string(row->text) + std::to_string(i);
        report.settings.push_back({lineKey, QuotedText(list.lines[i]),
                                   FindProfileEntry(&index, lineKey.c_str()) != nullptr
                                       ? SettingOrigin::Set
                                       : SettingOrigin::Default});
      }
    }
  }
}

}  // namespace

const char* SettingOriginName(SettingOrigin origin) {
  switch (origin) {
    case SettingOrigin::Set: return "set";
    case SettingOrigin::Default: return "default";
    case SettingOrigin::Ignored: return "default (given, but ignored)";
  }
  // Reached only by a value outside the enumeration. The switch has no default label, so compilers
  // that warn of unhandled enumerators will point here when one is added.
  return "?";
}

// Returns true once the section has been loaded and checked, whatever was found; the findings tell
// the rest. On failure the caller's report is left as it was.
bool CheckProfile(const std::string& path, const std::string& section, ProfileReport& report,
                  std::string& error, const std::vector<NamedTool>& tools) {
  // Opened only to learn from errno why a file cannot be read, which the load result does not
  // tell.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  std::fclose(file);
  auto index = std::make_unique<ProfileIndex>();
  const ProfileLoad load = LoadProfileIndex(*index, path.c_str(), section.c_str());
  if (load != ProfileLoad::Loaded) {
    if (load == ProfileLoad::OutOfMemory) {
      error = path + " is too large to be read";
      return false;
    }
    // Any result other than Loaded and OutOfMemory is reported as a missing section, with the
    // names that do exist to help with a misspelt one.
    error = "no section [" + section + "] in " + path;
    const std::vector<std::string> names = SectionNames(path);
    if (!names.empty()) {
      error += "; its sections:";
      for (const std::string& name : names) error += " [" + name + "]";
    }
    return false;
  }
  auto ctx = std::make_unique<ExportContext>();
  // Has to come before the loader, so that keys the section does not set hold their defaults when
  // the checks read the context.
  SetContextDefaults(*ctx);
  // Holds bare pointers to both strings and the index, which must outlive its use.
  const ProfileSource source{path.c_str(), section.c_str(), index.get()};
  RefusedReal refused;
  LoadProcessKeys(*ctx, source, &refused);

  report = ProfileReport{};
  for (const ProfileEntry& entry : index->entries) CheckEntry(*ctx, *index, entry, report.findings);
  CheckFormats(*ctx, *index, report.findings);
  CheckRefusedReal(*index, refused, report.findings);
  ZLevelChecks(*ctx, report);
  DerivedSettingsChecks(*ctx, tools, report);
  EffectiveSettings(*ctx, *index, report);
  // Key problems in file order, then the checks of the settings as a whole.
  std::stable_sort(report.findings.begin(), report.findings.end(),
                   [](const Finding& a, const Finding& b) {
                     const int la = a.line > 0 ? a.line : 1 << 30;
                     const int lb = b.line > 0 ? b.line : 1 << 30;
                     return la < lb;
                   });
  return true;
}

std::vector<std::string> PreflightWarnings(const std::string& path, const std::string& section,
                                           const std::vector<NamedTool>& tools) {
  ProfileReport report;
  std::string error;
  std::vector<std::string> warnings;
  // A profile that cannot be checked gives no warnings, and the error text is dropped, so an empty
  // result does not prove that the section was read.
  if (!CheckProfile(path, section, report, error, tools)) return warnings;
  for (const Finding& f : report.findings) {
    if (f.kind != FindingKind::ValueRead && f.kind != FindingKind::ToolMapping) continue;
    // Tool mapping findings have neither line nor key and show their text alone; a value finding
    // starts with path, line and key.
    std::string where = f.line > 0 ? path + ":" + std::to_string(f.line) + ": " : "";
    warnings.push_back(where + (f.key.empty() ? "" : f.key + ": ") + f.text);
  }
  return warnings;
}

}  // namespace usipost::cli
