// A complete host of the usipost module in C++: the job of ../host-c (one layer, two toolpaths
// of lines and arcs) in vectors, its tools in a map, each program written to a file, the
// module's messages printed. Build and run: see README.md beside this file.
#include <usipost/host_api.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Acts as the host side of the exchange: it builds a fixed job and two tools in memory, loads the
// module with dlopen and passes it the job through the entry point. From then on the module
// drives, calling the extern "C" functions to walk layers and toolpaths, read records, look up
// tools and write programs. The handles it passes back are plain pointers into the global job, so
// the job must be filled before the export and its layer and toolpath vectors left unresized until
// it returns.
struct Move {
  unsigned char type;  // 0 rapid, 1 line, 2 clockwise arc, 3 counter-clockwise arc
  double end[3];
  double centre[3];
};

// The host completes the interface's opaque types with its own state.
struct Pcr {
  std::string name, inputFile, tool;
  std::vector<Move> moves;
  double box[6];  // xmin, ymin, zmin, xmax, ymax, zmax, arcs included
  // Index of the record the next read returns; opening and rewinding both reset it, so each depth
  // pass starts from the first move.
  std::size_t next = 0;
};
struct Lay {
  std::vector<Pcr> toolpaths;
};
struct FileOut {
  std::string path;
  std::ofstream stream;
};
struct Job {
  std::string outputName = "BRACKET";
  double material[6] = {0, 0, -0.01, 0.16, 0.08, 0};
  std::vector<Lay> layers;
  std::string outDir;
  // Held by pointer so that a FileOut keeps its address, which the module uses as its handle, when
  // the vector grows.
  std::vector<std::unique_ptr<FileOut>> files;
  std::map<std::string, TOutil> tools;
};

namespace {

// Global because OutilGet and OutilSave receive no Job argument and must still reach the tool map.
Job job;

Job MakeJob() {
  // The box must allow for the arc's bulge: radius 0.02 about x = 0.08 reaches x = 0.10, beyond
  // any end point.
  Pcr slot{"Slot", "bracket.dxf", "EM6",
           {{0, {0.02, 0.02, 0.005}, {}}, {1, {0.02, 0.02, -0.003}, {}},
            {1, {0.08, 0.02, -0.003}, {}}, {3, {0.08, 0.06, -0.003}, {0.08, 0.04, -0.003}},
            {1, {0.02, 0.06, -0.003}, {}}, {0, {0.02, 0.06, 0.005}, {}}},
           {0.02, 0.02, -0.003, 0.10, 0.06, 0.005}};
  // The circle is cut as two half turns of radius 0.01 about (0.13, 0.04), so neither arc ends
  // where it starts; y therefore spans 0.03 to 0.05.
  Pcr hole{"Hole", "bracket.dxf", "EM4",
           {{0, {0.14, 0.04, 0.005}, {}}, {1, {0.14, 0.04, -0.004}, {}},
            {2, {0.12, 0.04, -0.004}, {0.13, 0.04, -0.004}},
            {2, {0.14, 0.04, -0.004}, {0.13, 0.04, -0.004}}, {0, {0.14, 0.04, 0.005}, {}}},
           {0.12, 0.03, -0.004, 0.14, 0.05, 0.005}};
  Job j;
  j.layers.push_back(Lay{{slot, hole}});
  return j;
}

TOutil FlatTool(double diameter, double cutDepth, int t) {
  TOutil r;
  // Zeroing also sets copyUsed to 0, so no copy starts with any length cut.
  std::memset(&r, 0, sizeof r);
  r.kind = 1;
  r.dim0 = diameter;
  r.dim3 = 0.022;
  std::strcpy(r.reference, "FEM-C");
  std::strcpy(r.supplier, "Atelier Outils");
  r.maxCutDepth = cutDepth;
  r.feedCut = 3.0, r.feedFast = 20.0, r.feedMin = 0.5, r.feedMax = 6.0;
  r.feedSecond = 2.5, r.feedPlunge = 1.0;
  r.speedNominal = 18000, r.speedMin = 8000, r.speedMax = 24000, r.cuttingSpeed = 300;
  r.teeth = 2;
  r.feedPerTooth = 0.00005;
  // A negative number marks a copy as absent; only copy 0 is then given a tool number and
  // corrector.
  std::fill(r.copyT, r.copyT + 10, -1);
  std::fill(r.copyD, r.copyD + 10, -1);
  r.copyT[0] = r.copyD[0] = t;
  r.copyLife[0] = 150.0;
  return r;
}

int CopyText(char* buffer, int size, const std::string& text) {
  // Rejecting size 0 here keeps size - 1 from becoming a huge unsigned count below.
  if (buffer == nullptr || size <= 0) return 0;
  // Leaves room for the NUL: "BRACKET" in a 4-byte buffer gives n = 3 and the text "BRA".
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return 1;
}

void Box(const double from[6], double* a, double* b, double* c, double* d, double* e, double* f) {
  *a = from[0], *b = from[1], *c = from[2], *d = from[3], *e = from[4], *f = from[5];
}

}  // namespace

