// The two profile key tables, built at compile time: the process keys (with the rows of the 50 M
// functions and the 10 tool step words generated from their key patterns) and the word and block
// keys. Every row is checked against its destination field when the table is compiled.
#include "module/profile/key_tables.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <type_traits>

namespace usipost {

// KeyDestination adds a row's byte offset to the address of a context, and the language guarantees
// offsetof without reserve only for standard-layout types. A virtual function, or non-static
// fields with mixed access, added to ExportContext would end that guarantee, so the build stops
// here first.
static_assert(std::is_standard_layout_v<ExportContext>, "key destinations are byte offsets");

namespace {

// A table row that does not fit its destination stops the build here.
constexpr void Require(bool fits) {
  // A throw reached during constant evaluation is not a constant expression. The key tables are
  // constexpr variables, so a failed check surfaces as a compile error at the row being built, and
  // nothing is left to test when the program runs.
  if (!fits) throw "profile key row does not fit its destination";
}

// A key name, written out or made of a prefix and a number ("Msz0" and 7 give "Msz07").
struct KeyName {
  // The zero fill is what AppendChar relies on: it finds the end of the name by looking for the
  // first null, and the name stays terminated after every append.
  char text[kKeyNameSize] = {};
  // This constructor is not explicit, so a row can pass a plain literal as its name, while a
  // braced pair such as {"Msz0", 7} picks the constructor below.
  constexpr KeyName(const char* name) { Append(name); }
  // The number must be zero or greater, which the loop counters that generate the rows satisfy. It
  // is written without padding, so {"Msz0", 7} gives "Msz07" and {"Msz0", 12} gives "Msz012".
  constexpr KeyName(const char* prefix, int number) {
    Append(prefix);
    char digits[12] = {};
    int n = 0;
    // The digits come out lowest first and are appended in reverse: 42 stores '2' then '4' and is
    // written as "42". The test stands at the end of the loop so that 0 still yields one digit; a
    // leading test would leave the first generated key without its number.
    do {
      digits[n++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number > 0);
    while (n > 0) AppendChar(digits[--n]);
  }
  constexpr void Append(const char* s) {
    for (; *s != '\0'; ++s) AppendChar(*s);
  }
  constexpr void AppendChar(char c) {
    int at = 0;
    while (text[at] != '\0') ++at;
    // The last byte is kept for the terminator, so a name may have at most kKeyNameSize - 1
    // characters. A longer one stops the build instead of being cut, since a cut name could
    // collide with another key.
    Require(at < kKeyNameSize - 1);
    text[at] = c;
  }
};

// Where a key's items go in ExportContext.
struct Dest {
  std::size_t offset;    // item 0
  // Serves the builders' size checks only. Row copies the offset and the stride into the key but
  // not this size.
  std::size_t itemSize;  // bytes of one item
  std::size_t stride;    // bytes from one item to the next
  int items;             // items the destination holds
};

// The null pointer is never followed, because the macros below use this expression solely inside
// sizeof, which does not evaluate its operand.
#define CTX_MEMBER(m) (static_cast<ExportContext*>(nullptr)->m)
// One field of a part of the context; nearly every key lands in its settings.
#define IN(part, m)                                                                          \
  Dest{offsetof(ExportContext, part.m), sizeof(CTX_MEMBER(part.m)), sizeof(CTX_MEMBER(part.m)), 1}
// The member may be a nested one: AT(H.sz0) gives the offset and size of settings.H.sz0. For a
// character array the whole array counts as one item, and that is the size Text compares with its
// capacity.
#define AT(m) IN(settings, m)
// The items of an array setting.
#define ARRAY(m)                                                                             \
  Dest{offsetof(ExportContext, settings.m), sizeof(CTX_MEMBER(settings.m)[0]),               \
       sizeof(CTX_MEMBER(settings.m)[0]),                                                    \
       static_cast<int>(sizeof(CTX_MEMBER(settings.m)) / sizeof(CTX_MEMBER(settings.m)[0]))}
// One WordFormat member across an array of word formats (Xyz[i].szf, ...).
#define WORDS(array, member)                                                                 \
  Dest{offsetof(ExportContext, settings.array[0].member),                                   \
       sizeof(CTX_MEMBER(settings.array)[0].member), sizeof(WordFormat),                     \
       static_cast<int>(sizeof(CTX_MEMBER(settings.array)) / sizeof(WordFormat))}

// Item n of a destination, as a destination of its own.
constexpr Dest Item(Dest d, int n) {
  // This also ties the generated rows to the arrays they fill: if kMFunctionCount or
  // kToolStepWordCount exceeded the number of elements in the context, the first index too many
  // would stop the build.
  Require(n >= 0 && n < d.items);
  // The item count drops to 1, so a row made from the result cannot claim the elements that
  // follow. Item 7 of WORDS(M, sz0) lies 7 * sizeof(WordFormat) bytes after M[0].sz0.
  return Dest{d.offset + static_cast<std::size_t>(n) * d.stride, d.itemSize, d.stride, 1};
}

// Common base of the row builders. It fills in the name, the kind and the place, and the builders
// then add the defaults, condition, action or format that belong to their kind. Anything a builder
// does not set stays as ProfileKey{} leaves it.
constexpr ProfileKey Row(const KeyName& name, KeyKind kind, Dest dest, int count,
                         const char* meaning) {
  // A count above the destination's items would make KeyDestination address whatever follows the
  // array in the context. A count of 0 is refused too, so a list key needs at least one default.
  Require(count >= 1 && count <= dest.items);
  ProfileKey key{};
  // The whole buffer is copied, including its zero tail, so the name arrives terminated whatever
  // its length.
  std::copy(std::begin(name.text), std::end(name.text), key.name);
  key.kind = kind;
  key.count = count;
  key.offset = dest.offset;
  key.stride = dest.stride;
  // Set to an empty string so that text is never null, even for number kinds. Text replaces it
  // with the default text and Lines with the prefix of the line keys; TextList keeps it empty.
  key.text = "";
  key.meaning = meaning;
  return key;
}

constexpr ProfileKey Int(const KeyName& name, Dest dest, int defaultValue, const char* meaning,
                         KeyCondition when = KeyCondition::Always,
                         KeyAction then = KeyAction::None) {
  // Compares the size of the field with that of an int, so pointing an integer key at a double
  // setting or at a whole array of several ints does not compile.
  Require(dest.itemSize == sizeof(int));
  ProfileKey key = Row(name, KeyKind::Int, dest, 1, meaning);
  key.defaults[0] = defaultValue;
  key.condition = when;
  key.action = then;
  return key;
}

constexpr ProfileKey Flag(const KeyName& name, Dest dest, int defaultValue, const char* meaning,
                          KeyCondition when = KeyCondition::Always,
                          KeyAction then = KeyAction::None) {
  // Building on Int gives flags the same int-sized destination and the same handling of default,
  // condition and action. The kind is the one difference, and it has to be set after the call
  // because Int writes its own.
  ProfileKey key = Int(name, dest, defaultValue, meaning, when, then);
  key.kind = KeyKind::Flag;
  return key;
}

constexpr ProfileKey Real(const KeyName& name, Dest dest, double defaultValue,
                          const char* meaning, KeyCondition when = KeyCondition::Always,
                          KeyAction then = KeyAction::None) {
  Require(dest.itemSize == sizeof(double));
  ProfileKey key = Row(name, KeyKind::Real, dest, 1, meaning);
  // Finite is the starting range of a real key. Measure and Limit replace it, which is why they
  // wrap the finished Real or RealList row instead of being passed as arguments.
  key.range = KeyRange::Finite;
  key.defaults[0] = defaultValue;
  key.condition = when;
  key.action = then;
  return key;
}

// A number key whose default is chosen by TyDri.
constexpr ProfileKey ByTyDri(ProfileKey key, KeyDefault rule) {
  // The number already in the row, such as the 0.0 given for AF, is not what TyDriDefault returns
  // for this rule: it takes its value from kTyDriDefaults. The rule depends on TyDri, so TyDri has
  // to stand in the table before the rows that use it.
  key.defaultRule = rule;
  return key;
}

constexpr ProfileKey Text(const KeyName& name, Dest dest, int capacity, const char* defaultText,
                          const char* meaning, KeyFormat format = KeyFormat::None) {
  // The strict comparison keeps one byte for the terminator: a capacity of 19 needs a field of at
  // least 20 bytes. The capacity may be well below the field size; the szf member takes 63
  // characters in the M rows but 19 in the Xyz rows, so it is a limit of the key and not of the
  // field.
  Require(capacity >= 1 && static_cast<std::size_t>(capacity) < dest.itemSize);
  ProfileKey key = Row(name, KeyKind::Text, dest, 1, meaning);
  key.capacity = capacity;
  key.text = defaultText;
  key.format = format;
  return key;
}

constexpr ProfileKey TextList(const KeyName& name, Dest dest, int count, int capacity,
                              const char* meaning, KeyFormat format = KeyFormat::None,
                              KeyAction then = KeyAction::None) {
  // The capacity limits each item on its own, whereas count is the number of items. Items need not
  // be adjacent: for WORDS(Xyz, szf) each text sits in a different WordFormat, and the stride
  // leads from one to the next.
  Require(capacity >= 1 && static_cast<std::size_t>(capacity) < dest.itemSize);
  ProfileKey key = Row(name, KeyKind::TextList, dest, count, meaning);
  key.capacity = capacity;
  key.format = format;
  key.action = then;
  return key;
}

// Shared by the real and integer lists. It does not check the item size, because the two kinds
// need different ones; RealList and IntList do that before they call it.
constexpr ProfileKey NumberList(KeyKind kind, const KeyName& name, Dest dest,
                                std::initializer_list<double> defaults, const char* meaning,
                                KeyCondition when) {
  // The number of defaults is the number of items the key has, so {0, 0, 1} makes a list of three
  // and the six values of DimMachine a list of six. Adding or removing a default changes how many
  // items the key covers.
  const int count = static_cast<int>(defaults.size());
  // Has to come before the copy below, which writes as many values as the row lists into the key's
  // fixed defaults array.
  Require(count <= kMaxKeyItems);
  ProfileKey key = Row(name, kind, dest, count, meaning);
  std::copy(defaults.begin(), defaults.end(), key.defaults);
  key.condition = when;
  return key;
}

constexpr ProfileKey RealList(const KeyName& name, Dest dest,
                              std::initializer_list<double> defaults,
                              const char* meaning, KeyCondition when = KeyCondition::Always,
                              KeyDefault rule = KeyDefault::Fixed) {
  Require(dest.itemSize == sizeof(double));
  ProfileKey key = NumberList(KeyKind::RealList, name, dest, defaults, meaning, when);
  key.range = KeyRange::Finite;
  // XyzIni, XyzUp and XyzTch pass TyDriZ here, so the zero written as their Z default gives way to
  // the z column of kTyDriDefaults. Lists that leave the rule out are Fixed and use the values in
  // their row.
  key.defaultRule = rule;
  return key;
}

// A real key holding a coordinate, a scale, an offset or a cylinder setting.
constexpr ProfileKey Measure(ProfileKey key) {
  // Narrower than the Finite range it replaces: 1e39 is a finite double but lies outside the range
  // of a float, so KeyValueInRange accepts it for a plain Real and refuses it for a Measure.
  key.range = KeyRange::Measure;
  return key;
}

// A real key that bounds something, where an infinity on its open side means no bound.
constexpr ProfileKey Limit(ProfileKey key, KeyRange side) {
  // The side says which infinity is let through: kLower admits minus infinity, kUpper plus
  // infinity, and kTravel decides by the item's place in the list.
  key.range = side;
  return key;
}

// The defaults are doubles because every number kind shares one defaults array. A double holds
// each 32-bit integer exactly, so nothing is lost on the way.
constexpr ProfileKey IntList(const KeyName& name, Dest dest, std::initializer_list<double> defaults,
                             const char* meaning) {
  Require(dest.itemSize == sizeof(int));
  return NumberList(KeyKind::IntList, name, dest, defaults, meaning, KeyCondition::Always);
}

constexpr ProfileKey FlagList(const KeyName& name, Dest dest,
                              std::initializer_list<double> defaults, const char* meaning) {
  ProfileKey key = IntList(name, dest, defaults, meaning);
  // Set after IntList, which writes its own kind. The int-sized item check made there holds for
  // flags as well.
  key.kind = KeyKind::FlagList;
  return key;
}

// A block list: the count key, the prefix of its line keys and the most lines kept.
constexpr ProfileKey Lines(const KeyName& countKey, const char* linePrefix, Dest dest,
                           int maxLines, const char* meaning) {
  // Here maxLines is measured against the line limit of BlockList and not against the
  // destination's item count, since the lines live inside one BlockList object.
  Require(dest.itemSize == sizeof(BlockList) && maxLines <= kMaxBlockLines);
  // Row gets a count of 1 because the destination is a single BlockList; passing maxLines would
  // fail its item check.
  ProfileKey key = Row(countKey, KeyKind::BlockLines, dest, 1, meaning);
  // From here on count means the most lines kept, not the number of destinations. KeyDestination
  // must therefore be asked for item 0 of a block list key, and code that loops over count has to
  // look at the kind first.
  key.count = maxLines;
  key.capacity = kBlockLineSize - 1;
  // For this kind the text field holds a key prefix and not a default value: the row HeadTotNb
  // carries "HeadTotSz", from which the names of its line keys are formed.
  key.text = linePrefix;
  return key;
}

template <std::size_t... N>
constexpr auto JoinRows(const std::array<ProfileKey, N>&... parts) {
  // The length is the sum of the parts' lengths, worked out at compile time, so a row added to any
  // part enlarges the joined table without a count to maintain.
  std::array<ProfileKey, (N + ...)> rows{};
  // The comma fold below runs from left to right, and every copy returns the position where the
  // next part begins. The joined table thus keeps the order of the arguments and the order inside
  // each part, which matters because a key's condition looks at what earlier keys have set.
  auto at = rows.begin();
  ((at = std::copy(parts.begin(), parts.end(), at)), ...);
  return rows;
}

using enum KeyCondition;
using enum KeyAction;
// This and the next alias tell what sort of value a format text prints. A row's default has to
// agree with its tag: "%.0f" and "%.3f" stand under kReal, "%d" under kInteger.
constexpr KeyFormat kReal = KeyFormat::Real;
constexpr KeyFormat kInteger = KeyFormat::Integer;
constexpr KeyRange kLower = KeyRange::LowerLimit;
constexpr KeyRange kUpper = KeyRange::UpperLimit;
// Meant for a list with three minimums followed by three maximums, because KeyValueInRange
// switches sides at item 3.
constexpr KeyRange kTravel = KeyRange::Travel;

// ---- Process keys ----

constexpr auto kProcessHead = std::to_array<ProfileKey>({
    // Messages and file organisation.
    Flag("WithMessage", AT(WithMessage), 0, "messages of level 0 reach the host as well"),
    Int("TyDri", AT(TyDri), 0,
        "chooses the defaults of AF, AVM, VTA and of the start, retract and tool-change Z"),
    Int("TyUs", AT(TyUs), 0,
        "file organisation: 0 a file per toolpath, 1 per layer, 2 one for the job; others: 0",
        Always, ClampTyUs),
    // Rotary axis mode.
    Int("TypeAxe", AT(TypeAxe), 0, "2 turns the rotary (cylinder) axis mode on", Always,
        RotaryMode),
    Int("CylAxe", AT(CylAxe), 0,
        "0: the angle goes on Y, the cylinder axis along X; else the angle on X, the axis on Y",
        RotaryAxis, CylAxeIndices),
    Flag("CylInv", AT(CylInv), 0, "the rotary angle is negated", RotaryAxis),
    Measure(Real("CylP1", AT(CylP1), 0.0, "first position along the cylinder axis", RotaryAxis)),
    Measure(Real("CylD1", AT(CylD1), 0.114592, "cylinder diameter at CylP1", RotaryAxis)),
    Measure(Real("CylZ1", AT(CylZ1), 0.0, "Z at CylP1", RotaryAxis)),
    Measure(Real("CylP2", AT(CylP2), 0.1, "second position along the cylinder axis", RotaryAxis)),
    Measure(Real("CylD2", AT(CylD2), 0.114592, "cylinder diameter at CylP2", RotaryAxis)),
    Measure(Real("CylZ2", AT(CylZ2), 0.0, "Z at CylP2", RotaryAxis)),
    Int("CylDir", AT(CylDir), 0,
        "1: the path is mapped directly in cylinder coordinates instead of wrapped", RotaryAxis,
        CylDirMode),
    Measure(Real("CylDirDmin", AT(CylDirDmin), 0.002, "smallest diameter of the direct mapping",
                 CylDirect)),
    Int("CylDirInter", AT(CylDirInter), 0, "exactly 1: the radius of the direct mapping is negated",
        RotaryAxis, CylDirInterExact),
    Int("CylAxeCart", AT(CylAxeCart), 0, "1 turns the wrapping of flat paths off", RotaryAxis,
        CylAxeCartOff),
    // Axis matrix.
    Int("MatAxeNo", AT(MatAxeNo), -1,
        "0 or 1 turns the axis matrix on in that mode; other values leave it off", Always,
        AxisMatrixMode),
    Measure(RealList("MatAxeA", ARRAY(MatAxeA), {1, 0, 0},
                     "first point of the axis frame; for a rotary axis a point on the axis",
                     AxisMatrix)),
    Measure(RealList("MatAxeB", ARRAY(MatAxeB), {0, 1, 0},
                     "second point of the axis frame; for a rotary axis a second point on it",
                     AxisMatrix)),
    Measure(RealList("MatAxeC", ARRAY(MatAxeC), {0, 0, 1},
                     "third point of the axis frame: the side that becomes +Z", AxisMatrix)),
    // Modulo display of the rotary axis.
    Measure(Real("CylModulo", AT(CylModulo), 0.0,
                 "period of the rotary axis in machine units; 0 or less: no modulo display",
                 CylWrap, ModuloAxis)),
    Flag("CylMinusModuloZeroIsValModulo", AT(CylMinusModuloZeroIsValModulo), -1,
         "zero reached moving negatively prints minus the period", CylModuloOn),
    // Arc tolerances and segmentation.
    ByTyDri(Real("AF", AT(AF), 0.0, "largest distance between an arc and its segments"),
            KeyDefault::TyDriAF),
    ByTyDri(Real("AVM", AT(AVM), 0.0, "shortest segment of an arc"), KeyDefault::TyDriAVM),
    Limit(Real("AVMA", AT(AVMA), 100.0, "longest segment of an arc"), kUpper),
    Int("MASTERVTA", AT(MASTERVTA), 0,
        "non-zero: arcs are always written as segments and VTA is not read", Always, ForceVta),
    ByTyDri(Flag("VTA", AT(VTA), 0, "arcs are always written as segments", VtaNotForced),
            KeyDefault::TyDriVTA),
    Flag("AutomaticVecto", AT(AutomaticVecto), 1,
         "the derived settings may turn VTA on by themselves"),
    // Z levels and depth passes.
    Int("TyZp", AT(TyZp), 0, "how the depth of one pass is chosen"),
    Measure(Real("ZP", AT(ZP), 0.002, "clearance level of rapid moves")),
    Measure(Real("ZD", AT(ZD), 0.0, "level where the depth passes start")),
    Measure(Real("ZF", AT(ZF), -0.1, "final depth")),
    Measure(Real("ZI", AT(ZI), 0.1, "depth of one pass when TyZp is neither 0 nor 1")),
    Measure(
        Real("ZG", AT(ZG), 0.001, "further Z level the templates can print; must not be negative")),
    Flag("CleaningZ", AT(CleaningZ), 0, "a cleaning pass runs after the last depth pass"),
    Int("WithCtrlZlevel", AT(WithCtrlZlevel), 0,
        "bit 1 skips the Z level checks, bit 2 the machine travel check"),
    // Start, retract, tool-change positions and the path offset.
    Measure(
        RealList("XyzIni", ARRAY(XyzIni), {0, 0, 0}, "start position", Always, KeyDefault::TyDriZ)),
    IntList("XyzIniW", ARRAY(XyzIniW), {0, 0, 0},
            "per axis, non-zero takes the start position from XyzUp"),
    Measure(RealList("XyzUp", ARRAY(XyzUp), {0, 0, 0}, "upper (retract) position", Always,
                     KeyDefault::TyDriZ)),
    IntList("XyzUpW", ARRAY(XyzUpW), {0, 0, 0},
            "per axis, non-zero takes the retract position from XyzIni"),
    Measure(RealList("XyzTch", ARRAY(XyzTch), {0, 0, 0}, "tool-change position", Always,
                     KeyDefault::TyDriZ)),
    Measure(RealList("XyzOff", ARRAY(XyzOff), {0, 0, 0}, "offset added to every path point")),
    // Cut pressure word.
    Real("CutPress", AT(CutPress), 10.0, "value printed by the cut-pressure code"),
    Text("CutPressSzf", AT(CutPressSzf), 19, "%.0f", "format of the cut pressure", kReal),
});

// The seven keys of M function n, read in this order before those of n + 1.
constexpr auto MFunctionRows() {
  // The factor 7 is the number of rows in the keys array below and appears again in the copy at
  // the end of the loop; the two must change together with it.
  std::array<ProfileKey, 7 * kMFunctionCount> rows{};
  for (int n = 0; n < kMFunctionCount; ++n) {
    // For n = 12 the names are Mset12, Msz012, Msz112, Mszf12, MszN012, MszN112 and MszNf12. The
    // set form goes to element n of M and the unset form to element n of MN, while the state goes
    // to the separate Mset array.
    const ProfileKey keys[] = {
        Int({"Mset", n}, Item(ARRAY(Mset), n), 0, "state of this M function, stored as read"),
        Text({"Msz0", n}, Item(WORDS(M, sz0), n), 63, "M",
             "prefix of the set form opening a block"),
        Text({"Msz1", n}, Item(WORDS(M, sz1), n), 63, " M",
             "prefix of the set form after another item"),
        Text({"Mszf", n}, Item(WORDS(M, szf), n), 63, "%d", "format of the set form", kInteger),
        Text({"MszN0", n}, Item(WORDS(MN, sz0), n), 63, "M",
             "prefix of the unset form opening a block"),
        Text({"MszN1", n}, Item(WORDS(MN, sz1), n), 63, " M",
             "prefix of the unset form after another item"),
        Text({"MszNf", n}, Item(WORDS(MN, szf), n), 63, "%d", "format of the unset form", kInteger),
    };
    // Function 3 fills rows 21 to 27. With an eighth key and the factor left at 7, each function
    // would overwrite the last row of the one before, and the last function would run past the
    // array, which constant evaluation rejects.
    std::copy(std::begin(keys), std::end(keys), rows.begin() + 7 * n);
  }
  return rows;
}

// Hset goes to the tool part of the context, the other rows here to the settings. With the
// defaults, a dwell value of 1.0 times the multiplier 1000 goes through " H%.0f" as " H1000"
// behind the prefix "G4", which is why the format starts with a blank and the prefix does not end
// with one.
constexpr auto kDwellRows = std::to_array<ProfileKey>({
    Flag("Sset", AT(Sset), 0, "enable flag of the conditional S word"),
    Flag("Tset", AT(Tset), 0, "enable flag of the conditional T word"),
    Flag("Hset", IN(tool, Hset), 0, "dwell switch; replaced at every toolpath start"),
    Real("Hmult", AT(Hmult), 1000.0, "multiplier of the dwell value in the dwell word"),
    Real("Hval", AT(Hval), 1.0, "dwell value when the tool colour gives none"),
    Text("Hsz0", AT(H.sz0), 19, "G4", "prefix of the dwell word opening a block"),
    Text("Hsz1", AT(H.sz1), 19, " G4", "prefix of the dwell word after another item"),
    Text("Hsze", AT(H.sze), 19, "", "suffix of the dwell word"),
    Text("Hszf", AT(H.szf), 19, " H%.0f", "format of the dwell word", kReal),
    Flag("Havp", AT(H.avp), 0, "the dwell always shows a decimal point"),
    Flag("Hav0", AT(H.av0), 0, "the dwell keeps its trailing zeros"),
    Flag("UseFfromColor", AT(UseFfromColor), 0,
         "feeds come from the tool colour when the toolpath has one"),
    Flag("UseTempoFromColor", AT(UseTempoFromColor), 0,
         "the dwell comes from the tool colour when the toolpath has one"),
});

// The eight keys of tool step word d, read in this order before those of d + 1.
constexpr auto ToolStepRows() {
  // As with the M functions, the factor 8 is the number of rows built per step word and has to
  // match the keys array and the copy offset below.
  std::array<ProfileKey, 8 * kToolStepWordCount> rows{};
  for (int d = 0; d < kToolStepWordCount; ++d) {
    // The multipliers sit in plain arrays of doubles, the flags and formats inside arrays of
    // WordFormat. Item handles both, as each destination brings its own stride. For d = 2 the
    // depth format is ToolEchZSzf2 and lands in ToolEchZ[2].szf.
    const ProfileKey keys[] = {
        Real({"ToolEchZMul", d}, Item(ARRAY(ToolEchZMul), d), 1.0,
             "multiplier of the depth of this tool step"),
        Flag({"ToolEchZAvp", d}, Item(WORDS(ToolEchZ, avp), d), 0,
             "the step depth always shows a decimal point"),
        Flag({"ToolEchZAv0", d}, Item(WORDS(ToolEchZ, av0), d), 0,
             "the step depth keeps its trailing zeros"),
        Text({"ToolEchZSzf", d}, Item(WORDS(ToolEchZ, szf), d), 37, "%.0f",
             "format of the step depth", kReal),
        Real({"ToolEchRMul", d}, Item(ARRAY(ToolEchRMul), d), 1.0,
             "multiplier of the radius of this tool step"),
        Flag({"ToolEchRAvp", d}, Item(WORDS(ToolEchR, avp), d), 0,
             "the step radius always shows a decimal point"),
        Flag({"ToolEchRAv0", d}, Item(WORDS(ToolEchR, av0), d), 0,
             "the step radius keeps its trailing zeros"),
        Text({"ToolEchRSzf", d}, Item(WORDS(ToolEchR, szf), d), 37, "%.0f",
             "format of the step radius", kReal),
    };
    // Step word 2 takes rows 16 to 23, so all keys of one word stay together in the table.
    std::copy(std::begin(keys), std::end(keys), rows.begin() + 8 * d);
  }
  return rows;
}

// TotNbBlocEnd, LayNbBlocEnd and PcrNbBlocEnd share the one field endBlockCount. Their conditions
// ask for TyUs 2, 1 and 0, so at most one of them is read; if two could hold at once, the later
// row would overwrite the earlier. FreeNo and FreeN1o go to the context's counters and not to its
// settings.
constexpr auto kProcessTail = std::to_array<ProfileKey>({
    // Extents words, one per axis.
    TextList("Boxszf", WORDS(Box, szf), 3, 19,
             "formats of the extents words; an empty item gives %.3f", kReal, FillEmptyFormats),
    FlagList("Boxavp", WORDS(Box, avp), {1, 1, 1}, "the extents always show a decimal point"),
    FlagList("Boxav0", WORDS(Box, av0), {1, 1, 1}, "the extents keep their trailing zeros"),
    RealList("BoxSign", ARRAY(BoxSign), {1, 1, 1},
             "factor applied to each extents value before printing"),
    // Curve angle word and cylinder value word.
    Text("AngCszf", AT(AngC.szf), 19, "%.3f", "format of the curve angle word", kReal),
    Text("AngCsz0", AT(AngC.sz0), 14, "", "prefix of the curve angle word opening a block"),
    Text("AngCsz1", AT(AngC.sz1), 14, "", "prefix of the curve angle word after another item"),
    Text("AngCsze", AT(AngC.sze), 14, "", "suffix of the curve angle word"),
    Flag("AngCavp", AT(AngC.avp), 1, "the curve angle always shows a decimal point"),
    Flag("AngCav0", AT(AngC.av0), 1, "the curve angle keeps its trailing zeros"),
    Real("CylVarMul", AT(CylVarMul), 1000.0,
         "multiplier of the cylinder values the templates print"),
    Text("CylVarSzf", AT(CylVar.szf), 19, "%.3f", "format of the cylinder values", kReal),
    Flag("CylVarAvp", AT(CylVar.avp), 1, "the cylinder values always show a decimal point"),
    Flag("CylVarAv0", AT(CylVar.av0), 1, "the cylinder values keep their trailing zeros"),
    // Free counters and end-of-file numbering of the templates.
    Text("Nfreeszf", AT(Nfreeszf), 19, "%d", "format that prints the first free counter", kInteger),
    Text("NfreeIncrszf", AT(NfreeIncrszf), 19, "%d",
         "format that prints the first free counter, then increments it", kInteger),
    Text("N1freeszf", AT(N1freeszf), 19, "%d", "format that prints the second free counter",
         kInteger),
    Text("N1freeIncrszf", AT(N1freeIncrszf), 19, "%d",
         "format that prints the second free counter, then increments it", kInteger),
    Int("FreeNo", IN(counters, FreeNo), 1, "start value of the first free counter"),
    Int("FreeN1o", IN(counters, FreeN1o), 1, "start value of the second free counter"),
    Text("Neszf", AT(Neszf), 19, "%d",
         "format of the expected end number: block number plus the end-of-file blocks", kInteger),
    Int("TotNbBlocEnd", AT(endBlockCount), 0, "blocks the end of the single job file adds",
        FilePerJob),
    Int("LayNbBlocEnd", AT(endBlockCount), 0, "blocks the end of a layer file adds", FilePerLayer),
    Int("PcrNbBlocEnd", AT(endBlockCount), 0, "blocks the end of a toolpath file adds",
        FilePerToolpath),
    Text("Toccurszf", AT(Toccurszf), 59, "%d", "format of the tool occurrence number", kInteger),
});

// The order of the parts is part of the table's meaning. The head comes first because it holds the
// keys that conditions and default rules depend on: TyUs, for instance, has to be settled before
// the three end-of-file block counts in the tail are reached.
constexpr auto kProcessKeys =
    JoinRows(kProcessHead, MFunctionRows(), kDwellRows, ToolStepRows(), kProcessTail);

// ---- Word and block keys ----

constexpr auto kWordKeys = std::to_array<ProfileKey>({
    // Program number (P word).
    Int("Pmin", AT(Pmin), 1, "program number of the first output file"),
    Int("Pincr", AT(Pincr), 1, "added to the program number whenever an output file is closed"),
    Text("Psz0", AT(P.sz0), 14, "", "prefix of the program-number word opening a block"),
    Text("Psz1", AT(P.sz1), 14, "", "prefix of the program-number word after another item"),
    Text("Pszf", AT(P.szf), 19, "", "format of the program-number word", kInteger),
    Text("PendSz0", AT(Pend.sz0), 14, "", "prefix of the program-end word opening a block"),
    Text("PendSz1", AT(Pend.sz1), 14, "", "prefix of the program-end word after another item"),
    Text("PendSzf", AT(Pend.szf), 19, "", "format of the program-end word", kInteger),
    // Block numbering and block end.
    Int("Nmin", AT(Nmin), 1,
        "first block number; it returns to it whenever an output file is closed"),
    Int("Nincr", AT(Nincr), 1, "step of the block number"),
    Int("Nrep", AT(Nrep), 0, "blocks per block number (0 and 1 advance after every block)"),
    Flag("NwithBl", AT(NwithBl), 0, "every block starts with its number printed with Nszf"),
    Text("Nszf", AT(Nszf), 19, "", "format of the block number", kInteger),
    Text("NszEnd", AT(NszEnd), 14, "\\r\\n", "text that ends every block"),
    // Tool life control.
    Flag("Lusictrl", AT(Lusictrl), 0,
         "each toolpath uses the first copy of its tool with life left"),
    // Spindle speed (S).
    Real("Sini", AT(Sini), 5000.0, "spindle speed in force at the start"),
    Real("Smin", AT(Smin), 5000.0, "lowest spindle speed"),
    Real("Smax", AT(Smax), 18000.0, "highest spindle speed"),
    Real("StoMac", AT(StoMac), 1.0,
         "factor from speed to machine value; recomputed when SmMin is non-zero"),
    Real("SmMin", AT(SmMin), 0.0, "machine value written for Smin", Always, SpindleFactor),
    Text("Ssz0", AT(S.sz0), 14, "", "prefix of the S word opening a block"),
    Text("Ssz1", AT(S.sz1), 14, "", "prefix of the S word after another item"),
    Text("Ssze", AT(S.sze), 14, "", "suffix of the S word"),
    Text("Sszf", AT(S.szf), 19, "", "format of the S word", kReal),
    Flag("Savp", AT(S.avp), 0, "the S word always shows a decimal point"),
    Flag("Sav0", AT(S.av0), 0, "the S word keeps its trailing zeros"),
    Text("SstopSz0", AT(SstopSz0), 14, "", "spindle-stop word opening a block"),
    Text("SstopSz1", AT(SstopSz1), 14, "", "spindle-stop word after another item"),
    Flag("ScalcAuto", AT(ScalcAuto), 0,
         "spindle speed computed from the tool record at each toolpath start"),
    // Tool number (T) and corrector (D).
    Int("Tmin", AT(Tmin), 0, "lowest accepted tool number and tool number at the start"),
    Int("Tmax", AT(Tmax), 255, "highest accepted tool number"),
    Text("Tsz0", AT(T.sz0), 14, "", "prefix of the T word opening a block"),
    Text("Tsz1", AT(T.sz1), 14, "", "prefix of the T word after another item"),
    Text("Tszf", AT(T.szf), 19, "%d", "format of the T word", kInteger),
    Int("Dmin", AT(Dmin), 0, "lowest accepted corrector number and corrector at the start"),
    Int("Dmax", AT(Dmax), 255, "highest accepted corrector number"),
    Text("Dsz0", AT(D.sz0), 14, "", "prefix of the D word opening a block"),
    Text("Dsz1", AT(D.sz1), 14, "", "prefix of the D word after another item"),
    Text("Dszf", AT(D.szf), 19, "", "format of the D word", kInteger),
    // Feed (F).
    Real("Fini", AT(Fini), 0.6, "feed in force at the start"),
    Limit(Real("Fmin", AT(Fmin), 0.001, "lowest first and second feed of a toolpath"), kLower),
    Limit(Real("Fmax", AT(Fmax), 24.0, "highest first and second feed of a toolpath"), kUpper),
    Limit(Real("Frmin", AT(Frmin), 12.0, "lowest fourth feed of a toolpath"), kLower),
    Real("Frmax", AT(Frmax), 24.0, "highest fourth feed of a toolpath"),
    Limit(Real("Fzmin", AT(Fzmin), -1.0, "lowest plunge feed; exactly -1 takes Fmin"), kLower),
    Limit(Real("Fzmax", AT(Fzmax), -1.0, "highest plunge feed; exactly -1 takes Fmax"), kUpper),
    Limit(Real("Fzrmin", AT(Fzrmin), -1.0, "lowest fifth feed; exactly -1 takes Frmin"), kLower),
    Limit(Real("Fzrmax", AT(Fzrmax), -1.0, "highest fifth feed; exactly -1 takes Frmax"), kUpper),
    Real("FtoMac", AT(FtoMac), 16.66667,
         "factor from feed to machine value (first, second, fourth feed, Fini)"),
    Real("FZtoMac", AT(FZtoMac), -1.0,
         "factor from feed to machine value for the third and fifth feeds; 0 or less takes FtoMac"),
    Text("Fsz0", AT(F.sz0), 14, "", "prefix of the F word opening a block"),
    Text("Fsz1", AT(F.sz1), 14, "", "prefix of the F word after another item"),
    Text("Fsze", AT(F.sze), 14, "", "suffix of the F word"),
    Text("Fszf", AT(F.szf), 19, "%.0f", "format of the F word", kReal),
    Flag("Favp", AT(F.avp), 0, "the F word always shows a decimal point"),
    Flag("Fav0", AT(F.av0), 0, "the F word keeps its trailing zeros"),
    Flag("FcalcAuto", AT(FcalcAuto), 0,
         "cutting feed computed from the tool record at each toolpath start"),
    // G codes.
    Int("Gini", AT(Gini), 1, "entry (0 to 3) of the G texts in force at the start"),
    TextList("Gsz0", ARRAY(Gsz0), 4, 19, "the four G texts opening a block"),
    TextList("Gsz1", ARRAY(Gsz1), 4, 19, "the four G texts after another item"),
    // Coordinates X, Y, Z.
    Measure(RealList("XyzVTM", ARRAY(XyzVTM), {1000, 1000, 1000},
                     "factor from host value to machine value per axis")),
    Measure(RealList("XyzMTI", ARRAY(XyzMTI), {1000, 1000, 1000},
                     "factor from machine value to increments per axis")),
    Limit(RealList("DimMachine", ARRAY(DimMachine), {-10, -10, -10, 10, 10, 10},
                   "machine travel: X, Y, Z minimum then maximum"),
          kTravel),
    TextList("Xyzsz0", WORDS(Xyz, sz0), 3, 14, "prefixes of the X, Y, Z words opening a block"),
    TextList("Xyzsz1", WORDS(Xyz, sz1), 3, 14, "prefixes of the X, Y, Z words after another item"),
    TextList("Xyzsze", WORDS(Xyz, sze), 3, 14, "suffixes of the X, Y, Z words"),
    TextList("Xyzszf", WORDS(Xyz, szf), 3, 19,
             "formats of the X, Y, Z words; an empty item gives %.3f", kReal, FillEmptyFormats),
    FlagList("Xyzavp", WORDS(Xyz, avp), {0, 0, 0},
             "per axis, the coordinate always shows a decimal point"),
    FlagList("Xyzav0", WORDS(Xyz, av0), {0, 0, 0},
             "per axis, the coordinate keeps its trailing zeros"),
    // Arc centres I, J, K.
    Measure(RealList("IjkVTM", ARRAY(IjkVTM), {1000, 1000, 1000},
                     "factor from host value to machine value for arc centres")),
    Measure(RealList("IjkMTI", ARRAY(IjkMTI), {1000, 1000, 1000},
                     "factor from machine value to increments for arc centres")),
    TextList("Ijksz0", WORDS(Ijk, sz0), 3, 14, "prefixes of the I, J, K words opening a block"),
    TextList("Ijksz1", WORDS(Ijk, sz1), 3, 14, "prefixes of the I, J, K words after another item"),
    TextList("Ijksze", WORDS(Ijk, sze), 3, 14, "suffixes of the I, J, K words"),
    TextList("Ijkszf", WORDS(Ijk, szf), 3, 19,
             "formats of the I, J, K words; an empty item gives %.3f", kReal, FillEmptyFormats),
    FlagList("Ijkavp", WORDS(Ijk, avp), {0, 0, 0},
             "per axis, the centre always shows a decimal point"),
    FlagList("Ijkav0", WORDS(Ijk, av0), {0, 0, 0}, "per axis, the centre keeps its trailing zeros"),
    // Arc radius and arc angle.
    Limit(Real("RayMin", AT(RayMin), 0.0001,
               "arcs are written as arcs only when their radius lies above this"),
          kLower),
    Limit(Real("RayMax", AT(RayMax), 10.0,
               "arcs are written as arcs only when their radius lies below this"),
          kUpper),
    Real("RcurvMin", AT(RcurvMin), 0.0005, "shortest arc length written as an arc"),
    Text("Raysz0", AT(Ray.sz0), 14, "", "prefix of the radius word opening a block"),
    Text("Raysz1", AT(Ray.sz1), 14, "", "prefix of the radius word after another item"),
    Text("Raysze", AT(Ray.sze), 14, "", "suffix of the radius word"),
    Text("Rayszf", AT(Ray.szf), 19, "%.3f", "format of the radius word", kReal),
    Flag("Rayavp", AT(Ray.avp), 0, "the radius always shows a decimal point"),
    Flag("Rayav0", AT(Ray.av0), 0, "the radius keeps its trailing zeros"),
    Real("AsomMin", AT(AsomMin), 0.007, "smallest absolute sweep in radians written as an arc"),
    Measure(
        Real("AngToMac", AT(AngToMac), 57.29577951, "factor from radians to machine angle units")),
    Measure(Real("AngMacToIncr", AT(AngMacToIncr), 1.0,
                 "factor from machine angle units to increments")),
    Text("Angsz0", AT(Ang.sz0), 14, "", "prefix of the angle word opening a block"),
    Text("Angsz1", AT(Ang.sz1), 14, "", "prefix of the angle word after another item"),
    Text("Angsze", AT(Ang.sze), 14, "", "suffix of the angle word"),
    Text("Angszf", AT(Ang.szf), 19, "%.3f", "format of the angle word", kReal),
    Flag("Angavp", AT(Ang.avp), 0, "the angle always shows a decimal point"),
    Flag("Angav0", AT(Ang.av0), 0, "the angle keeps its trailing zeros"),
    Flag("AEA", AT(AEA), 0, "the arc end point is moved onto the quantized sweep"),
    // Block lists framing files, layers and toolpaths.
    Lines("HeadTotNb", "HeadTotSz", AT(HeadTot), 20,
          "start of the single output file (one file per job)"),
    Lines("HeadTotLayNb", "HeadTotLaySz", AT(HeadTotLay), 20,
          "start of each layer (one file per job)"),
    Lines("HeadTotPcrNb", "HeadTotPcrSz", AT(HeadTotPcr), 20,
          "start of each toolpath (one file per job)"),
    Lines("EndTotPcrNb", "EndTotPcrSz", AT(EndTotPcr), 20,
          "end of each toolpath (one file per job)"),
    Lines("EndTotLayNb", "EndTotLaySz", AT(EndTotLay), 20, "end of each layer (one file per job)"),
    Lines("EndTotNb", "EndTotSz", AT(EndTot), 20,
          "end of the single output file (one file per job)"),
    Lines("HeadLayNb", "HeadLaySz", AT(HeadLay), 20,
          "start of each layer file (one file per layer)"),
    Lines("HeadLayPcrNb", "HeadLayPcrSz", AT(HeadLayPcr), 20,
          "start of each toolpath (one file per layer)"),
    Lines("EndLayPcrNb", "EndLayPcrSz", AT(EndLayPcr), 20,
          "end of each toolpath (one file per layer)"),
    Lines("EndLayNb", "EndLaySz", AT(EndLay), 20, "end of each layer file (one file per layer)"),
    Lines("HeadPcrNb", "HeadPcrSz", AT(HeadPcr), 30,
          "start of each toolpath file (one file per toolpath)"),
    Lines("EndPcrNb", "EndPcrSz", AT(EndPcr), 30,
          "end of each toolpath file (one file per toolpath)"),
    // Record output switches.
    Flag("VarAv09", AT(VarAv09), 0, "machine records are written in their text form", Always,
         VarSlot9Flag),
    Flag("VarAv08", AT(VarAv08), 0,
         "tool table records are written when a toolpath header asks for them", Always,
         VarSlot8Flag),
});

#undef WORDS
#undef ARRAY
#undef AT
#undef CTX_MEMBER

// Defaults that depend on TyDri; a value not listed takes the last row.
struct TyDriDefaults {
  // The -1 gets no special test in the lookup. The row serves as the fallback because of its place
  // at the end of the table.
  int tyDri;   // TyDri value (-1: any other)
  double AF;   // arc tolerance
  double AVM;  // shortest arc segment
  int VTA;     // arcs as segments
  double z;    // Z of XyzIni, XyzUp, XyzTch
};
// The row for other values must remain last, since TyDriDefault starts from the final row. New
// TyDri values go above it.
constexpr TyDriDefaults kTyDriDefaults[] = {
    {1, 2e-05, 0.0001, 1, 0.01},
    {2, 2.5e-05, 5e-05, 1, 0.01},
    {-1, 1e-05, 5e-05, 0, 0.02},
};

}  // namespace

// The span looks into a constexpr table with static storage, so the span, and pointers to its
// rows, stay valid for the whole run. The same holds for the word keys below.
std::span<const ProfileKey> ProcessKeys() { return kProcessKeys; }
std::span<const ProfileKey> WordKeys() { return kWordKeys; }

// Looks a name up in both tables, ignoring case, and returns the row itself or nullptr when no
// name matches. The name must be a terminated string and not null. Generated names are ordinary
// rows, so "msz07" finds Msz07; the line keys of a block list have no rows, and only their count
// key can be found.
const ProfileKey* FindProfileKey(const char* name) {
  auto same = [name](const char* keyName) {
    for (int i = 0;; ++i) {
      // The cast to unsigned char is required: tolower is undefined for negative values other than
      // EOF, and a plain char above 127 can be negative.
      const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(keyName[i])));
      const char b = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
      // Testing for a difference before testing for the end keeps the loop inside both strings.
      // When one name is shorter, its null differs from the other's character and the comparison
      // ends there: "CylD" against "CylD1" stops at index 4. A null that passes this test is the
      // end of both, hence a full match.
      if (a != b) return false;
      if (a == '\0') return true;
    }
  };
  // The process keys are searched first, so a name present in both tables would give the process
  // row.
  for (std::span<const ProfileKey> table : {ProcessKeys(), WordKeys()}) {
    for (const ProfileKey& key : table) {
      if (same(key.name)) return &key;
    }
  }
  return nullptr;
}

