/* A host's use of the interface, compiled as C99 and as C++17 with every warning an error: each
 * callback taken as a pointer of its exact type (a different type fails to compile), the entry
 * reached through its symbol name and pointer type, and the records' sizes. */
#include <usipost/host_api.h>

#include <dlfcn.h>

int (*const getNbLayer)(Job*) = TenoGetNbLayer;
Lay* (*const getLayer)(Job*, int) = TenoGetLayer;
int (*const getNbPcr)(Lay*) = TenoGetNbPcr;
Pcr* (*const getPcr)(Lay*, int) = TenoGetPcr;
int (*const openPcr)(Pcr*) = TenoOpenPcr;
int (*const rewindPcr)(Pcr*) = TenoRewindPcr;
int (*const getNextData)(Pcr*, PathRecord*) = TenoGetNextData;
int (*const closePcr)(Pcr*) = TenoClosePcr;
int (*const getPcrName)(Pcr*, char*, int) = TenoGetPcrName;
int (*const getPcrFileName)(Pcr*, char*, int) = TenoGetPcrFileName;
int (*const getToolName)(Pcr*, char*, int) = TenoGetToolName;
int (*const getToolColor)(Pcr*) = TenoGetToolColor;
int (*const getToolColorName)(Pcr*, char*, int) = TenoGetToolColorName;
int (*const getToolColorInfosSlice)(int, int, double*, double*, double*, double*) =
    TenoGetToolColorInfosSlice;
int (*const getMinMaxPcr)(Pcr*, double*, double*, double*, double*, double*, double*) =
    TenoGetMinMaxPcr;
int (*const getPosOfMaterial)(Job*, double*, double*, double*, double*, double*, double*) =
    TenoGetPosOfMaterial;
FileOut* (*const getNewFileOut)(Job*) = TenoGetNewFileOut;
int (*const openFileOut)(FileOut*) = TenoOpenFileOut;
int (*const writeFileOut)(FileOut*, const char*, int) = TenoWriteFileOut;
int (*const closeFileOut)(FileOut*) = TenoCloseFileOut;
int (*const getOutNameMode)(FileOut*, char*, int) = TenoGetOutNameMode;
int (*const getDossierOutName)(Job*, char*, int) = TenoGetDossierOutName;
const char* (*const getFormatMessage)(int) = TenoGetFormatMessage;
int (*const msg)(Job*, const char*) = TenoMsg;
int (*const outilGet)(const char*, TOutil*) = OutilGet;
int (*const outilSave)(const char*, const TOutil*) = OutilSave;
double (*const outilGetR)(const TOutil*, double) = OutilGetR;

#ifdef __cplusplus
/* In C++ the declared entry is the one the pointer type calls. */
UsiExporteFunction const declaredEntry = UsiExporte;
#endif

int RunEntry(void* module, const char* profile, const char* section, Job* job) {
  UsiExporteFunction entry;
  *(void**)&entry = dlsym(module, USIPOST_ENTRY_SYMBOL);
  return entry == NULL ? -1 : entry(profile, section, job);
}

typedef char record_sizes_hold[sizeof(PathRecord) == 100 && sizeof(TOutil) == 888 &&
                                        USIPOST_PATH_RECORD_BYTES == 49 && USIPOST_HOST_ABI >= 1
                                    ? 1
                                    : -1];
