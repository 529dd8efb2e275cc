/* A complete host of the usipost module in C: it serves a small job held in static arrays (one
 * layer, two toolpaths of lines and arcs), keeps its tools in memory, writes each program to a
 * file and prints the module's messages. Build and run: see README.md beside this file. */
#include <usipost/host_api.h>

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ---- The job: plain data, in metres ------------------------------------------------------ */

enum { RAPID = 0, LINE = 1, CW = 2, CCW = 3 };
typedef struct Move {
  unsigned char type;
  double end[3];
  double centre[3]; /* arcs only */
} Move;

static const Move kSlot[] = {
    {RAPID, {0.02, 0.02, 0.005}, {0, 0, 0}},
    {LINE, {0.02, 0.02, -0.003}, {0, 0, 0}},
    {LINE, {0.08, 0.02, -0.003}, {0, 0, 0}},
    {CCW, {0.08, 0.06, -0.003}, {0.08, 0.04, -0.003}},
    {LINE, {0.02, 0.06, -0.003}, {0, 0, 0}},
    {RAPID, {0.02, 0.06, 0.005}, {0, 0, 0}},
};
static const Move kHole[] = {
    {RAPID, {0.14, 0.04, 0.005}, {0, 0, 0}},
    {LINE, {0.14, 0.04, -0.004}, {0, 0, 0}},
    {CW, {0.12, 0.04, -0.004}, {0.13, 0.04, -0.004}},
    {CW, {0.14, 0.04, -0.004}, {0.13, 0.04, -0.004}},
    {RAPID, {0.14, 0.04, 0.005}, {0, 0, 0}},
};

/* The host completes the interface's opaque types with its own state. */
struct Pcr {
  const char* name;
  const char* inputFile;
  const char* tool;
  const Move* moves;
  int count;
  double box[6]; /* xmin, ymin, zmin, xmax, ymax, zmax, arcs included */
  int next;      /* the move the next read hands out */
  int open;
};
struct Lay {
  struct Pcr* toolpaths;
  int count;
};
struct FileOut {
  char path[512];
  FILE* stream;
};
struct Job {
  const char* outputName;
  double material[6];
  struct Lay* layers;
  int count;
  const char* outDir;
  struct FileOut files[16];
  int fileCount;
};

static struct Pcr toolpaths[] = {
    {"Slot", "bracket.dxf", "EM6", kSlot, 6, {0.02, 0.02, -0.003, 0.10, 0.06, 0.005}, 0, 0},
    {"Hole", "bracket.dxf", "EM4", kHole, 5, {0.12, 0.03, -0.004, 0.14, 0.05, 0.005}, 0, 0},
};
static struct Lay layers[] = {{toolpaths, 2}};
static struct Job job = {"BRACKET", {0, 0, -0.01, 0.16, 0.08, 0}, layers, 1, ".", {{"", 0}}, 0};

/* ---- The tool database, in memory -------------------------------------------------------- */

typedef struct Tool {
  const char* name;
  TOutil record;
} Tool;
static Tool tools[2];

static void AddTool(Tool* tool, const char* name, double diameter, double cutDepth, int t) {
  TOutil* r = &tool->record;
  int i;
  memset(r, 0, sizeof *r);
  tool->name = name;
  r->kind = 1; /* flat */
  r->dim0 = diameter;
  r->dim3 = 0.022;
  strcpy(r->reference, "FEM-C");
  strcpy(r->supplier, "Atelier Outils");
  r->maxCutDepth = cutDepth;
  r->feedCut = 3.0;
  r->feedFast = 20.0;
  r->feedMin = 0.5;
  r->feedMax = 6.0;
  r->feedSecond = 2.5;
  r->feedPlunge = 1.0;
  r->speedNominal = 18000;
  r->speedMin = 8000;
  r->speedMax = 24000;
  r->cuttingSpeed = 300;
  r->teeth = 2;
  r->feedPerTooth = 0.00005;
  for (i = 0; i < 10; ++i) r->copyT[i] = r->copyD[i] = -1;
  r->copyT[0] = r->copyD[0] = t;
  r->copyLife[0] = 150.0;
}

static Tool* FindTool(const char* name) {
  size_t i;
  for (i = 0; i < sizeof tools / sizeof tools[0]; ++i) {
    if (strcmp(tools[i].name, name) == 0) return &tools[i];
  }
  return NULL;
}

/* ---- The callbacks the module calls (exported from this program with -rdynamic) ---------- */

static int CopyText(char* buffer, int size, const char* text) {
  if (buffer == NULL || size <= 0) return 0;
  strncpy(buffer, text, (size_t)size - 1);
  buffer[size - 1] = '\0';
  return 1;
}

static void PutDouble(unsigned char* at, double v) { memcpy(at, &v, sizeof v); } /* little-endian */

