// Test support: an ExportContext holding the profile's default settings that the toolpath setup,
// the extents and the depth passes read, set by hand so that those tests do not depend on the
// profile loader; and the decoding of machine records into readable lines.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "module/context/export_context.h"
#include "reference_host/memory_host.h"

namespace usipost::test_support {

// A context with the default grid (1000 machine units per host unit, 1000 increments per machine
// unit), machine travel +-10, Z levels ZP 0.002, ZD 0, ZF -0.1, the default spindle and feed
// limits, an empty occurrence table and the installed host's job.
inline std::unique_ptr<ExportContext> NewSetupContext() {
  auto ctx = std::make_unique<ExportContext>();
  ExportContext& c = *ctx;
  c.walk.job = reference_host::JobHandle();
  for (int i = 0; i < 3; ++i) {
    c.settings.XyzVTM[i] = c.settings.IjkVTM[i] = 1000.0;
    c.settings.XyzMTI[i] = c.settings.IjkMTI[i] = 1000.0;
    c.derived.xyzScale[i] = c.derived.ijkScale[i] = 1e6;
    c.derived.xyzIncrement[i] = 1e-6;
    c.settings.DimMachine[i] = -10.0;
    c.settings.DimMachine[i + 3] = 10.0;
  }
  for (int i = 0; i < 16; ++i) {
    c.derived.matAxeMatrix[i] = c.derived.matAxeInverse[i] = (i % 5 == 0) ? 1.0 : 0.0;
  }
  c.settings.Tmin = 0;
  c.settings.Tmax = 255;
  c.settings.Dmin = 0;
  c.settings.Dmax = 255;
  c.settings.ZP = 0.002;
  c.derived.clearanceZ = 2.0;
  c.settings.ZD = 0.0;
  c.settings.ZF = -0.1;
  c.settings.ZI = 0.1;
  c.settings.Smin = 5000.0;
  c.settings.Smax = 18000.0;
  c.settings.StoMac = 1.0;
  c.settings.Fmin = c.settings.Fzmin = 0.001;
  c.settings.Fmax = c.settings.Fzmax = 24.0;
  c.settings.Frmin = c.settings.Fzrmin = 12.0;
  c.settings.Frmax = c.settings.Fzrmax = 24.0;
  c.settings.FtoMac = c.settings.FZtoMac = 16.66667;
  c.settings.Hval = 1.0;
  c.settings.AF = 1e-05;
  c.settings.AVM = 5e-05;
  c.settings.AVMA = 100.0;
  c.settings.RayMin = 0.0001;
  c.settings.RayMax = 10.0;
  c.settings.RcurvMin = 0.0005;
  c.settings.AsomMin = 0.007;
  c.settings.AngToMac = 57.29577951;
  c.settings.AngMacToIncr = 1.0;
  c.derived.cylAngleIndex = 1;
  c.derived.moduloAxis = -1;
  c.modal.rotaryDirection = 1.0;
  c.settings.Nincr = 1;
  c.settings.Nmin = c.counters.blockNumber = 1;
  std::strcpy(c.settings.NszEnd, "\r\n");
  for (OccurrenceEntry& e : c.tool.occurrences) e = OccurrenceEntry{-1, -1};
  return ctx;
}

// Machine records decoded as "code x y z" with the floats printed to three decimals, one line
// per 13-byte record; a trailing partial record is shown as "partial <n> bytes".
inline std::vector<std::string> RecordLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (; at + 13 <= bytes.size(); at += 13) {
    float v[3];
    std::memcpy(v, bytes.data() + at + 1, sizeof v);
    char line[96];
    std::snprintf(line, sizeof line, "%u %.3f %.3f %.3f",
                  static_cast<unsigned>(static_cast<unsigned char>(bytes[at])), v[0], v[1], v[2]);
    lines.push_back(line);
  }
  if (at < bytes.size()) lines.push_back("partial " + std::to_string(bytes.size() - at) + " bytes");
  return lines;
}

}  // namespace usipost::test_support
