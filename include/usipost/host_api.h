/* The host interface of the usipost module (libusipost.so), for C and C++ hosts: the data the
 * module and the host exchange, every function the host process must provide (the module leaves
 * them undefined and finds them at load time), and the module's one entry point. The guide is
 * docs/host-interface.md; its callback list is made from the comments of this file. */
#ifndef USIPOST_HOST_API_H
#define USIPOST_HOST_API_H

#include <stddef.h>
#include <stdint.h>

/* The version of this interface the module carries ("abi N" in usipost --version): raised
 * whenever a change here would break a host built before it. */
#define USIPOST_HOST_ABI 1

/* Opaque handles: the host gives them out and the module hands them back unchanged. */
typedef struct Job Job;         /* the machining job being exported */
typedef struct Lay Lay;         /* one layer of the job */
typedef struct Pcr Pcr;         /* one toolpath of a layer */
typedef struct FileOut FileOut; /* one output file owned by the host */

/* One path record as the host hands it out: the module reserves 100 bytes and reads the first
 * 49, packed with no padding: the type byte (0 rapid, 1 line, 2 clockwise arc, 3
 * counter-clockwise arc), then the end point x, y, z and the second point (the arc's centre)
 * x, y, z as little-endian IEEE-754 doubles at offsets 1, 9, 17, 25, 33 and 41. Write the
 * doubles with memcpy, never through a cast pointer: they are not aligned. */
#define USIPOST_PATH_RECORD_BYTES 49
typedef struct PathRecord {
  unsigned char bytes[100];
} PathRecord;

/* One profile step of a tool: a depth and the tool radius at that depth. */
typedef struct ToolStep {
  double z; /* depth of the step */
  double r; /* radius at that depth */
} ToolStep;

/* The tool database's 888-byte record of one tool. Only the members the module uses are named;
 * the padding between them is explicit so every member sits at the database's offset. */
typedef struct TOutil {
  uint8_t reserved0[4];    /* 0: not used by the module */
  int32_t kind;            /* 4: tool kind, printed by a tool code */
  double dim0;             /* 8: first dimension */
  double angle1;           /* 16: angle, radians */
  double dim2;             /* 24: third dimension (tool table) */
  double dim3;             /* 32: fourth dimension */
  int32_t toolStepCount;   /* 40: valid entries of toolSteps */
  uint8_t reserved44[4];   /* 44 */
  ToolStep toolSteps[20];  /* 48: profile steps, depth then radius */
  char reference[64];      /* 368: text, not necessarily NUL-terminated */
  char supplier[64];       /* 432: text, not necessarily NUL-terminated */
  uint8_t reserved496[16]; /* 496 */
  double maxCutDepth;      /* 512: pass depth and cut depth */
  uint8_t reserved520[16]; /* 520 */
  double feedCut;          /* 536: F0 when computed feeds are off */
  double feedFast;         /* 544: F3 */
  double feedMin;          /* 552: lower bound of a computed F0 */
  double feedMax;          /* 560: upper bound of a computed F0 */
  double feedSecond;       /* 568: F1 */
  double feedPlunge;       /* 576: F2 */
  double speedNominal;     /* 584: spindle speed when computed speeds are off */
  double speedMin;         /* 592: lower bound of a computed speed */
  double speedMax;         /* 600: upper bound of a computed speed */
  double cuttingSpeed;     /* 608: surface speed */
  int32_t teeth;           /* 616: number of teeth */
  uint8_t reserved620[20]; /* 620 */
  double feedPerTooth;     /* 640: feed per tooth and revolution */
  int32_t copyT[10];       /* 648: tool number of each copy, negative = no copy */
  int32_t copyD[10];       /* 688: corrector of each copy, negative = same as copyT */
  double copyLife[10];     /* 728: usable length of each copy */
  double copyUsed[10];     /* 808: length already cut by each copy */
} TOutil;

