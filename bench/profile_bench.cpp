// Profile loading: the context's defaults, the loading of a complete profile (every key of both
// key tables written out, block lists full) and the derived settings, from a file holding only
// that section and from files 10 and 100 times larger whose other sections come first.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench_job.h"
#include "module/profile/context_setup.h"
#include "module/profile/key_tables.h"
#include "module/profile/profile_keys.h"

namespace usipost::bench {
namespace {

// A decoded text in the escapes the profile readers decode, so that it reads back as it is.
std::string Escaped(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\034"; break;
      default:
        if (c < 0x20 || c > 0x7E) {
          char code[8];
          std::snprintf(code, sizeof code, "\\%03u", c);
          out += code;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

std::string Number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// The lines of one key with the value the context holds for it.
std::string KeyLines(const ExportContext& ctx, const ProfileKey& key) {
  const std::string name = key.name;
  const void* at = KeyDestination(ctx, key, 0);
  std::string value;
  switch (key.kind) {
    case KeyKind::Int:
    case KeyKind::Flag: value = std::to_string(*static_cast<const int*>(at)); break;
    case KeyKind::Real: value = Number(*static_cast<const double*>(at)); break;
    case KeyKind::Text: value = Escaped(static_cast<const char*>(at)); break;
    case KeyKind::TextList:
      for (int i = 0; i < key.count; ++i) {
        value += "\"" + Escaped(static_cast<const char*>(KeyDestination(ctx, key, i))) + "\"";
      }
      break;
    case KeyKind::IntList:
    case KeyKind::FlagList:
      for (int i = 0; i < key.count; ++i) {
        if (i > 0) value += ",";
        value += std::to_string(*static_cast<const int*>(KeyDestination(ctx, key, i)));
      }
      break;
    case KeyKind::RealList:
      for (int i = 0; i < key.count; ++i) {
        if (i > 0) value += ",";
        value += Number(*static_cast<const double*>(KeyDestination(ctx, key, i)));
      }
      break;
    case KeyKind::BlockLines: {
      std::string lines = name + "=" + std::to_string(key.count) + "\n";
      for (int i = 0; i < key.count; ++i) {
        lines += std::string(key.text) + std::to_string(i) + "=gx y zf\n";
      }
      return lines;
    }
  }
  return name + "=" + value + "\n";
}

struct CompleteSection {
  std::string lines;  // every key, with its default value
  int keys;           // lines in the section
};

const CompleteSection& CompleteKeys() {
  static const CompleteSection section = [] {
    auto ctx = std::make_unique<ExportContext>();
    SetContextDefaults(*ctx);
    LoadProfile(*ctx, "/nonexistent/usipost.ini", "Machine");  // every key at its default
    CompleteSection s{"", 0};
    for (auto table : {ProcessKeys(), WordKeys()}) {
      for (const ProfileKey& key : table) {
        const std::string lines = KeyLines(*ctx, key);
        s.lines += lines;
        for (char c : lines) s.keys += c == '\n' ? 1 : 0;
      }
    }
    return s;
  }();
  return section;
}

// The complete section, after `size` - 1 other sections of the same keys.
const TempFile& ProfileOfSize(int size) {
  static std::unique_ptr<TempFile> files[101];
  if (!files[size]) {
    std::string text;
    for (int i = 1; i < size; ++i)
      text += "[Other" + std::to_string(i) + "]\n" + CompleteKeys().lines;
    text += "[Machine]\n" + CompleteKeys().lines;
    files[size] = std::make_unique<TempFile>("profile" + std::to_string(size) + ".ini", text);
  }
  return *files[size];
}

void BM_ProfileLoad(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const TempFile& file = ProfileOfSize(size);
  reference_host::MemoryHost host;
  reference_host::InstallHost(host);
  auto ctx = std::make_unique<ExportContext>();
  for (auto _ : state) {
    SetContextDefaults(*ctx);
    ctx->walk.job = reference_host::JobHandle();
    if (LoadProfile(*ctx, file.path.c_str(), "Machine") == 0 || DeriveSettings(*ctx) == 0) {
      state.SkipWithError("the complete profile does not load");
      break;
    }
  }
  reference_host::UninstallHost();
  state.counters["keys"] = CompleteKeys().keys;
  state.counters["file_bytes"] = static_cast<double>(CompleteKeys().lines.size()) * size;
}
BENCHMARK(BM_ProfileLoad)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace usipost::bench
