// Placeholder until the in-memory host lands: every host call answers "nothing".
#include "memhost/memory_host.h"
namespace usipost::memhost {
namespace { MemoryHost* installed = nullptr; }
// Keeps only the address: the caller still owns the host, which must outlive every use through
// InstalledHost. A second call replaces the first host.
void InstallHost(MemoryHost& host) { installed = &host; }
MemoryHost* InstalledHost() { return installed; }
// This and the other handle functions return null without consulting `installed`, so installing a
// host does not change their answer.
Job* JobHandle() { return nullptr; }
Lay* LayerHandle(int) { return nullptr; }
Pcr* ToolpathHandle(int, int) { return nullptr; }
const char* MessageFormat(int) { return nullptr; }
TOutil MakeTool(int, int) { return TOutil{}; }
// Writes all six values although the toolpath is ignored, so the caller reads no uninitialised
// extent.
void ComputeExtent(const MemToolpath&, double extent[6]) { for (int i = 0; i < 6; ++i) extent[i] = 0; }
}  // namespace usipost::memhost
extern "C" {
// With no layers, and no toolpaths in TenoGetNbPcr, a caller that loops up to these counts does
// not reach the null handles.
int TenoGetNbLayer(Job*) { return 0; }
Lay* TenoGetLayer(Job*, int) { return nullptr; }
int TenoGetNbPcr(Lay*) { return 0; }
Pcr* TenoGetPcr(Lay*, int) { return nullptr; }
int TenoOpenPcr(Pcr*) { return 0; }
int TenoRewindPcr(Pcr*) { return 0; }
// The record is left unwritten, so its content means nothing after this 0.
int TenoGetNextData(Pcr*, PathRecord*) { return 0; }
int TenoClosePcr(Pcr*) { return 0; }
int TenoGetPcrName(Pcr*, char*, int) { return 0; }
int TenoGetPcrFileName(Pcr*, char*, int) { return 0; }
int TenoGetToolName(Pcr*, char*, int) { return 0; }
int TenoGetToolColor(Pcr*) { return -1; }
int TenoGetToolColorName(Pcr*, char*, int) { return 0; }
int TenoGetToolColorInfosSlice(int, int, double*, double*, double*, double*) { return 0; }
// None of the six outputs is written; a caller has to look at the result before it reads them.
// TenoGetPosOfMaterial behaves the same.
int TenoGetMinMaxPcr(Pcr*, double*, double*, double*, double*, double*, double*) { return 0; }
int TenoGetPosOfMaterial(Job*, double*, double*, double*, double*, double*, double*) { return 0; }
FileOut* TenoGetNewFileOut(Job*) { return nullptr; }
int TenoOpenFileOut(FileOut*) { return 0; }
int TenoWriteFileOut(FileOut*, const char*, int) { return 0; }
int TenoCloseFileOut(FileOut*) { return 0; }
int TenoGetOutNameMode(FileOut*, char*, int) { return 0; }
int TenoGetDossierOutName(Job*, char*, int) { return 0; }
const char* TenoGetFormatMessage(int) { return ""; }
int TenoMsg(Job*, const char*) { return 0; }
int OutilGet(const char*, TOutil*) { return 0; }
int OutilSave(const char*, const TOutil*) { return 0; }
double OutilGetR(const TOutil*, double) { return 0.0; }
}
