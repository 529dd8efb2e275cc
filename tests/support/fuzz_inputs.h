// The three fuzzed runs of the module, shared by the libFuzzer targets in fuzz/ and by the test
// that replays their saved inputs: a profile loaded and derived, one template line expanded in a
// prepared toolpath, and a whole export of a fuzzed profile and job through the in-memory host.
// Each run returns its findings (host-contract breaches, runaway output) as texts; a crash or a
// sanitizer report is the fuzzer's to see. The byte layout of an export input is written out
// below, with the writer that makes seed inputs.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "module/blocks/template_interpreter.h"
#include "module/context/export_context.h"
#include "module/driver/export_entry.h"
#include "reference_host/memory_host.h"
#include "module/output/output_file.h"
#include "module/profile/context_setup.h"
#include "module/profile/profile_keys.h"
#include "module/setup/toolpath_start.h"

namespace usipost::fuzzing {

// Every fuzzed profile names its machine in this section.
inline constexpr const char* kSection = "MACHINE";

// Output caps. A template line writes at most one block per character, each within the block
// buffer. An export writes its lists and headers (a few megabytes at most for the jobs an input
// can describe) and, for each path record read, at most three machine records, or for an arc up
// to the million segments an arc may take: output beyond that is not explained by the input.
inline constexpr std::size_t kBytesPerTemplateCharacter = kBlockBufferSize + 16;
inline constexpr double kExportListBytes = 4 << 20;
inline constexpr double kBytesPerRecordRead = 13.0 * (1000000 + 3);
inline constexpr std::size_t kMessageCap = 100000;

// --- Reading an input ---

// Bytes taken from the front of an input; past its end every read gives zeros.
struct ByteReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;

  std::uint8_t Byte() { return at < size ? data[at++] : 0; }
  std::uint16_t Word() {
    const unsigned low = Byte();
    return static_cast<std::uint16_t>(low | (static_cast<unsigned>(Byte()) << 8));
  }
  // Eight bytes as they come, so every double can appear: NaN, infinities, subnormals.
  double Double() {
    std::uint8_t bytes[8];
    Bytes(bytes, sizeof bytes);
    double v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
  }
  void Bytes(void* out, std::size_t n) {
    auto* o = static_cast<std::uint8_t*>(out);
    for (std::size_t i = 0; i < n; ++i) o[i] = Byte();
  }
  // A text: a length byte (255: a 16-bit length follows), then its bytes, NUL bytes included.
  std::string Text() {
    std::size_t n = Byte();
    if (n == 255) n = Word();
    std::string s;
    for (std::size_t i = 0; i < n && at < size; ++i) s.push_back(static_cast<char>(Byte()));
    return s;
  }
};

// The matching writer, for seed inputs and tests.
struct ByteWriter {
  std::string bytes;

  void Byte(unsigned v) { bytes.push_back(static_cast<char>(v & 0xFF)); }
  void Word(unsigned v) {
    Byte(v);
    Byte(v >> 8);
  }
  void Double(double v) { Bytes(&v, sizeof v); }
  void Bytes(const void* p, std::size_t n) { bytes.append(static_cast<const char*>(p), n); }
  void Text(std::string_view s) {
    if (s.size() >= 255) {
      Byte(255);
      Word(static_cast<unsigned>(s.size()));
    } else {
      Byte(static_cast<unsigned>(s.size()));
    }
    bytes.append(s);
  }
};

// --- A profile the loader can read from memory ---

// An anonymous in-memory file reached by a path, so each input is loaded exactly as a profile
// file is, without touching the disk.
struct MemoryFile {
  int fd = -1;
  char path[64] = "";