// Returns the untyped address of one item; the caller picks the type from the key's kind. The item
// runs from 0 to the number of destination items minus 1. Item 2 of Xyzszf is the offset of
// Xyz[0].szf plus 2 * sizeof(WordFormat), which is Xyz[2].szf.
void* KeyDestination(ExportContext& ctx, const ProfileKey& key, int item) {
  // The context is viewed as characters because offset and stride count bytes; arithmetic on an
  // ExportContext pointer would move by whole contexts.
  return reinterpret_cast<char*>(&ctx) + key.offset + static_cast<std::size_t>(item) * key.stride;
}

// Same address calculation for callers that only read the context. The two overloads must stay in
// step, or a value would be read from another place than it was written to.
const void* KeyDestination(const ExportContext& ctx, const ProfileKey& key, int item) {
  return reinterpret_cast<const char*>(&ctx) + key.offset +
         static_cast<std::size_t>(item) * key.stride;
}

double TyDriDefault(KeyDefault rule, int tyDri) {
  // Starting on the last row makes it the answer when the loop finds no match. A TyDri of 2 yields
  // AF 2.5e-05, AVM 5e-05, VTA 1 and Z 0.01, whereas 7 matches nothing and yields 1e-05, 5e-05, 0
  // and 0.02.
  const TyDriDefaults* row = std::end(kTyDriDefaults) - 1;
  for (const TyDriDefaults& listed : kTyDriDefaults) {
    if (listed.tyDri == tyDri) {
      row = &listed;
      break;
    }
  }
  switch (rule) {
    case KeyDefault::TyDriAF: return row->AF;
    case KeyDefault::TyDriAVM: return row->AVM;
    // The int is widened to a double so that one return type serves all rules; it comes back as
    // exactly 1.0 or 0.0.
    case KeyDefault::TyDriVTA: return row->VTA;
    case KeyDefault::TyDriZ: return row->z;
    // A Fixed key has its default in its own row, so the 0.0 returned for it is a filler and not
    // that key's default. Callers should look at the rule before they use the result.
    case KeyDefault::Fixed: break;
  }
  return 0.0;
}

