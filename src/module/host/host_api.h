// The host application's interface library and tool database, as the module calls them.
// Every function here is provided by the host process at load time; the module only declares
// them (extern "C") and leaves them undefined. Other hosts are built against exactly these.
#pragma once

#include <cstddef>
#include <cstdint>

struct Job;      // opaque: the machining job being exported
struct Lay;      // opaque: one layer of the job
struct Pcr;      // opaque: one toolpath of a layer
struct FileOut;  // opaque: one output file owned by the host

// The host's path-data record: the module reserves 100 bytes and reads the first 49
// (type byte, then six packed little-endian doubles). Read it with memcpy, never by casting.
struct PathRecord {
  unsigned char bytes[100];
};

// One profile step of a tool: a depth and the tool radius at that depth.
struct ToolStep {
  double z;  // depth of the step
  double r;  // radius at that depth
};

// The tool database's 888-byte record of one tool. Only the members the module uses are named;
// the padding between them is explicit so every member sits at the host's offset.
struct TOutil {
  std::uint8_t reserved0[4];    // 0: not used by the module
  std::int32_t kind;            // 4: tool kind, printed by a tool code
  double dim0;                  // 8: first dimension
  double angle1;                // 16: angle, radians
  double dim2;                  // 24: third dimension (tool table)
  double dim3;                  // 32: fourth dimension
  std::int32_t toolStepCount;   // 40: valid entries of toolSteps
  std::uint8_t reserved44[4];   // 44
  ToolStep toolSteps[20];       // 48: profile steps, depth then radius
  char reference[64];           // 368: text, not necessarily NUL-terminated
  char supplier[64];            // 432: text, not necessarily NUL-terminated
  std::uint8_t reserved496[16]; // 496
  double maxCutDepth;           // 512: pass depth and cut depth
  std::uint8_t reserved520[16]; // 520
  double feedCut;               // 536: F0 when computed feeds are off
  double feedFast;              // 544: F3
  double feedMin;               // 552: lower bound of a computed F0
  double feedMax;               // 560: upper bound of a computed F0
  double feedSecond;            // 568: F1
  double feedPlunge;            // 576: F2
  double speedNominal;          // 584: spindle speed when computed speeds are off
  double speedMin;              // 592: lower bound of a computed speed
  double speedMax;              // 600: upper bound of a computed speed
  double cuttingSpeed;          // 608: surface speed
  std::int32_t teeth;           // 616: number of teeth
  std::uint8_t reserved620[20]; // 620
  double feedPerTooth;          // 640: feed per tooth and revolution
  std::int32_t copyT[10];       // 648: tool number of each copy, negative = no copy
  std::int32_t copyD[10];       // 688: corrector of each copy, negative = same as copyT
  double copyLife[10];          // 728: usable length of each copy
  double copyUsed[10];          // 808: length already cut by each copy
};

static_assert(sizeof(ToolStep) == 16);
static_assert(offsetof(TOutil, kind) == 4);
static_assert(offsetof(TOutil, dim0) == 8);
static_assert(offsetof(TOutil, angle1) == 16);
static_assert(offsetof(TOutil, dim2) == 24);
static_assert(offsetof(TOutil, dim3) == 32);
static_assert(offsetof(TOutil, toolStepCount) == 40);
static_assert(offsetof(TOutil, toolSteps) == 48);
static_assert(offsetof(TOutil, reference) == 368);
static_assert(offsetof(TOutil, supplier) == 432);
static_assert(offsetof(TOutil, maxCutDepth) == 512);
static_assert(offsetof(TOutil, feedCut) == 536);
static_assert(offsetof(TOutil, feedFast) == 544);
static_assert(offsetof(TOutil, feedMin) == 552);
static_assert(offsetof(TOutil, feedMax) == 560);
static_assert(offsetof(TOutil, feedSecond) == 568);
static_assert(offsetof(TOutil, feedPlunge) == 576);
static_assert(offsetof(TOutil, speedNominal) == 584);
static_assert(offsetof(TOutil, speedMin) == 592);
static_assert(offsetof(TOutil, speedMax) == 600);
static_assert(offsetof(TOutil, cuttingSpeed) == 608);
static_assert(offsetof(TOutil, teeth) == 616);
static_assert(offsetof(TOutil, feedPerTooth) == 640);
static_assert(offsetof(TOutil, copyT) == 648);
static_assert(offsetof(TOutil, copyD) == 688);
static_assert(offsetof(TOutil, copyLife) == 728);
static_assert(offsetof(TOutil, copyUsed) == 808);
static_assert(sizeof(TOutil) == 888);

extern "C" {
int TenoGetNbLayer(Job*);
Lay* TenoGetLayer(Job*, int index);
int TenoGetNbPcr(Lay*);
Pcr* TenoGetPcr(Lay*, int index);
int TenoOpenPcr(Pcr*);
int TenoRewindPcr(Pcr*);
int TenoGetNextData(Pcr*, PathRecord*);
int TenoClosePcr(Pcr*);
int TenoGetPcrName(Pcr*, char* buffer, int size);
int TenoGetPcrFileName(Pcr*, char* buffer, int size);
int TenoGetToolName(Pcr*, char* buffer, int size);
int TenoGetToolColor(Pcr*);
int TenoGetToolColorName(Pcr*, char* buffer, int size);
int TenoGetToolColorInfosSlice(int colour, int slice, double* a, double* b, double* c, double* d);
int TenoGetMinMaxPcr(Pcr*, double* xmin, double* ymin, double* zmin, double* xmax, double* ymax,
                     double* zmax);
int TenoGetPosOfMaterial(Job*, double* xmin, double* ymin, double* zmin, double* xmax, double* ymax,
                         double* zmax);
FileOut* TenoGetNewFileOut(Job*);
int TenoOpenFileOut(FileOut*);
int TenoWriteFileOut(FileOut*, const char* data, int length);
int TenoCloseFileOut(FileOut*);
int TenoGetOutNameMode(FileOut*, char* buffer, int size);
int TenoGetDossierOutName(Job*, char* buffer, int size);
const char* TenoGetFormatMessage(int number);
int TenoMsg(Job*, const char* text);
int OutilGet(const char* name, TOutil* record);
int OutilSave(const char* name, const TOutil* record);
double OutilGetR(const TOutil* record, double depth);
}