  explicit MemoryFile(std::string_view text) {
    fd = memfd_create("usipost-profile", 0);
    if (fd < 0) return;
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  ~MemoryFile() {
    if (fd >= 0) ::close(fd);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
};

// --- Findings ---

// The breaches the host recorded, after its check that nothing was left open.
inline void CollectHostFindings(std::vector<std::string>& findings) {
  reference_host::CheckNothingLeftOpen();
  const reference_host::MemoryHost* host = reference_host::InstalledHost();
  for (const std::string& v : host->violations) findings.push_back("host contract: " + v);
  if (host->messages.size() > kMessageCap) {
    findings.push_back("messages: " + std::to_string(host->messages.size()));
  }
}

inline std::size_t BytesWritten(const reference_host::MemoryHost& host) {
  std::size_t total = 0;
  for (const reference_host::MemOutputFile& f : host.files) total += f.byteCount;
  return total;
}

// --- Run 1: the profile text through loading and the derived settings ---

inline std::vector<std::string> RunProfileInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> findings;
  reference_host::MemoryHost host;
  reference_host::InstallHost(host);
  const MemoryFile file(std::string_view(reinterpret_cast<const char*>(data), size));
  auto ctx = std::make_unique<ExportContext>();
  SetContextDefaults(*ctx);
  ctx->walk.job = reference_host::JobHandle();
  if (LoadProfile(*ctx, file.path, kSection) != 0) DeriveSettings(*ctx);
  ReleaseContext(*ctx, file.path, kSection);
  CollectHostFindings(findings);
  reference_host::UninstallHost();
  return findings;
}

// --- Run 2: one template line expanded against a prepared toolpath ---

// A job of one toolpath with a known tool whose texts fill their fields without a terminator.
inline reference_host::MemoryHost TemplateHost() {
  reference_host::MemoryHost host;
  reference_host::MemToolpath t;
  t.name = "CONTOUR 1";
  t.inputFileName = "C:\\work\\part.dxf";
  t.colour = 3;
  t.colourName = "RED";
  t.records = {reference_host::MemRecord{0, {0, 0, 0}, {0, 0, 0}},
               reference_host::MemRecord{1, {0.01, 0.01, -0.001}, {0, 0, 0}}};
  reference_host::MemLayer layer;
  layer.toolpaths.push_back(t);
  host.job.layers.push_back(layer);
  host.job.outputName = "D:\\jobs\\plate";
  TOutil tool = reference_host::MakeTool(7, 7);
  std::memset(tool.reference, 'R', sizeof tool.reference);
  std::memset(tool.supplier, 'S', sizeof tool.supplier);
  tool.toolStepCount = 3;
  for (int i = 0; i < 3; ++i) tool.toolSteps[i] = ToolStep{-0.001 * i, 0.003 - 0.0005 * i};
  host.tools["TOOL"] = tool;
  return host;
}

// Input: a flags byte, then the template line (a NUL in it ends the line early).
//   bit 0: every block numbered (NwithBl)   bit 1: rotary axis with a modulo period
//   bit 2: level-0 messages on              bit 3: no toolpath open, as in the job's lists
//   bit 4: machine records in text form (VarAv09)
inline std::vector<std::string> RunTemplateInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> findings;
  const std::uint8_t flags = size > 0 ? data[0] : 0;
  const std::string text = size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1)
                                    : std::string();
  // The line on the heap at its exact length, so a read past its terminator is caught.
  std::unique_ptr<char[]> line(new char[text.size() + 1]);
  std::memcpy(line.get(), text.data(), text.size());
  line[text.size()] = '\0';

  reference_host::MemoryHost host = TemplateHost();
  reference_host::InstallHost(host);
  auto ctx = std::make_unique<ExportContext>();
  SetContextDefaults(*ctx);
  ctx->walk.job = reference_host::JobHandle();
  LoadProfile(*ctx, "/nonexistent/usipost/profile.ini", kSection);
  ctx->settings.Tmax = ctx->settings.Dmax = 255;
  ctx->settings.NwithBl = flags & 1;
  ctx->settings.WithMessage = (flags >> 2) & 1;
  ctx->settings.VarAv09 = (flags >> 4) & 1;
  if (flags & 2) {
    ctx->settings.TypeAxe = 2;
    ctx->derived.cylWrapOn = 1;
    ctx->settings.CylModulo = 360;
    ctx->derived.moduloAxis = ctx->derived.cylAngleIndex;
  }
  if (DeriveSettings(*ctx) != 0) {
    ctx->walk.pcrIndex = 0;
    ctx->walk.layerIndex = 0;
    if (StartToolpath(*ctx, reference_host::LayerHandle(0)) != 0 && OpenOutputFile(*ctx) != 0) {
      ctx->modal.machinePos[0] = 12.5;
      ctx->modal.machinePos[1] = -3.25;
      ctx->modal.centrePos[0] = 10.0;
      ctx->modal.centreRel[0] = -2.5;
      ctx->modal.arcAngle = 90.0;
      if (flags & 8) CloseToolpath(*ctx);
      ExpandTemplate(*ctx, line.get());
      const std::size_t cap = kBytesPerTemplateCharacter * (text.size() + 1);
      if (BytesWritten(host) > cap) {
        findings.push_back("template output of " + std::to_string(BytesWritten(host)) +
                           " bytes from " + std::to_string(text.size()) + " characters");
      }
    }
    CloseOutputFile(*ctx);
    CloseToolpath(*ctx);
  }
  CollectHostFindings(findings);
  reference_host::UninstallHost();
  return findings;
}