// The callbacks the module calls, exported from this program (ENABLE_EXPORTS).
extern "C" {
int TenoGetNbLayer(Job* j) { return static_cast<int>(j->layers.size()); }
Lay* TenoGetLayer(Job* j, int i) { return &j->layers.at(static_cast<std::size_t>(i)); }
int TenoGetNbPcr(Lay* lay) { return static_cast<int>(lay->toolpaths.size()); }
Pcr* TenoGetPcr(Lay* lay, int i) { return &lay->toolpaths.at(static_cast<std::size_t>(i)); }
int TenoOpenPcr(Pcr* p) { return p->next = 0, 1; }
int TenoRewindPcr(Pcr* p) { return p->next = 0, 1; }
int TenoGetNextData(Pcr* p, PathRecord* record) {
  if (p->next >= p->moves.size()) return 0;
  const Move& m = p->moves[p->next++];
  record->bytes[0] = m.type;
  // Fills bytes 1 to 24, and the centre bytes 25 to 48, which with the type byte makes the 49
  // bytes the module reads. The doubles are unaligned there, hence memcpy.
  std::memcpy(record->bytes + 1, m.end, sizeof m.end);  // little-endian doubles
  std::memcpy(record->bytes + 25, m.centre, sizeof m.centre);
  return 1;
}
int TenoClosePcr(Pcr*) { return 1; }
// The module may pass a null toolpath before the first one starts; the buffer then keeps its
// preset text.
int TenoGetPcrName(Pcr* p, char* b, int n) { return p != nullptr && CopyText(b, n, p->name); }
int TenoGetPcrFileName(Pcr* p, char* b, int n) { return p != nullptr && CopyText(b, n, p->inputFile); }
int TenoGetToolName(Pcr* p, char* b, int n) { return CopyText(b, n, p->tool); }
int TenoGetToolColor(Pcr*) { return -1; }  // no colours in this job
int TenoGetToolColorName(Pcr*, char* b, int n) { return CopyText(b, n, ""); }
int TenoGetToolColorInfosSlice(int, int, double*, double*, double*, double*) { return 0; }
int TenoGetMinMaxPcr(Pcr* p, double* a, double* b, double* c, double* d, double* e, double* f) {
  return Box(p->box, a, b, c, d, e, f), 1;
}
int TenoGetPosOfMaterial(Job* j, double* a, double* b, double* c, double* d, double* e, double* f) {
  return Box(j->material, a, b, c, d, e, f), 1;
}
FileOut* TenoGetNewFileOut(Job* j) {
  auto file = std::make_unique<FileOut>();
  // The size is read before the push, so the first file is BRACKET-1.nc.
  file->path = j->outDir + "/" + j->outputName + "-" + std::to_string(j->files.size() + 1) + ".nc";
  j->files.push_back(std::move(file));
  return j->files.back().get();
}
int TenoOpenFileOut(FileOut* f) {
  // Binary mode keeps line ends and binary motion records byte for byte.
  f->stream.open(f->path, std::ios::binary);
  return f->stream.is_open() ? 1 : 0;
}
int TenoWriteFileOut(FileOut* f, const char* data, int length) {
  return f->stream.write(data, length) ? 1 : 0;
}
int TenoCloseFileOut(FileOut* f) {
  f->stream.close();
  // A failed flush on closing sets the stream's fail state, and an earlier write failure is still
  // set, so this one test reports both.
  if (!f->stream) std::fprintf(stderr, "host-cpp: %s could not be written\n", f->path.c_str());
  return f->stream ? 1 : 0;
}
int TenoGetOutNameMode(FileOut* f, char* b, int n) { return CopyText(b, n, f->path); }
int TenoGetDossierOutName(Job* j, char* b, int n) { return CopyText(b, n, j->outputName); }
const char* TenoGetFormatMessage(int) { return nullptr; }  // every message as "Message N"
int TenoMsg(Job*, const char* text) { return std::fprintf(stderr, "host-cpp: %s\n", text), 1; }
int OutilGet(const char* name, TOutil* record) {
  auto it = job.tools.find(name);
  return it == job.tools.end() ? 0 : (*record = it->second, 1);
}
// Replaces the whole record, which carries the booked cut length into the next OutilGet; an
// unknown name would be added.
int OutilSave(const char* name, const TOutil* record) { return job.tools[name] = *record, 1; }
double OutilGetR(const TOutil* record, double) { return record->dim0 / 2; }  // flat end mills
}

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s PROFILE SECTION OUTDIR\n", argv[0]);
    return 2;
  }
  job = MakeJob();
  job.outDir = argv[3];
  job.tools = {{"EM6", FlatTool(0.006, 0.002, 3)}, {"EM4", FlatTool(0.004, 0.0015, 4)}};
  void* module = dlopen(USIPOST_MODULE, RTLD_NOW | RTLD_LOCAL);
  // Skipping dlsym after a failed load leaves the dlopen error for dlerror, so one check below
  // serves both failures.
  auto exporte = module == nullptr ? nullptr
                                   : reinterpret_cast<UsiExporteFunction>(dlsym(module, USIPOST_ENTRY_SYMBOL));
  if (exporte == nullptr) {
    std::fprintf(stderr, "host-cpp: %s\n", dlerror());
    return 2;
  }
  const int status = exporte(argv[1], argv[2], &job);
  // The length comes from the record the module stored through OutilSave; the count covers files
  // handed out, even if the export failed.
  std::printf("%s: %zu program(s); EM6 copy 1 has cut %.4f m\n", status == 1 ? "exported" : "failed",
              job.files.size(), job.tools["EM6"].copyUsed[0]);
  dlclose(module);
  return status == 1 ? 0 : 1;
}