/* The layout the module was built for, checked wherever this file is compiled. */
#if defined(__cplusplus)
#define USIPOST_LAYOUT_CHECK(name, condition) static_assert(condition, #name)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define USIPOST_LAYOUT_CHECK(name, condition) _Static_assert(condition, #name)
#else
#define USIPOST_LAYOUT_CHECK(name, condition) \
  typedef char usipost_layout_check_##name[(condition) ? 1 : -1]
#endif
USIPOST_LAYOUT_CHECK(tool_step, sizeof(ToolStep) == 16);
USIPOST_LAYOUT_CHECK(kind, offsetof(TOutil, kind) == 4);
USIPOST_LAYOUT_CHECK(dim0, offsetof(TOutil, dim0) == 8);
USIPOST_LAYOUT_CHECK(angle1, offsetof(TOutil, angle1) == 16);
USIPOST_LAYOUT_CHECK(dim2, offsetof(TOutil, dim2) == 24);
USIPOST_LAYOUT_CHECK(dim3, offsetof(TOutil, dim3) == 32);
USIPOST_LAYOUT_CHECK(tool_step_count, offsetof(TOutil, toolStepCount) == 40);
USIPOST_LAYOUT_CHECK(tool_steps, offsetof(TOutil, toolSteps) == 48);
USIPOST_LAYOUT_CHECK(reference, offsetof(TOutil, reference) == 368);
USIPOST_LAYOUT_CHECK(supplier, offsetof(TOutil, supplier) == 432);
USIPOST_LAYOUT_CHECK(max_cut_depth, offsetof(TOutil, maxCutDepth) == 512);
USIPOST_LAYOUT_CHECK(feed_cut, offsetof(TOutil, feedCut) == 536);
USIPOST_LAYOUT_CHECK(feed_fast, offsetof(TOutil, feedFast) == 544);
USIPOST_LAYOUT_CHECK(feed_min, offsetof(TOutil, feedMin) == 552);
USIPOST_LAYOUT_CHECK(feed_max, offsetof(TOutil, feedMax) == 560);
USIPOST_LAYOUT_CHECK(feed_second, offsetof(TOutil, feedSecond) == 568);
USIPOST_LAYOUT_CHECK(feed_plunge, offsetof(TOutil, feedPlunge) == 576);
USIPOST_LAYOUT_CHECK(speed_nominal, offsetof(TOutil, speedNominal) == 584);
USIPOST_LAYOUT_CHECK(speed_min, offsetof(TOutil, speedMin) == 592);
USIPOST_LAYOUT_CHECK(speed_max, offsetof(TOutil, speedMax) == 600);
USIPOST_LAYOUT_CHECK(cutting_speed, offsetof(TOutil, cuttingSpeed) == 608);
USIPOST_LAYOUT_CHECK(teeth, offsetof(TOutil, teeth) == 616);
USIPOST_LAYOUT_CHECK(feed_per_tooth, offsetof(TOutil, feedPerTooth) == 640);
USIPOST_LAYOUT_CHECK(copy_t, offsetof(TOutil, copyT) == 648);
USIPOST_LAYOUT_CHECK(copy_d, offsetof(TOutil, copyD) == 688);
USIPOST_LAYOUT_CHECK(copy_life, offsetof(TOutil, copyLife) == 728);
USIPOST_LAYOUT_CHECK(copy_used, offsetof(TOutil, copyUsed) == 808);
USIPOST_LAYOUT_CHECK(tool_record, sizeof(TOutil) == 888);
#undef USIPOST_LAYOUT_CHECK

/* The host's functions. Unless said otherwise: a handle argument is one the host gave out;
 * a buffer the module passes is the module's own, valid for the call only; a text buffer of
 * `size` bytes is taken with the text cut to size - 1 bytes and a terminating NUL, and the
 * module has zero-filled it (or preset a default text) before the call, so a host that writes
 * nothing leaves that; the module ignores the value of a call whose result is not described. */