// --- Run 3: a whole export of a fuzzed profile and job ---
//
// Layout of an export input (ByteReader: short inputs read as zeros):
//   Word profileLength, then the profile's bytes (section [MACHINE])
//   Byte options: bit 0 the host has no message texts
//   Byte faultKind (mod 8: 0 none, then getPcr, openPcr, rewindPcr, getFileOut, openFileOut,
//        writeFileOut, toolSave), Word faultOccurrence
//   Text jobOutputName; 6 Double material
//   Byte toolCount (mod 4), each: Text name; Byte mode: even = the ready tool (MakeTool) with
//        Byte patchCount (mod 16) patches of Word offset (mod 888), Byte length, bytes;
//        odd = all 888 bytes of the record
//   Byte layerCount (mod 6), each: Byte toolpathCount (mod 6), each toolpath:
//        Text name, Text inputFileName, Text toolName, Byte colour (signed), Text colourName,
//        4 Double colourInfo, Byte extent (bit 0: the host gives none, bit 1: given below),
//        [6 Double extent], Word recordCount (mod 512), each: Byte type, 6 Double (end, centre)

struct ExportInput {
  std::string profile;
  reference_host::MemJob job;
  std::vector<std::pair<std::string, TOutil>> tools;
  reference_host::Faults faults;
  bool nullMessageFormats = false;
};

inline void SetFault(reference_host::Faults& faults, int kind, int occurrence) {
  int* slots[] = {nullptr,           &faults.getPcr,     &faults.openPcr,
                  &faults.rewindPcr, &faults.getFileOut, &faults.openFileOut,
                  &faults.writeFileOut, &faults.toolSave};
  if (kind > 0 && kind < 8) *slots[kind] = occurrence;
}

inline ExportInput DecodeExportInput(const std::uint8_t* data, std::size_t size) {
  ByteReader in{data, size};
  ExportInput input;
  const std::size_t profileLength = in.Word();
  for (std::size_t i = 0; i < profileLength && in.at < size; ++i) {
    input.profile.push_back(static_cast<char>(in.Byte()));
  }
  input.nullMessageFormats = (in.Byte() & 1) != 0;
  const int faultKind = in.Byte() % 8;
  SetFault(input.faults, faultKind, in.Word());
  input.job.outputName = in.Text();
  for (double& m : input.job.material) m = in.Double();

  const int toolCount = in.Byte() % 4;
  for (int k = 0; k < toolCount; ++k) {
    std::string name = in.Text();
    TOutil tool;
    if (in.Byte() % 2 == 0) {
      tool = reference_host::MakeTool(1 + k, 1 + k);
      auto* bytes = reinterpret_cast<std::uint8_t*>(&tool);
      const int patches = in.Byte() % 16;
      for (int p = 0; p < patches; ++p) {
        const std::size_t offset = in.Word() % sizeof(TOutil);
        const std::size_t length = in.Byte();
        for (std::size_t i = 0; i < length && offset + i < sizeof(TOutil); ++i) {
          bytes[offset + i] = in.Byte();
        }
      }
    } else {
      in.Bytes(&tool, sizeof tool);
    }
    input.tools.emplace_back(std::move(name), tool);
  }

  const int layerCount = in.Byte() % 6;
  for (int l = 0; l < layerCount; ++l) {
    reference_host::MemLayer layer;
    const int toolpaths = in.Byte() % 6;
    for (int p = 0; p < toolpaths; ++p) {
      reference_host::MemToolpath t;
      t.name = in.Text();
      t.inputFileName = in.Text();
      t.toolName = in.Text();
      t.colour = static_cast<std::int8_t>(in.Byte());
      t.colourName = in.Text();
      for (double& c : t.colourInfo) c = in.Double();
      const std::uint8_t extent = in.Byte();
      t.hasExtent = (extent & 1) == 0;
      t.extentFromRecords = (extent & 2) == 0;
      if (!t.extentFromRecords) {
        for (double& e : t.extent) e = in.Double();
      }
      const int records = in.Word() % 512;
      for (int r = 0; r < records && in.at < size; ++r) {
        reference_host::MemRecord rec;
        rec.type = in.Byte();
        for (double& v : rec.end) v = in.Double();
        for (double& v : rec.centre) v = in.Double();
        t.records.push_back(rec);
      }
      layer.toolpaths.push_back(std::move(t));
    }
    input.job.layers.push_back(std::move(layer));
  }
  return input;
}

