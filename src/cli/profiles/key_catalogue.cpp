// The key catalogue of the keys and check commands, derived once from the module's key tables:
// nothing here lists a key by hand, so the commands cannot disagree with the loader.
#include "cli/profiles/key_catalogue.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <map>

#include "cli/text/edit_distance.h"
#include "cli/text/text_escape.h"

namespace usipost::cli {
namespace {

// A numbered family has at least this many members (M functions 50, tool step words 10);
// smaller runs such as Xyzsz0 and Xyzsz1 are pairs of keys, not families.
constexpr int kSmallestFamily = 10;

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Compares what two rows say apart from their names, to decide whether they can be shown as one
// family. The texts go through string_view so that their contents are compared and not their
// addresses; neither may be null.
bool SameRowShape(const ProfileKey& a, const ProfileKey& b) {
  return a.kind == b.kind && a.capacity == b.capacity && a.count == b.count &&
         std::string_view(a.text) == b.text && std::string_view(a.meaning) == b.meaning &&
         a.condition == b.condition && a.format == b.format &&
         std::equal(std::begin(a.defaults), std::end(a.defaults), std::begin(b.defaults));
}

// The canonical decimal number of `digits` ("0", "7", "49"; not "07"), or -1.
long CanonicalNumber(std::string_view digits) {
  // At most six digits are read, which keeps the sum far from overflowing a long.
  if (digits.empty() || digits.size() > 6) return -1;
  if (digits.size() > 1 && digits[0] == '0') return -1;
  long n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Works in three steps: group row names by stem and number, keep the groups that form a full run
// of like rows, then add one family per block list. Rows are linked to their families at the very
// end.
void BuildFamilies(KeyCatalogue& cat) {
  // Every way a row name splits into a stem and a canonical number.
  std::map<std::string, std::map<long, const ProfileKey*>> byStem;
  for (const ProfileKey* row : cat.rows) {
    const std::string_view name = row->name;
    // Starting at 1 keeps the stem from being empty. "Mset12" is filed twice, as stem "Mset1" with
    // number 2 and as stem "Mset" with number 12; the steps below decide which one counts.
    for (std::size_t at = 1; at < name.size(); ++at) {
      const long n = CanonicalNumber(name.substr(at));
      if (n >= 0) byStem[std::string(name.substr(0, at))][n] = row;
    }
  }
  // Families of like rows numbered 0, 1, ... in a row; a row joins the shortest stem.
  std::vector<std::pair<std::string, std::map<long, const ProfileKey*>>> candidates;
  for (auto& [stem, members] : byStem) {
    if (static_cast<int>(members.size()) < kSmallestFamily) continue;
    // The numbers are distinct and sorted, so starting at 0 and ending at size - 1 proves there is
    // no gap. Numbers 0 to 10 are 11 members ending at 10 and pass; 0 to 9 with 11 are also 11
    // members but end at 11 and fail.
    if (members.begin()->first != 0 ||
        members.rbegin()->first != static_cast<long>(members.size()) - 1) {
      continue;
    }
    const ProfileKey* first = members.begin()->second;
    bool alike = true;
    for (auto& [n, row] : members) alike = alike && SameRowShape(*first, *row);
    if (alike) candidates.emplace_back(stem, members);
  }
  // Short stems must claim their rows first. Mset10 to Mset19 also form a run 0 to 9 under the
  // stem "Mset1"; because "Mset" comes earlier and takes those rows, "Mset1" is dropped by the
  // `taken` test.
  std::sort(candidates.begin(), candidates.end(),
            [](const auto& a, const auto& b) { return a.first.size() < b.first.size(); });
  std::map<const ProfileKey*, bool> taken;
  cat.families.reserve(candidates.size() + 16);
  for (auto& [stem, members] : candidates) {
    if (taken[members.begin()->second]) continue;
    KeyFamily family;
    family.stem = stem;
    family.first = 0;
    family.last = static_cast<int>(members.size()) - 1;
    for (auto& [n, row] : members) {
      family.rows.push_back(row);
      taken[row] = true;
    }
    cat.families.push_back(family);
  }
  // The lines of every block list.
  for (const ProfileKey* row : cat.rows) {
    // A block list is one table row that stands for many keys, so its family gets its range from
    // the row's count and leaves `rows` empty. As a result, block lists never appear in familyOf.
    if (row->kind != KeyKind::BlockLines) continue;
    KeyFamily family;
    family.stem = row->text;
    family.first = 0;
    family.last = row->count - 1;
    family.lines = row;
    cat.families.push_back(family);
  }
  // This must wait until the last family is added: familyOf holds pointers into the vector, and a
  // push_back that outgrows the reserved space would move its elements.
  for (const KeyFamily& family : cat.families) {
    for (const ProfileKey* row : family.rows) cat.familyOf[row] = &family;
  }
}

// Returning the catalogue by value keeps the familyOf pointers good, since the result is built in
// place or moved, and a moved vector keeps its elements where they are. A copy would leave them
// pointing into the old one.
KeyCatalogue BuildCatalogue() {
  KeyCatalogue cat;
  for (const ProfileKey& key : ProcessKeys()) cat.rows.push_back(&key);
  for (const ProfileKey& key : WordKeys()) cat.rows.push_back(&key);
  for (const ProfileKey* row : cat.rows) {
    // emplace leaves an existing entry alone, so if two names are equal apart from letter case,
    // the first one wins; process keys go in before word keys.
    cat.byName.emplace(Lower(row->name), KnownKey{row, -1});
    if (row->kind == KeyKind::BlockLines) {
      for (int line = 0; line < row->count; ++line) {
        cat.byName.emplace(Lower(std::string(row->text) + std::to_string(line)),
                           KnownKey{row, line});
      }
    }
  }
  BuildFamilies(cat);
  return cat;
}

std::string NumberText(double v) { return DoubleText(v); }

std::string NumberList(const ProfileKey& key, const double* values) {
  std::string out;
  for (int i = 0; i < key.count; ++i) {
    if (i > 0) out += ", ";
    out += NumberText(values[i]);
  }
  return out;
}

// "x (TyDri 1: y, TyDri 2: z)" for a default chosen by TyDri.
std::string TyDriAlternatives(KeyDefault rule) {
  // The value for TyDri 0 stands first, and the other two follow in brackets.
  return NumberText(TyDriDefault(rule, 0)) + " (TyDri 1: " + NumberText(TyDriDefault(rule, 1)) +
         ", TyDri 2: " + NumberText(TyDriDefault(rule, 2)) + ")";
}

}  // namespace

// Built on the first call and kept until the program ends, so pointers to its rows, names and
// families can be held by callers.
const KeyCatalogue& Catalogue() {
  static const KeyCatalogue catalogue = BuildCatalogue();
  return catalogue;
}

const KnownKey* FindKnownKey(std::string_view name) {
  const KeyCatalogue& cat = Catalogue();
  auto found = cat.byName.find(Lower(name));
  return found == cat.byName.end() ? nullptr : &found->second;
}

// The number is not checked against the family's range; callers do that if they need to. When
// nothing matches, the result is nullptr and `number` is left as it was.
const KeyFamily* FindFamily(std::string_view name, long* number) {
  const KeyFamily* best = nullptr;
  for (const KeyFamily& family : Catalogue().families) {
    // A name no longer than the stem is skipped, so at least one character is left for the number.
    // Without this the digit test would accept an empty rest and stol would throw.
    if (name.size() <= family.stem.size() ||
        Lower(name.substr(0, family.stem.size())) != Lower(family.stem)) {
      continue;
    }
    const std::string_view digits = name.substr(family.stem.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    // Nine digits always fit a long. Anything longer becomes LONG_MAX instead of making stol
    // throw.
    if (best == nullptr || family.stem.size() < best->stem.size()) {
      best = &family;
      *number = digits.size() > 9 ? LONG_MAX : std::stol(std::string(digits));
    }
  }
  return best;
}

// Meant for names that FindKnownKey did not find. A known stem with a number, such as "Mset50", is
// answered with the range that exists, 0 to 49; other names go through a search by edit distance.
std::string NearestKeyAdvice(std::string_view unknown) {
  const KeyCatalogue& cat = Catalogue();
  long number = 0;
  if (const KeyFamily* family = FindFamily(unknown, &number)) {
    // The stem is right; the number is not one that exists.
    return family->stem + "<n> exists for n = " + std::to_string(family->first) + " to " +
           std::to_string(family->last);
  }
  std::string best;
  int bestDistance = INT_MAX;
  auto consider = [&](const std::string& name, int distance) {
    // The strict comparison lets the first of several equally near names win, so table rows come
    // before the family names tried later.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = name;
    }
  };
  for (const ProfileKey* row : cat.rows) {
    consider(row->name, EditDistance(unknown, row->name, LetterCase::kFolded));
  }
  // A numbered key keeps its number: "Msetf7" is nearest to "Mszf7", not to "Mset"'s others.
  std::size_t digitsAt = unknown.size();
  while (digitsAt > 0 && unknown[digitsAt - 1] >= '0' && unknown[digitsAt - 1] <= '9') --digitsAt;
  // The limit of six digits keeps stol in range; a longer number is compared only with the row
  // names above.
  if (digitsAt < unknown.size() && unknown.size() - digitsAt <= 6) {
    const long n = std::stol(std::string(unknown.substr(digitsAt)));
    const std::string_view stem = unknown.substr(0, digitsAt);
    // The rows tried above hold only a block list's own key, so its line keys are first considered
    // here. Only the stems are compared, since the number is the same on both sides: "Msat7" is
    // one edit from "Mset7", while "Msat60" skips Mset because 60 is past 49.
    for (const KeyFamily& family : cat.families) {
      if (n < family.first || n > family.last) continue;
      consider(family.stem + std::to_string(n),
               EditDistance(stem, family.stem, LetterCase::kFolded));
    }
  }
  return "nearest known key: " + best;
}

// The lookup is by the row's address, so `key` must be the table's own row and not a copy of it. A
// block list shows both its own key and the pattern of its line keys.
std::string KeyDisplayName(const ProfileKey& key) {
  const KeyCatalogue& cat = Catalogue();
  auto family = cat.familyOf.find(&key);
  if (family != cat.familyOf.end()) return family->second->stem + "<n>";
  if (key.kind == KeyKind::BlockLines) return std::string(key.name) + ", " + key.text + "<n>";
  return key.name;
}

std::string QuotedText(std::string_view text) { return "\"" + EscapeText(text) + "\""; }

std::string KeyDefaultText(const ProfileKey& key) {
  switch (key.kind) {
    case KeyKind::Int:
    case KeyKind::Flag:
    case KeyKind::Real:
      // A default that depends on TyDri is listed with all its alternatives, because no profile is
      // at hand here to tell which one applies.
      if (key.defaultRule != KeyDefault::Fixed) return TyDriAlternatives(key.defaultRule);
      return NumberText(key.defaults[0]);
    case KeyKind::Text:
      // Written as in the profile, escape codes included (NszEnd: \r\n).
      return key.text[0] == '\0' ? "empty" : "\"" + std::string(key.text) + "\"";
    case KeyKind::TextList:
      return key.action == KeyAction::FillEmptyFormats ? "\"%.3f\" each" : "empty";
    case KeyKind::IntList:
    case KeyKind::FlagList:
    case KeyKind::RealList:
      // Only the third item, Z, depends on TyDri. The defaults are copied so that the TyDri 0
      // value can be put in that place without touching the table; the values for TyDri 1 and 2
      // follow the list.
      if (key.defaultRule == KeyDefault::TyDriZ) {
        double values[kMaxKeyItems];
        std::copy(std::begin(key.defaults), std::end(key.defaults), values);
        values[2] = TyDriDefault(key.defaultRule, 0);
        return NumberList(key, values) + " (Z with TyDri 1: " +
               NumberText(TyDriDefault(key.defaultRule, 1)) +
               ", TyDri 2: " + NumberText(TyDriDefault(key.defaultRule, 2)) + ")";
      }
      return NumberList(key, key.defaults);
    case KeyKind::BlockLines: return "no lines";
  }
  return "";
}

// Texts show their capacity and lists their item count, and a text list shows both, as in "3 x 20"
// for three texts of capacity 20. Single numbers and flags have no capacity and give "".
std::string KeyCapacityText(const ProfileKey& key) {
  switch (key.kind) {
    case KeyKind::Text: return std::to_string(key.capacity);
    case KeyKind::TextList:
      return std::to_string(key.count) + " x " + std::to_string(key.capacity);
    case KeyKind::IntList:
    case KeyKind::FlagList:
    case KeyKind::RealList: return std::to_string(key.count) + " items";
    case KeyKind::BlockLines:
      return std::to_string(key.count) + " lines of " + std::to_string(key.capacity);
    default: return "";
  }
}

std::string KeyConditionDisplay(const ProfileKey& key) {
  return key.condition == KeyCondition::Always ? "" : KeyConditionText(key.condition);
}

// KeyDestination gives an untyped address inside the context, and the row's kind alone decides how
// it is read. The kind must therefore match the type of the field, as the compiler cannot check
// these casts: flags are read as int, like whole numbers.
std::string KeyValueText(const ExportContext& ctx, const ProfileKey& key) {
  const void* at = KeyDestination(ctx, key, 0);
  switch (key.kind) {
    case KeyKind::Int:
    case KeyKind::Flag: return std::to_string(*static_cast<const int*>(at));
    case KeyKind::Real: return NumberText(*static_cast<const double*>(at));
    case KeyKind::Text: return QuotedText(static_cast<const char*>(at));
    case KeyKind::TextList: {
      std::string out;
      for (int i = 0; i < key.count; ++i) {
        if (i > 0) out += ", ";
        // The address is asked for again for each item, so the spacing between items is left to
        // KeyDestination.
        out += QuotedText(static_cast<const char*>(KeyDestination(ctx, key, i)));
      }
      return out;
    }
    case KeyKind::IntList:
    case KeyKind::FlagList: {
      std::string out;
      for (int i = 0; i < key.count; ++i) {
        if (i > 0) out += ", ";
        out += std::to_string(*static_cast<const int*>(KeyDestination(ctx, key, i)));
      }
      return out;
    }
    case KeyKind::RealList: {
      std::string out;
      for (int i = 0; i < key.count; ++i) {
        if (i > 0) out += ", ";
        out += NumberText(*static_cast<const double*>(KeyDestination(ctx, key, i)));
      }
      return out;
    }
    case KeyKind::BlockLines: {
      // Only the number of lines held is shown, not their text.
      const BlockList* list = static_cast<const BlockList*>(at);
      return std::to_string(list->count) + (list->count == 1 ? " line" : " lines");
    }
  }
  return "";
}

}  // namespace usipost::cli