#ifdef __cplusplus
extern "C" {
#endif

/* --- The job ------------------------------------------------------------------------------ */

/* The number of layers of the job. Asked three times per export: by the pre-scan of the tools,
 * by the extents of the job and by the walk over the layers (even when the job's output file
 * could not be opened). 0 or less: nothing to export. */
int TenoGetNbLayer(Job* job);

/* The layer at `index`, 0 to TenoGetNbLayer - 1, in the order the layers are exported; the
 * handle is passed to TenoGetNbPcr and TenoGetPcr. Asked in each of the three walks. */
Lay* TenoGetLayer(Job* job, int index);

/* The number of toolpaths of a layer. A layer with none is skipped: it writes no file and no
 * layer block. */
int TenoGetNbPcr(Lay* lay);

/* The toolpath at `index`, 0 to TenoGetNbPcr - 1. A null answer stops the export during the
 * walk (host message 0) and leaves the toolpath out of the pre-scan and the extents. */
Pcr* TenoGetPcr(Lay* lay, int index);

/* Opens a toolpath for reading its records from the first; 0 when it cannot be opened, any
 * other value when open. During the walk a 0 stops the export (host message 1); the pre-scan
 * skips the toolpath, and the extents skip it and still call TenoClosePcr. At most one
 * toolpath is open at a time. */
int TenoOpenPcr(Pcr* pcr);

/* Starts the open toolpath's records again from the first: once before each depth pass, the
 * first included. 0 when it cannot: the export stops (host message 3, "Can't rewind"). */
int TenoRewindPcr(Pcr* pcr);

/* Copies the open toolpath's next record into `record` (the module's 100 bytes; fill at least
 * the first USIPOST_PATH_RECORD_BYTES) and answers non-zero; 0 at the end of the records, when
 * the module leaves `record` unread. The hot call: once per record and depth pass. */
int TenoGetNextData(Pcr* pcr, PathRecord* record);

/* Closes a toolpath: after its last pass, after each pre-scan visit, after each extent visit
 * (there also when the open failed) and when an export stops with the toolpath open. */
int TenoClosePcr(Pcr* pcr);

/* The toolpath's name, for messages and the name codes of the templates (buffers of 64 bytes;
 * 260 for one message). Before the first toolpath a name code passes a null `pcr`: answer
 * nothing. */
int TenoGetPcrName(Pcr* pcr, char* buffer, int size);

/* The name of the file the toolpath was made from, for a name code (260 bytes; preset
 * "INPUT"). A null `pcr` as for TenoGetPcrName. */
int TenoGetPcrFileName(Pcr* pcr, char* buffer, int size);

/* The name of the toolpath's tool, the key the module passes to OutilGet and OutilSave (128
 * bytes). Asked when the toolpath is started and in the pre-scan. */
int TenoGetToolName(Pcr* pcr, char* buffer, int size);

/* The toolpath's colour number, negative for none (the colour name codes then print
 * COL_NOT_DEF). Asked when the toolpath is started. */
int TenoGetToolColor(Pcr* pcr);

/* The name of the toolpath's colour (128 bytes), asked only when TenoGetToolColor gave a
 * colour. */
int TenoGetToolColorName(Pcr* pcr, char* buffer, int size);

/* The values of colour `colour` for slice 0 (the only slice asked): `a` the feed, `b` the
 * second feed, `c` not used, `d` the dwell, in the host's units. Asked when the toolpath has a
 * colour and the profile takes feeds (UseFfromColor) or the dwell (UseTempoFromColor) from it;
 * the four outputs are the module's and start at 0, and a host that leaves them gives 0. */
int TenoGetToolColorInfosSlice(int colour, int slice, double* a, double* b, double* c, double* d);

/* The toolpath's box in the host's units, arcs included, into the module's six doubles;
 * non-zero when given, 0 when the toolpath has none (it is then left out of the layer's and
 * the job's extents and is not checked against the machine travel). Asked with the toolpath
 * open. */
int TenoGetMinMaxPcr(Pcr* pcr, double* xmin, double* ymin, double* zmin, double* xmax,
                     double* ymax, double* zmax);

/* The material's box in the host's units, into the module's six doubles (zeros when left), for
 * the material codes. Asked once per export. */
int TenoGetPosOfMaterial(Job* job, double* xmin, double* ymin, double* zmin, double* xmax,
                         double* ymax, double* zmax);

/* --- Output files ------------------------------------------------------------------------- */

/* A new output file for the next program: one per toolpath, layer or job as the profile's TyUs
 * says, obtained just before it is opened. Null when there is none: the export stops. */
FileOut* TenoGetNewFileOut(Job* job);

/* Opens a file obtained from TenoGetNewFileOut for writing; exactly 1 when open, anything else
 * stops the export. Each file is opened once, and at most one file is open at a time. */
int TenoOpenFileOut(FileOut* file);

/* Appends `length` bytes to the open file: text blocks and 13-byte binary motion records, so
 * the data holds NUL bytes and has no terminator; it is valid for the call only. Non-zero when
 * every byte was taken; 0 stops the export (host message 8). */
int TenoWriteFileOut(FileOut* file, const char* data, int length);

/* Closes the open file once its program is complete, and when an export stops with the file
 * open. The module does not look at the result: a host that fails to keep the bytes reports
 * that itself. */
int TenoCloseFileOut(FileOut* file);

/* The name of an open output file, for a name code (260 bytes; preset "OUTPUT"). */
int TenoGetOutNameMode(FileOut* file, char* buffer, int size);

/* The job's output name, for a name code (500 bytes). */
int TenoGetDossierOutName(Job* job, char* buffer, int size);

/* --- Messages ----------------------------------------------------------------------------- */

/* The printf format of host message `number` (docs/messages.md lists the numbers and the
 * arguments each takes): the module prints its arguments with it, so the format must take
 * exactly those, in that order, or printing reads what was never passed. The text stays the
 * host's; it must stay valid until the next call into the host. Null when the host has no text:
 * the module then sends "Message N". */
const char* TenoGetFormatMessage(int number);

/* A finished message for the user (at most 511 bytes, NUL-terminated, valid for the call only):
 * the module's errors and, with the profile's WithMessage=1, its notes. */
int TenoMsg(Job* job, const char* text);

/* --- The tool database -------------------------------------------------------------------- */

/* Fills `record` (the module's 888 bytes) with the tool named `name` (NUL-terminated, at most
 * 127 bytes); non-zero when found, 0 when the database has no such tool: when the toolpath is
 * started this stops the export (host message 40), in the pre-scan the tool is left out of the
 * tool table. */
int OutilGet(const char* name, TOutil* record);

/* Stores the record of the tool named `name` again, after each toolpath: the same record as
 * OutilGet gave with the length cut booked in copyUsed of the copy used. Non-zero when stored;
 * 0 stops the export (host message 7). */
int OutilSave(const char* name, const TOutil* record);

/* The radius of the tool `record` describes at `depth` above its tip, in the host's units;
 * asked for the cutting data of each toolpath. The database's rule; usipost's own is in
 * docs/tool-database.md. */
double OutilGetR(const TOutil* record, double depth);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* --- The entry ---------------------------------------------------------------------------- */

/* The module's only export: exports the job with the machine profile `profilePath` (an INI
 * file), section `sectionName`; 1 when exported, 0 when not (the reasons went to TenoMsg). It
 * has C++ linkage, so its symbol is the decorated name below: a host finds it with
 *   UsiExporteFunction f; *(void**)&f = dlsym(module, USIPOST_ENTRY_SYMBOL);
 * The module reads the environment for one thing: SOURCE_DATE_EPOCH, a whole non-negative
 * number of seconds, replaces the clock for the date codes. */
#define USIPOST_ENTRY_SYMBOL "_Z10UsiExportePKcS0_P3Job"
typedef int (*UsiExporteFunction)(const char* profilePath, const char* sectionName, Job* job);
#ifdef __cplusplus
int UsiExporte(const char* profilePath, const char* sectionName, Job* job);
#endif

#endif /* USIPOST_HOST_API_H */