// A seed in the layout above: a profile, and a job built with reference_host's types. Tools are the
// ready tool patched by the given byte ranges.
struct ToolSeed {
  std::string name;
  std::vector<std::pair<unsigned, std::string>> patches;  // offset, bytes
};

inline std::string EncodeExportInput(std::string_view profile, const reference_host::MemJob& job,
                                     const std::vector<ToolSeed>& tools, int faultKind = 0,
                                     int faultOccurrence = 0) {
  ByteWriter out;
  out.Word(static_cast<unsigned>(profile.size()));
  out.Bytes(profile.data(), profile.size());
  out.Byte(0);
  out.Byte(static_cast<unsigned>(faultKind));
  out.Word(static_cast<unsigned>(faultOccurrence));
  out.Text(job.outputName);
  for (double m : job.material) out.Double(m);
  out.Byte(static_cast<unsigned>(tools.size()));
  for (const ToolSeed& tool : tools) {
    out.Text(tool.name);
    out.Byte(0);
    out.Byte(static_cast<unsigned>(tool.patches.size()));
    for (const auto& [offset, bytes] : tool.patches) {
      out.Word(offset);
      out.Text(bytes);
    }
  }
  out.Byte(static_cast<unsigned>(job.layers.size()));
  for (const reference_host::MemLayer& layer : job.layers) {
    out.Byte(static_cast<unsigned>(layer.toolpaths.size()));
    for (const reference_host::MemToolpath& t : layer.toolpaths) {
      out.Text(t.name);
      out.Text(t.inputFileName);
      out.Text(t.toolName);
      out.Byte(static_cast<unsigned>(t.colour));
      out.Text(t.colourName);
      for (double c : t.colourInfo) out.Double(c);
      out.Byte((t.hasExtent ? 0 : 1) | (t.extentFromRecords ? 0 : 2));
      if (!t.extentFromRecords) {
        for (double e : t.extent) out.Double(e);
      }
      out.Word(static_cast<unsigned>(t.records.size()));
      for (const reference_host::MemRecord& r : t.records) {
        out.Byte(r.type);
        for (double v : r.end) out.Double(v);
        for (double v : r.centre) out.Double(v);
      }
    }
  }
  return out.bytes;
}

inline std::vector<std::string> RunExportInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> findings;
  ExportInput input = DecodeExportInput(data, size);
  reference_host::MemoryHost host;
  host.job = std::move(input.job);
  for (auto& [name, tool] : input.tools) host.tools[name] = tool;
  host.faults = input.faults;
  host.nullMessageFormats = input.nullMessageFormats;
  host.capture = reference_host::OutputCapture::kCountOnly;  // big outputs must not cost memory
  reference_host::InstallHost(host);
  const MemoryFile file(input.profile);
  UsiExporte(file.path, kSection, reference_host::JobHandle());
  const double explained =
      kExportListBytes + kBytesPerRecordRead * static_cast<double>(host.counts.recordsRead);
  if (static_cast<double>(BytesWritten(host)) > explained) {
    findings.push_back("export output of " + std::to_string(BytesWritten(host)) + " bytes after " +
                       std::to_string(host.counts.recordsRead) + " records read");
  }
  CollectHostFindings(findings);
  reference_host::UninstallHost();
  return findings;
}

}  // namespace usipost::fuzzing
