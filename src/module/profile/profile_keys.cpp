// Loading the machine profile into the context: walks the key tables in reading order, reads each
// enabled key with its reader, notes a real its class refuses, applies what is derived right after
// it, and finally refuses such a real and checks every printf format the profile supplied before
// anything is printed with it.
#include "module/profile/profile_keys.h"

#include <cstdio>
#include <cstring>

#include "module/blocks/format_check.h"
#include "module/output/host_message_senders.h"
#include "module/profile/ini_file.h"
#include "module/profile/key_tables.h"

namespace usipost {
namespace {

constexpr char kListFormatDefault[] = "%.3f";  // an empty coordinate, centre or extents format

// Item `item`'s default as the table gives it, or as TyDri chooses it.
double NumberDefault(const ExportContext& ctx, const ProfileKey& key, int item) {
  switch (key.defaultRule) {
    case KeyDefault::Fixed: return key.defaults[item];
    case KeyDefault::TyDriZ:
      return item == 2 ? TyDriDefault(key.defaultRule, ctx.settings.TyDri) : key.defaults[item];
    default: return TyDriDefault(key.defaultRule, ctx.settings.TyDri);
  }
}

int* IntAt(ExportContext& ctx, const ProfileKey& key, int item) {
  return static_cast<int*>(KeyDestination(ctx, key, item));
}
double* RealAt(ExportContext& ctx, const ProfileKey& key, int item) {
  return static_cast<double*>(KeyDestination(ctx, key, item));
}
char* TextAt(ExportContext& ctx, const ProfileKey& key, int item) {
  return static_cast<char*>(KeyDestination(ctx, key, item));
}

void ReadKey(ExportContext& ctx, const ProfileSource& source, const ProfileKey& key) {
  switch (key.kind) {
    case KeyKind::Int:
    case KeyKind::Flag: {
      int value = 0;
      ReadProfileInt(source, key.name, static_cast<int>(NumberDefault(ctx, key, 0)), &value);
      *IntAt(ctx, key, 0) = key.kind == KeyKind::Flag ? value != 0 : value;
      break;
    }
    case KeyKind::Real:
      ReadProfileReal(source, key.name, NumberDefault(ctx, key, 0), RealAt(ctx, key, 0));
      break;
    case KeyKind::Text:
      ReadProfileString(source, key.name, key.text, TextAt(ctx, key, 0), key.capacity + 1);
      break;
    case KeyKind::TextList: {
      char* items[kMaxKeyItems];
      for (int i = 0; i < key.count; ++i) items[i] = TextAt(ctx, key, i);
      ReadProfileQuotedList(source, key.name, items, key.count, key.capacity + 1);
      break;
    }
    case KeyKind::IntList:
    case KeyKind::FlagList: {
      int defaults[kMaxKeyItems];
      int values[kMaxKeyItems];
      for (int i = 0; i < key.count; ++i) {
        defaults[i] = static_cast<int>(NumberDefault(ctx, key, i));
      }
      ReadProfileIntList(source, key.name, defaults, values, key.count);
      for (int i = 0; i < key.count; ++i) {
        *IntAt(ctx, key, i) = key.kind == KeyKind::FlagList ? values[i] != 0 : values[i];
      }
      break;
    }
    case KeyKind::RealList: {
      double defaults[kMaxKeyItems];
      double values[kMaxKeyItems];
      for (int i = 0; i < key.count; ++i) defaults[i] = NumberDefault(ctx, key, i);
      ReadProfileRealList(source, key.name, defaults, values, key.count);
      for (int i = 0; i < key.count; ++i) *RealAt(ctx, key, i) = values[i];
      break;
    }
    case KeyKind::BlockLines: {
      BlockList* list = static_cast<BlockList*>(KeyDestination(ctx, key, 0));
      char* lines[kMaxBlockLines];
      for (int i = 0; i < key.count; ++i) lines[i] = list->lines[i];
      ReadProfileNumberedList(source, key.name, &list->count, key.count, key.text, lines,
                              kBlockLineSize);
      break;
    }
  }
}

// What follows from a key at its place in the reading order; `read` tells whether the key's
// condition let it be read.
void ApplyKeyAction(ExportContext& ctx, const ProfileKey& key, bool read) {
  switch (key.action) {
    case KeyAction::None: break;
    case KeyAction::ClampTyUs:
      if (ctx.settings.TyUs < 0 || ctx.settings.TyUs > 2) ctx.settings.TyUs = 0;
      break;
    case KeyAction::RotaryMode:
      ctx.derived.cylWrapOn = ctx.settings.TypeAxe == 2;
      ctx.derived.cylDirOn = 0;
      break;
    case KeyAction::CylAxeIndices:
      if (!read) break;
      ctx.derived.cylAngleIndex = ctx.settings.CylAxe == 0 ? 1 : 0;
      ctx.derived.cylAxisIndex = ctx.settings.CylAxe == 0 ? 0 : 1;
      break;
    case KeyAction::CylDirMode:
      if (read) ctx.derived.cylDirOn = ctx.settings.CylDir == 1;
      break;
    case KeyAction::CylDirInterExact:
      if (read) ctx.settings.CylDirInter = ctx.settings.CylDirInter == 1;
      break;
    case KeyAction::CylAxeCartOff:
      if (read && ctx.settings.CylAxeCart == 1) ctx.derived.cylWrapOn = 0;
      break;
    case KeyAction::AxisMatrixMode:
      ctx.derived.matAxeOn = ctx.settings.MatAxeNo == 0 || ctx.settings.MatAxeNo == 1;
      if (ctx.derived.matAxeOn) ctx.derived.matAxeMode = ctx.settings.MatAxeNo;
      break;
    case KeyAction::ModuloAxis:
      // The flag is read next only with a positive period; otherwise it stays off.
      ctx.settings.CylMinusModuloZeroIsValModulo = 0;
      if (read && ctx.settings.CylModulo > 0.0) {
        ctx.derived.moduloAxis = ctx.derived.cylAngleIndex;
      } else {
        ctx.settings.CylModulo = 0.0;
        ctx.derived.moduloAxis = -1;
      }
      break;
    case KeyAction::ForceVta:
      if (ctx.settings.MASTERVTA != 0) ctx.settings.VTA = 1;
      break;
    case KeyAction::SpindleFactor:
      // With SmMin set, the machine value runs from SmMin at Smin to StoMac x Smax at Smax.
      // Smax equal to Smin leaves no range to spread it over: StoMac then stays as read.
      if (ctx.settings.SmMin != 0.0 && ctx.settings.Smax != ctx.settings.Smin) {
        ctx.settings.StoMac = (ctx.settings.StoMac * ctx.settings.Smax - ctx.settings.SmMin) /
                              (ctx.settings.Smax - ctx.settings.Smin);
      }
      break;
    case KeyAction::FillEmptyFormats:
      for (int i = 0; i < key.count; ++i) {
        char* item = TextAt(ctx, key, i);
        if (item[0] == '\0') std::memcpy(item, kListFormatDefault, sizeof kListFormatDefault);
      }
      break;
    case KeyAction::VarSlot8Flag: ctx.derived.varSlots[8].av0 = ctx.settings.VarAv08; break;
    case KeyAction::VarSlot9Flag: ctx.derived.varSlots[9].av0 = ctx.settings.VarAv09; break;
  }
}

// Notes the first item of a real key that its class refuses, before what follows the key can
// change the value (a period that is not a number would become 0).
void NoteRefusedReal(ExportContext& ctx, const ProfileKey& key, RefusedReal* refused) {
  if (key.range == KeyRange::None || refused == nullptr || refused->key != nullptr) return;
  const int items = key.kind == KeyKind::RealList ? key.count : 1;
  for (int i = 0; i < items; ++i) {
    const double value = *RealAt(ctx, key, i);
    if (!KeyValueInRange(key.range, i, value)) {
      *refused = RefusedReal{&key, i, value};
      return;
    }
  }
}

void LoadKeys(ExportContext& ctx, const ProfileSource& source, std::span<const ProfileKey> keys,
              RefusedReal* refused) {
  for (const ProfileKey& key : keys) {
    const bool read = KeyConditionHolds(ctx, key.condition);
    if (read) {
      ReadKey(ctx, source, key);
      NoteRefusedReal(ctx, key, refused);
    }
    ApplyKeyAction(ctx, key, read);
    // SmMin recomputes StoMac from Smax and Smin: a range that is nearly nothing can leave a
    // factor no machine value survives, refused as StoMac's own value would be.
    if (key.action == KeyAction::SpindleFactor) {
      NoteRefusedReal(ctx, *FindProfileKey("StoMac"), refused);
    }
  }
}

// 0 after a message naming the key, its item, the section and what the key takes.
int ReportRefusedReal(ExportContext& ctx, const char* section, const RefusedReal& refused) {
  if (refused.key == nullptr) return 1;
  char item[24] = "";
  if (refused.key->kind == KeyKind::RealList) {
    std::snprintf(item, sizeof item, ", item %d,", refused.item + 1);
  }
  ReportProfileValueRefused(ctx, refused.key->name, item, section, refused.value,
                            KeyRangeText(refused.key->range));
  return 0;
}

// Every format key of one table against the argument its word prints; 0 after a message
// naming the first key whose format cannot be used.
int CheckFormats(ExportContext& ctx, std::span<const ProfileKey> keys) {
  for (const ProfileKey& key : keys) {
    if (key.format == KeyFormat::None) continue;
    const FormatArgument argument =
        key.format == KeyFormat::Real ? FormatArgument::Real : FormatArgument::Integer;
    const int items = key.kind == KeyKind::TextList ? key.count : 1;
    for (int i = 0; i < items; ++i) {
      const char* format = TextAt(ctx, key, i);
      if (IsSafeFormat(format, argument)) continue;
      ReportProfileFormatRefused(ctx, key.name, items > 1 ? i + 1 : 0, format);
      return 0;
    }
  }
  return 1;
}

}  // namespace

int LoadProcessKeys(ExportContext& ctx, const ProfileSource& source, RefusedReal* refused) {
  LoadKeys(ctx, source, ProcessKeys(), refused);
  LoadWordKeys(ctx, source, refused);
  return 1;
}

int LoadWordKeys(ExportContext& ctx, const ProfileSource& source, RefusedReal* refused) {
  LoadKeys(ctx, source, WordKeys(), refused);
  return 1;
}

int LoadProfile(ExportContext& ctx, const char* profilePath, const char* sectionName) {
  ProfileIndex index;
  const ProfileLoad load = LoadProfileIndex(index, profilePath, sectionName);
  if (load == ProfileLoad::OutOfMemory) {
    ReportProfileTooLarge(ctx, profilePath);
    return 0;
  }
  const ProfileSource source{profilePath, sectionName,
                             load == ProfileLoad::Loaded ? &index : nullptr};
  RefusedReal refused;
  LoadProcessKeys(ctx, source, &refused);
  return ReportRefusedReal(ctx, sectionName, refused) && CheckFormats(ctx, ProcessKeys()) &&
         CheckFormats(ctx, WordKeys());
}

}  // namespace usipost
