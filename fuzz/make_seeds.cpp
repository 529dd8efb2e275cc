// Writes the seed corpora of the fuzz targets into <folder>/profile, <folder>/template and
// <folder>/export (run from scripts/fuzz seeds; the seeds are kept in fuzz/corpus/). Each seed is
// a small input that reaches one region of the module: the file organisations, the rotary axis,
// the axis frame, escapes and lists in the profile; each family of template codes; whole
// exports of the rich job and of jobs with records the module must refuse.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "support/fuzz_inputs.h"
#include "support/rich_job.h"

namespace {

using usipost::fuzzing::EncodeExportInput;
using usipost::fuzzing::ToolSeed;
using usipost::reference_host::MemJob;
using usipost::reference_host::MemRecord;
using usipost::test_support::RichHost;
using usipost::test_support::RichProfile;

bool WriteSeed(const std::string& folder, const std::string& name, const std::string& bytes) {
  mkdir(folder.c_str(), 0755);
  const std::string path = folder + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return true;
}

const char kRotaryKeys[] =
    "TypeAxe=2\nCylAxe=0\nCylP1=0\nCylD1=0.05\nCylZ1=0\nCylP2=0.1\nCylD2=0.05\nCylZ2=0\n"
    "CylModulo=360\nCylMinusModuloZeroIsValModulo=1\nWithCtrlZlevel=2\n";
const char kFrameKeys[] =
    "MatAxeNo=0\nMatAxeA=0,0,0\nMatAxeB=0.1,0.1,0\nMatAxeC=0,0.1,0.1\nXyzOff=0.01,0,0\n";
const char kOddKeys[] =
    "NszEnd=\\r\\n\\t\nGsz0=\"G0\" \"G1\" \"G2\" \"G3\"\nGsz1=\" G0\" \" G1\" \"\\\"G2\" \"G3\n"
    "Xyzszf=\"%+08.3f\" \"\" \"%g\"\nFszf=%#.2e\nSszf=%.0f\nTszf=%02d\nNrep=2\n"
    "Xyzavp=1,0,1\nXyzav0=0,1\nDimMachine=-1e3,-1e3,-1e3,1e3,1e3,1e3\nVTA=1\nAF=1e-5\nAVM=0\n"
    "HeadPcrNb=99\nHeadPcrSz0=\"QUOTED\"\nHeadPcrSz1=@0 @9 n1 n2 n3 n4 n5 ne\n";

void ProfileSeeds(const std::string& folder) {
  for (int tyUs = 0; tyUs < 3; ++tyUs) {
    WriteSeed(folder, "rich_tyus" + std::to_string(tyUs), RichProfile(tyUs));
  }
  WriteSeed(folder, "rotary", RichProfile(0, kRotaryKeys));
  WriteSeed(folder, "axis_frame", RichProfile(1, kFrameKeys));
  WriteSeed(folder, "odd_values", RichProfile(2, kOddKeys));
  WriteSeed(folder, "defaults", "[MACHINE]\n");
  WriteSeed(folder, "other_section", "; comment\n[OTHER]\nTyUs=2\n[machine]\r\nTyUs = 1 \r\n");
}

void TemplateSeeds(const std::string& folder) {
  const struct {
    const char* name;
    int flags;
    const char* line;
  } seeds[] = {
      {"axes", 0, "G1 x y z x! y0 zd z1 z2 z3 z|"},
      {"centres", 0, "G2 x y i j k i! j0 k!0"},
      {"arc_words", 0, "a a0 a1 ac r"},
      {"feeds", 0, "f f0 f1 f2 f3 f4 g"},
      {"spindle_dwell", 4, "s s1 s0 s? d d? h h? m3 m?5 m1 m49 m99"},
      {"tool_words", 0, "t t0 t1 t2 t3 tc tn to tp tr ts tt tx tz t? tr?"},
      {"program_names", 0, "p p0 px py pz p1 ph p4 pf pg pi pn pu"},
      {"no_toolpath", 8, "(pn p1 ph p4) pu pf"},
      {"numbering", 1, "n0 n1 n2 n3 n4 n5 ne n! X n Y"},
      {"literals", 0, "\"QUOTED \\\" TEXT\" \\n \\x41 ^x^y @0 @5 @9 @"},
      {"rotary", 2, "x y c c0 c1 c2 c3 c4 c5 c6 c7"},
      {"text_records", 16, "x y z"},
      {"unterminated", 0, "\"open quote"},
  };
  for (const auto& seed : seeds) {
    std::string bytes(1, static_cast<char>(seed.flags));
    bytes += seed.line;
    WriteSeed(folder, seed.name, bytes);
  }
}

MemJob RichJob() { return RichHost().job; }

std::vector<ToolSeed> RichTools() {
  // The ready tool as T6 and, as T3, one whose texts run to the end of their fields.
  return {ToolSeed{"T6", {}},
          ToolSeed{"T3", {{368, std::string(64, 'R')}, {432, std::string(64, 'S')}}}};
}

// A job whose records the module must refuse or skip: unknown types, NaN and infinite points.
MemJob HostileJob() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  MemJob job = RichJob();
  job.layers.resize(1);
  job.layers[0].toolpaths.resize(1);
  job.layers[0].toolpaths[0].records = {
      MemRecord{0, {0, 0, 0.002}, {0, 0, 0}},  MemRecord{7, {1, 2, 3}, {4, 5, 6}},
      MemRecord{255, {0, 0, 0}, {0, 0, 0}},    MemRecord{16, {0.01, 0, -0.001}, {0, 0, 0}},
      MemRecord{1, {nan, 0, -0.001}, {0, 0, 0}}, MemRecord{3, {inf, 0, -0.001}, {0, 0, 0}},
  };
  return job;
}

void ExportSeeds(const std::string& folder) {
  for (int tyUs = 0; tyUs < 3; ++tyUs) {
    WriteSeed(folder, "rich_tyus" + std::to_string(tyUs),
              EncodeExportInput(RichProfile(tyUs), RichJob(), RichTools()));
  }
  WriteSeed(folder, "rotary", EncodeExportInput(RichProfile(0, kRotaryKeys), RichJob(), RichTools()));
  WriteSeed(folder, "axis_frame", EncodeExportInput(RichProfile(1, kFrameKeys), RichJob(), RichTools()));
  WriteSeed(folder, "odd_values", EncodeExportInput(RichProfile(2, kOddKeys), RichJob(), RichTools()));
  WriteSeed(folder, "hostile_records", EncodeExportInput(RichProfile(2), HostileJob(), RichTools()));
  WriteSeed(folder, "write_fault", EncodeExportInput(RichProfile(1), RichJob(), RichTools(), 6, 20));
  WriteSeed(folder, "rewind_fault", EncodeExportInput(RichProfile(0), RichJob(), RichTools(), 3, 2));
  WriteSeed(folder, "unknown_tool", EncodeExportInput(RichProfile(0), RichJob(), {}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  mkdir(folder.c_str(), 0755);
  ProfileSeeds(folder + "/profile");
  TemplateSeeds(folder + "/template");
  ExportSeeds(folder + "/export");
  return 0;
}