int TenoGetNbLayer(Job* j) { return j->count; }
Lay* TenoGetLayer(Job* j, int index) { return index >= 0 && index < j->count ? &j->layers[index] : NULL; }
int TenoGetNbPcr(Lay* lay) { return lay == NULL ? 0 : lay->count; }
Pcr* TenoGetPcr(Lay* lay, int index) {
  return lay != NULL && index >= 0 && index < lay->count ? &lay->toolpaths[index] : NULL;
}
int TenoOpenPcr(Pcr* p) {
  p->open = 1;
  p->next = 0;
  return 1;
}
int TenoRewindPcr(Pcr* p) {
  p->next = 0;
  return p->open;
}
int TenoGetNextData(Pcr* p, PathRecord* record) {
  const Move* m;
  int i;
  if (!p->open || p->next >= p->count) return 0;
  m = &p->moves[p->next++];
  record->bytes[0] = m->type;
  for (i = 0; i < 3; ++i) {
    PutDouble(record->bytes + 1 + 8 * i, m->end[i]);
    PutDouble(record->bytes + 25 + 8 * i, m->centre[i]);
  }
  return 1;
}
int TenoClosePcr(Pcr* p) {
  p->open = 0;
  return 1;
}
int TenoGetPcrName(Pcr* p, char* buffer, int size) { return p != NULL && CopyText(buffer, size, p->name); }
int TenoGetPcrFileName(Pcr* p, char* buffer, int size) {
  return p != NULL && CopyText(buffer, size, p->inputFile);
}
int TenoGetToolName(Pcr* p, char* buffer, int size) { return CopyText(buffer, size, p->tool); }
int TenoGetToolColor(Pcr* p) { /* no colours in this job */
  (void)p;
  return -1;
}
int TenoGetToolColorName(Pcr* p, char* buffer, int size) { return p != NULL && CopyText(buffer, size, ""); }
int TenoGetToolColorInfosSlice(int colour, int slice, double* a, double* b, double* c, double* d) {
  (void)colour, (void)slice, (void)a, (void)b, (void)c, (void)d;
  return 0;
}
int TenoGetMinMaxPcr(Pcr* p, double* xmin, double* ymin, double* zmin, double* xmax, double* ymax,
                     double* zmax) {
  *xmin = p->box[0], *ymin = p->box[1], *zmin = p->box[2];
  *xmax = p->box[3], *ymax = p->box[4], *zmax = p->box[5];
  return 1;
}
int TenoGetPosOfMaterial(Job* j, double* xmin, double* ymin, double* zmin, double* xmax,
                         double* ymax, double* zmax) {
  *xmin = j->material[0], *ymin = j->material[1], *zmin = j->material[2];
  *xmax = j->material[3], *ymax = j->material[4], *zmax = j->material[5];
  return 1;
}

/* Output files are named JOB-N.nc in the output folder, N counting from 1. */
FileOut* TenoGetNewFileOut(Job* j) {
  FileOut* f;
  if (j->fileCount >= 16) return NULL;
  f = &j->files[j->fileCount++];
  snprintf(f->path, sizeof f->path, "%s/%s-%d.nc", j->outDir, j->outputName, j->fileCount);
  f->stream = NULL;
  return f;
}
int TenoOpenFileOut(FileOut* f) {
  f->stream = fopen(f->path, "wb");
  return f->stream != NULL ? 1 : 0;
}
int TenoWriteFileOut(FileOut* f, const char* data, int length) {
  return f->stream != NULL && fwrite(data, 1, (size_t)length, f->stream) == (size_t)length;
}
int TenoCloseFileOut(FileOut* f) {
  int ok = f->stream != NULL && fclose(f->stream) == 0;
  if (!ok) fprintf(stderr, "host-c: %s could not be written\n", f->path);
  f->stream = NULL;
  return ok;
}
int TenoGetOutNameMode(FileOut* f, char* buffer, int size) { return CopyText(buffer, size, f->path); }
int TenoGetDossierOutName(Job* j, char* buffer, int size) { return CopyText(buffer, size, j->outputName); }

/* Texts for a few message numbers (docs/messages.md); each takes the module's arguments. The
 * others reach the user as "Message N". */
const char* TenoGetFormatMessage(int number) {
  switch (number) {
    case 1: return "Toolpath %s cannot be opened";
    case 7: return "Toolpath %s: tool %s could not be stored in the tool database";
    case 8: return "Write failure on \"%s\" (program %d, %d blocks in the file)";
    case 40: return "Toolpath %s: tool %s is unknown to the tool database";
    default: return NULL;
  }
}
int TenoMsg(Job* j, const char* text) {
  (void)j;
  fprintf(stderr, "host-c: %s\n", text);
  return 1;
}

int OutilGet(const char* name, TOutil* record) {
  Tool* tool = FindTool(name);
  if (tool == NULL) return 0;
  *record = tool->record;
  return 1;
}
int OutilSave(const char* name, const TOutil* record) {
  Tool* tool = FindTool(name);
  if (tool == NULL) return 0;
  tool->record = *record;
  return 1;
}
double OutilGetR(const TOutil* record, double depth) {
  (void)depth;
  return record->dim0 / 2; /* flat end mills only */
}

/* ---- Loading the module and exporting ---------------------------------------------------- */

int main(int argc, char** argv) {
  void* module;
  UsiExporteFunction exporte;
  int status;
  if (argc != 4) {
    fprintf(stderr, "usage: %s PROFILE SECTION OUTDIR\n", argv[0]);
    return 2;
  }
  AddTool(&tools[0], "EM6", 0.006, 0.002, 3);
  AddTool(&tools[1], "EM4", 0.004, 0.0015, 4);
  job.outDir = argv[3];

  /* RTLD_NOW: every callback above must be found now, in this program's exported symbols. */
  module = dlopen(USIPOST_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (module == NULL) {
    fprintf(stderr, "host-c: %s\n", dlerror());
    return 2;
  }
  *(void**)&exporte = dlsym(module, USIPOST_ENTRY_SYMBOL);
  if (exporte == NULL) {
    fprintf(stderr, "host-c: %s\n", dlerror());
    return 2;
  }
  status = exporte(argv[1], argv[2], &job);
  printf("%s: %d program(s); EM6 copy 1 has cut %.4f m\n", status == 1 ? "exported" : "failed",
         job.fileCount, tools[0].record.copyUsed[0]);
  dlclose(module);
  return status == 1 ? 0 : 1;
}