const char* KeyKindName(KeyKind kind) {
  // The switch has no default label, so a compiler that warns about unhandled enumerators points
  // here when a kind is added. The same applies to the other switches over enums in this section.
  switch (kind) {
    case KeyKind::Int: return "integer";
    case KeyKind::Flag: return "flag";
    case KeyKind::Real: return "real";
    case KeyKind::Text: return "string";
    case KeyKind::TextList: return "quoted list";
    case KeyKind::IntList: return "integer list";
    case KeyKind::FlagList: return "integer list as flags";
    case KeyKind::RealList: return "real list";
    case KeyKind::BlockLines: return "block list";
  }
  // Reached only by a value that is none of the enumerators, which keeps the result a printable
  // string and never null.
  return "?";
}

// Tells whether a number is acceptable for a key's range. The item matters for Travel alone, where
// it separates minimums from maximums.
bool KeyValueInRange(KeyRange range, int item, double value) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // Must come before the switch. A NaN compares unequal to everything, so the limit tests below
  // would accept it; placed here, it is refused even for KeyRange::None.
  if (std::isnan(value)) return false;
  switch (range) {
    case KeyRange::None: return true;
    case KeyRange::Finite: return std::isfinite(value);
    // Infinity needs no test of its own, as it is larger than the greatest float and fails the
    // comparison. Accepted values therefore also lie within the range of a float.
    case KeyRange::Measure: return std::fabs(value) <= std::numeric_limits<float>::max();
    // Only plus infinity is refused, because as a lower limit it would exclude every finite value.
    // Minus infinity passes and stands for no limit; the upper limit below is the mirror image.
    case KeyRange::LowerLimit: return value != kInfinity;
    case KeyRange::UpperLimit: return value != -kInfinity;
    // Items 0 to 2 are the minimums of X, Y and Z, items 3 to 5 the maximums. Minus infinity is
    // thus accepted at item 1, where it leaves Y open downwards, and refused at item 4, where it
    // would leave no travel at all.
    case KeyRange::Travel: return item < 3 ? value != kInfinity : value != -kInfinity;
  }
  // A value outside the enumerators accepts nothing, so an unknown range refuses the number.
  return false;
}

// Puts into words what KeyValueInRange accepts; when a rule changes there, its text here has to
// follow. KeyRange::None has no text because it refuses nothing but NaN.
const char* KeyRangeText(KeyRange range) {
  switch (range) {
    case KeyRange::None: return "";
    case KeyRange::Finite: return "finite";
    // The figure is the largest float rounded to eight digits, the same bound that KeyValueInRange
    // takes from numeric_limits.
    case KeyRange::Measure: return "finite, at most 3.4028235e38 either way";
    case KeyRange::LowerLimit: return "finite, or -inf for no lower limit";
    case KeyRange::UpperLimit: return "finite, or inf for no upper limit";
    case KeyRange::Travel: return "finite; -inf for no lower, inf for no upper limit";
  }
  return "";
}

}  // namespace usipost
