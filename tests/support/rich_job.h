// A rich job and its machine profile, for tests that must reach every part of an export at once
// (the fault sweep, the fuzz seeds): three layers (the middle one empty), three toolpaths of
// rapids, lines and arcs (some written as arc records, some as segments) cut in three depth
// passes, two tools, block lists at every level of the file organisation, and the tool table.
#pragma once

#include <string>

#include "reference_host/memory_host.h"

namespace usipost::test_support {

// The profile of the rich job for file organisation `tyUs` (0, 1 or 2), section [MACHINE]. Every
// list writes its own name so that the files show which list ran where. `keys` come first, so
// they win over the rich job's own values of the same keys.
inline std::string RichProfile(int tyUs, const std::string& keys = "") {
  std::string text = "[MACHINE]\n" + keys + "TyUs=" + std::to_string(tyUs) + "\n";
  text +=
      "TyZp=1\nZD=0\nZF=-0.005\nVarAv08=1\n"
      "NwithBl=1\nNszf=N%d\nNmin=10\nNincr=10\nNszEnd=\\n\n"
      "Xyzsz0=\"X\" \"Y\" \"Z\"\nXyzsz1=\" X\" \" Y\" \" Z\"\nXyzszf=\"%.4f\" \"%.4f\" \"%.4f\"\n"
      "Ijksz0=\"I\" \"J\" \"K\"\nIjksz1=\" I\" \" J\" \" K\"\n"
      "Fsz0=F\nFsz1=\" F\"\nFszf=%.0f\nTsz0=T\nTsz1=\" T\"\nTszf=%d\n"
      "Ssz0=S\nSsz1=\" S\"\nSszf=%.0f\nPsz0=O\nPszf=%04d\n"
      "HeadTotNb=2\nHeadTotSz0=%\nHeadTotSz1=(HEAD JOB pu) p\n"
      "HeadTotLayNb=1\nHeadTotLaySz0=(HEAD LAYER)\n"
      "HeadTotPcrNb=2\nHeadTotPcrSz0=(HEAD TOOLPATH pn)\nHeadTotPcrSz1=n0 t m6 s m3 f\n"
      "EndTotPcrNb=1\nEndTotPcrSz0=(END TOOLPATH) m5\n"
      "EndTotLayNb=1\nEndTotLaySz0=(END LAYER)\n"
      "EndTotNb=2\nEndTotSz0=m30\nEndTotSz1=%\n"
      "HeadLayNb=2\nHeadLaySz0=%\nHeadLaySz1=(HEAD LAYER FILE pf) p\n"
      "HeadLayPcrNb=2\nHeadLayPcrSz0=(HEAD TOOLPATH pn)\nHeadLayPcrSz1=n0 t m6 s m3\n"
      "EndLayPcrNb=1\nEndLayPcrSz0=(END TOOLPATH) m5\n"
      "EndLayNb=2\nEndLaySz0=m30\nEndLaySz1=%\n"
      "HeadPcrNb=3\nHeadPcrSz0=%\nHeadPcrSz1=(HEAD TOOLPATH pn IN pg) p\nHeadPcrSz2=n0 t m6 s m3\n"
      "EndPcrNb=2\nEndPcrSz0=(END TOOLPATH) m5 m30\nEndPcrSz1=%\n";
  return text;
}

// The rich job's toolpaths: from a rapid above the work down to -0.004 (three passes of 0.002
// down to ZF -0.005), a counter-clockwise half circle of radius 0.005 (an arc record), a
// clockwise quarter of radius 0.00005 (below RayMin: segments) and lines back.
inline reference_host::MemToolpath RichToolpath(const std::string& name, const std::string& tool,
                                         double dx) {
  using reference_host::MemRecord;
  reference_host::MemToolpath t;
  t.name = name;
  t.toolName = tool;
  t.inputFileName = "C:\\work\\" + name + ".dxf";
  t.records = {
      MemRecord{0, {dx, 0, 0.002}, {0, 0, 0}},
      MemRecord{1, {dx, 0, -0.004}, {0, 0, 0}},
      MemRecord{3, {dx + 0.01, 0, -0.004}, {dx + 0.005, 0, -0.004}},
      MemRecord{2, {dx + 0.01005, 0.00005, -0.004}, {dx + 0.01005, 0, -0.004}},
      MemRecord{1, {dx + 0.01005, 0.005, -0.006}, {0, 0, 0}},
      MemRecord{1, {dx, 0.005, -0.001}, {0, 0, 0}},
      MemRecord{0, {dx, 0.005, 0.002}, {0, 0, 0}},
  };
  return t;
}

// The host of the rich job, with its two tools in the database.
inline reference_host::MemoryHost RichHost() {
  reference_host::MemoryHost host;
  reference_host::MemLayer first;
  first.toolpaths = {RichToolpath("CONTOUR", "T6", 0.0), RichToolpath("POCKET", "T3", 0.02)};
  reference_host::MemLayer last;
  last.toolpaths = {RichToolpath("FINISH", "T6", -0.02)};
  host.job.layers = {first, reference_host::MemLayer{}, last};
  host.job.outputName = "PLATE";
  const double material[6] = {-0.05, -0.05, -0.01, 0.05, 0.05, 0};
  for (int i = 0; i < 6; ++i) host.job.material[i] = material[i];
  host.tools["T6"] = reference_host::MakeTool(6, 6);
  host.tools["T3"] = reference_host::MakeTool(3, 13);
  return host;
}

}  // namespace usipost::test_support
