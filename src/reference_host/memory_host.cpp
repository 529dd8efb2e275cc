// The reference host's interface library: every host function of host/host_api.h, served from the
// installed MemoryHost. Handles are addresses of the host's own state objects; each call checks
// the handle and the calling order the module must keep, records any breach in `violations`,
// counts the call and fails it when its occurrence is the one asked for in `faults`.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "reference_host/memory_host.h"
#include "reference_host/record_file.h"

namespace usipost::reference_host {
namespace {

enum class OpenState {
  Closed,      // never opened, or closed again
  Open,        // opened and not yet closed
  OpenFailed,  // the last open failed; a close is tolerated (extents close what they tried)
};

struct JobState {
  int unused;  // the job's handle is this object's address
};

struct LayerState {
  int layer;  // index in job.layers
};

struct ToolpathState {
  int layer;                    // index in job.layers
  int index;                    // index in the layer's toolpaths
  OpenState state;              // open or closed
  std::size_t next;             // index of the record the next read returns
  // Made at the first file-backed open and kept for later opens; closing the toolpath closes the
  // reader but does not destroy it.
  std::unique_ptr<RecordFileReader> reader = nullptr;  // open record file of a file-backed toolpath
};

struct FileState {
  int file;                     // index in MemoryHost::files
  enum State { Obtained, Open, OpenFailed, Closed } state;
};

// What the installed host has given out. std::map and unique_ptr keep every handle's address
// stable while more are given out.
struct Runtime {
  // Null while no host is installed; most calls then fail quietly, as there is no list to record a
  // violation in.
  MemoryHost* host = nullptr;
  JobState job{0};
  std::map<const Lay*, std::unique_ptr<LayerState>> layers;
  std::map<std::pair<int, int>, std::unique_ptr<ToolpathState>> toolpaths;
  // These pointers do not own their objects: they point into the states held by `toolpaths` and
  // must be cleared together with them.
  std::map<const Pcr*, ToolpathState*> pcrHandles;  // toolpath handles given out
  std::map<const FileOut*, std::unique_ptr<FileState>> files;
  // The last handle found in each map: an export reads and writes millions of records on the
  // same toolpath and file. Handles are never taken back while installed, so the pair stays
  // true until the maps are cleared.
  const Pcr* lastPcr = nullptr;
  ToolpathState* lastPcrState = nullptr;
  const FileOut* lastFile = nullptr;
  FileState* lastFileState = nullptr;
  // Kept with every change of state, so that an open checks the others in constant time.
  int openToolpaths = 0;  // toolpaths in OpenState::Open
  int openFiles = 0;      // files in FileState::Open
  // The first toolpath of each colour number, as {layer, index}; made at the first colour query
  // that misses, so that a toolpath's query does not walk the job.
  std::map<int, std::pair<int, int>> firstOfColour;
};

// One instance serves the whole process and nothing locks it, so a single host is installed at a
// time and calls must not overlap across threads.
Runtime runtime;

// The cached last handles must go with the maps. The allocator may reuse an address, and a new
// handle equal to a stale lastPcr or lastFile would otherwise be answered with a destroyed state.
void ClearHandles() {
  runtime.layers.clear();
  runtime.toolpaths.clear();
  runtime.pcrHandles.clear();
  runtime.files.clear();
  runtime.lastPcr = nullptr;
  runtime.lastPcrState = nullptr;
  runtime.lastFile = nullptr;
  runtime.lastFileState = nullptr;
  runtime.openToolpaths = 0;
  runtime.openFiles = 0;
  runtime.firstOfColour.clear();
}

// Records the breach and lets the caller decide: some calls fail after it, others carry on so that
// one mistake does not hide what follows.
void Violation(const std::string& text) {
  if (runtime.host != nullptr) runtime.host->violations.push_back(text);
}

void Trace(const std::string& text) {
  if (runtime.host != nullptr && runtime.host->traceCalls) runtime.host->calls.push_back(text);
}

// True when this call is the occurrence `fault` asks to fail (occurrences count from 1).
bool Fails(long long occurrence, int fault) { return fault > 0 && occurrence == fault; }

// A record file that could not be read: the listener hears it, else it is kept.
void InputError(const std::string& text) {
  // Needs an installed host; the callers reach this point only after resolving a handle, which
  // fails without one.
  MemoryHost* host = runtime.host;
  if (host->listener != nullptr && host->listener->inputError != nullptr) {
    host->listener->inputError(host->listener->context, text.c_str());
  } else {
    host->inputErrors.push_back(text);
  }
}

// A record read after refilling the reader's chunk, a read error told; out of the way of the
// reads served from the chunk.
[[gnu::noinline]] int ReadRecordTold(RecordFileReader& reader, PathRecord* record) {
  std::string error;
  // A negative status is a read error and 0 the end of the records; only the error is told, and
  // the status goes back unchanged.
  const int status = ReadRecordAfterRefill(reader, record, &error);
  if (status < 0) InputError(error);
  return status;
}

void Progress(const ToolpathState& t) {
  const HostListener* listener = runtime.host->listener;
  if (listener != nullptr && listener->progress != nullptr) {
    // recordsRead runs on across toolpaths from the installation, so a listener sees a total for
    // the export, not a position in this toolpath.
    listener->progress(listener->context, t.layer, t.index, runtime.host->counts.recordsRead);
  }
}

std::string ToolpathLabel(const ToolpathState& t) {
  return "L" + std::to_string(t.layer) + "P" + std::to_string(t.index);
}

// File labels count from 1 while layer and toolpath labels count from 0: the first file is F1, the
// first toolpath L0P0.
std::string FileLabel(const FileState& f) { return "F" + std::to_string(f.file + 1); }

// The job handle is the address of runtime.job, so it stays the same from one installed host to
// the next.
bool CheckJob(Job* job, const char* call) {
  if (runtime.host == nullptr) return false;
  if (job != reinterpret_cast<Job*>(&runtime.job)) {
    Violation(std::string(call) + ": job handle never given out");
    return false;
  }
  return true;
}

// Goes from handle to state to data. The result points into the job's vector and holds only until
// the layers are changed.
MemLayer* FindLayer(Lay* lay, const char* call) {
  if (runtime.host == nullptr) return nullptr;
  auto it = runtime.layers.find(lay);
  if (it == runtime.layers.end()) {
    Violation(std::string(call) + ": layer handle never given out");
    return nullptr;
  }
  auto& layers = runtime.host->job.layers;
  int index = it->second->layer;
  // The state stores an index, not a pointer, because a test may shrink the job after the handle
  // was given out.
  if (index < 0 || index >= static_cast<int>(layers.size())) {
    Violation(std::string(call) + ": layer " + std::to_string(index) + " no longer exists");
    return nullptr;
  }
  return &layers[index];
}

// The slow path behind FindPcr. Only a handle that was found enters the cache, so an unknown one
// is reported again at each use.
[[gnu::noinline]] ToolpathState* LookUpPcr(Pcr* pcr, const char* call) {
  auto it = runtime.pcrHandles.find(pcr);
  if (it == runtime.pcrHandles.end()) {
    Violation(std::string(call) + ": toolpath handle never given out");
    return nullptr;
  }
  runtime.lastPcr = pcr;
  runtime.lastPcrState = it->second;
  return it->second;
}

inline ToolpathState* FindPcr(Pcr* pcr, const char* call) {
  if (runtime.host == nullptr) return nullptr;
  // The null test matters before the first lookup: lastPcr is then null too, and a null handle
  // would match it and escape being reported.
  if (pcr != nullptr && pcr == runtime.lastPcr) return runtime.lastPcrState;
  return LookUpPcr(pcr, call);
}

[[gnu::noinline]] MemToolpath* ReportVanishedToolpath(const ToolpathState& t, const char* call) {
  Violation(std::string(call) + ": toolpath " + ToolpathLabel(t) + " no longer exists");
  return nullptr;
}

// Looked up on every record read: the check inline, the report out of the way.
inline MemToolpath* ToolpathData(const ToolpathState& t, const char* call) {
  // The indices are checked against the job as it is now, so a toolpath removed after its handle
  // was given out is reported instead of read out of bounds.
  auto& layers = runtime.host->job.layers;
  if (t.layer < static_cast<int>(layers.size()) &&
      t.index < static_cast<int>(layers[t.layer].toolpaths.size())) {
    return &layers[t.layer].toolpaths[t.index];
  }
  return ReportVanishedToolpath(t, call);
}

// The toolpath data behind a handle, or nullptr after recording why there is none.
MemToolpath* FindToolpath(Pcr* pcr, const char* call) {
  ToolpathState* t = FindPcr(pcr, call);
  return t == nullptr ? nullptr : ToolpathData(*t, call);
}

[[gnu::noinline]] FileState* LookUpFile(FileOut* file, const char* call) {
  auto it = runtime.files.find(file);
  if (it == runtime.files.end()) {
    Violation(std::string(call) + ": file handle never given out");
    return nullptr;
  }
  runtime.lastFile = file;
  runtime.lastFileState = it->second.get();
  return it->second.get();
}

// Same scheme as FindPcr: the last file is answered from the cache, and null goes to the full
// lookup so that it is recorded.
inline FileState* FindFile(FileOut* file, const char* call) {
  if (runtime.host == nullptr) return nullptr;
  if (file != nullptr && file == runtime.lastFile) return runtime.lastFileState;
  return LookUpFile(file, call);
}

void SetToolpathState(ToolpathState& t, OpenState state) {
  // Adds the new state's share and takes off the old one's: Closed to Open gives 1 - 0 = +1, Open
  // to Closed -1, OpenFailed to Closed 0. Changing `state` elsewhere would leave the count wrong.
  runtime.openToolpaths += (state == OpenState::Open) - (t.state == OpenState::Open);
  t.state = state;
}

void SetFileState(FileState& f, FileState::State state) {
  // A new file starts as Obtained, which counts as not open, so setting that state directly at
  // creation does not upset the total.
  runtime.openFiles += (state == FileState::Open) - (f.state == FileState::Open);
  f.state = state;
}

void IndexColours() {
  const auto& layers = runtime.host->job.layers;
  runtime.firstOfColour.clear();
  // Walks backwards so that earlier toolpaths overwrite later ones. With colour 5 at L0P1 and
  // L1P0, {1, 0} is stored first and then replaced by {0, 1}.
  for (int l = static_cast<int>(layers.size()) - 1; l >= 0; --l) {
    for (int i = static_cast<int>(layers[l].toolpaths.size()) - 1; i >= 0; --i) {
      runtime.firstOfColour[layers[l].toolpaths[i].colour] = {l, i};  // the earliest stays
    }
  }
}

// The entry found, or nullptr when the job no longer has it there (tests change the job while
// the host is installed).
const MemToolpath* IndexedOfColour(int colour) {
  auto it = runtime.firstOfColour.find(colour);
  if (it == runtime.firstOfColour.end()) return nullptr;
  const auto [layer, index] = it->second;
  // The index holds positions only, so both bounds and the colour are compared with the present
  // job before the entry is used.
  auto& layers = runtime.host->job.layers;
  if (layer >= static_cast<int>(layers.size()) ||
      index >= static_cast<int>(layers[layer].toolpaths.size()) ||
      layers[layer].toolpaths[index].colour != colour) {
    return nullptr;
  }
  return &layers[layer].toolpaths[index];
}

// A miss (the index not made yet, or stale) indexes the job again.
const MemToolpath* FirstOfColour(int colour) {
  // At most one rebuild per query: a colour still missing after it is not in the job. Such a
  // colour costs a walk over the job at each query.
  if (const MemToolpath* t = IndexedOfColour(colour)) return t;
  IndexColours();
  return IndexedOfColour(colour);
}

// Copies a NUL-terminated text into a caller buffer of `size` bytes, cut to size - 1 characters.
int CopyText(char* buffer, int size, const std::string& text, const char* call) {
  // Without room for the terminator there is nothing valid to write, so this is recorded as a
  // breach rather than cut to nothing.
  if (buffer == nullptr || size <= 0) {
    Violation(std::string(call) + ": no buffer to copy into");
    return 0;
  }
  // With size 8, "CONTOUR-12" becomes "CONTOUR" and the NUL. A cut text still answers 1, so the
  // caller is not told of the loss.
  std::size_t n = text.size() < static_cast<std::size_t>(size - 1) ? text.size()
                                                                   : static_cast<std::size_t>(size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return 1;
}

// Run before any result is written, so a call with one null pointer leaves the other outputs as
// they were.
bool AllSet(const char* call, std::initializer_list<const void*> pointers) {
  for (const void* p : pointers) {
    if (p == nullptr) {
      Violation(std::string(call) + ": null output pointer");
      return false;
    }
  }
  return true;
}

// Output file name: the pattern with its first "%d" replaced by n (never used as a format).
std::string OutputFileName(const std::string& pattern, int n) {
  // "out%d.nc" with n = 2 gives "out2.nc". A pattern without "%d" gives each file the same name;
  // the files stay apart by index.
  std::size_t at = pattern.find("%d");
  if (at == std::string::npos) return pattern;
  return pattern.substr(0, at) + std::to_string(n) + pattern.substr(at + 2);
}

}  // namespace

// Starts a fresh run: old handles become invalid and the recordings cleared below are lost, while
// the job, tools and faults set by the caller stay. Only the address is kept, so the host must
// outlive its installation.
void InstallHost(MemoryHost& host) {
  ClearHandles();
  runtime.host = &host;
  host.files.clear();
  host.messages.clear();
  host.violations.clear();
  host.calls.clear();
  host.inputErrors.clear();
  host.counts = CallCounts{};
}

// Drops the handles but leaves the host's recordings alone, so its files, messages and violations
// can still be examined afterwards.
void UninstallHost() {
  ClearHandles();
  runtime.host = nullptr;
}

MemoryHost* InstalledHost() { return runtime.host; }

Job* JobHandle() {
  return runtime.host == nullptr ? nullptr : reinterpret_cast<Job*>(&runtime.job);
}

// Gives the same handle for the same index each time. The index is not compared with the job here;
// TenoGetLayer does that first, and FindLayer repeats it at use.
Lay* LayerHandle(int layer) {
  if (runtime.host == nullptr) return nullptr;
  for (const auto& [handle, state] : runtime.layers) {
    if (state->layer == layer) return const_cast<Lay*>(handle);
  }
  auto state = std::make_unique<LayerState>(LayerState{layer});
  // The address is taken before the move; moving the unique_ptr passes on ownership and leaves the
  // object where it is.
  Lay* handle = reinterpret_cast<Lay*>(state.get());
  runtime.layers.emplace(handle, std::move(state));
  return handle;
}

Pcr* ToolpathHandle(int layer, int toolpath) {
  if (runtime.host == nullptr) return nullptr;
  // Indexing the map makes an empty slot for a new pair, filled on the next line. A repeated
  // request finds the old state, so the open state and read position survive.
  auto& slot = runtime.toolpaths[{layer, toolpath}];
  if (!slot) slot = std::make_unique<ToolpathState>(ToolpathState{layer, toolpath, OpenState::Closed, 0});
  Pcr* handle = reinterpret_cast<Pcr*>(slot.get());
  runtime.pcrHandles[handle] = slot.get();
  return handle;
}

// Meant for after an export, while the host is still installed, since uninstalling discards the
// states. A toolpath or file whose open failed is not reported.
void CheckNothingLeftOpen() {
  if (runtime.host == nullptr) return;
  for (const auto& [key, t] : runtime.toolpaths) {
    if (t->state == OpenState::Open) Violation("toolpath " + ToolpathLabel(*t) + " left open");
  }
  for (const auto& [handle, f] : runtime.files) {
    if (f->state == FileState::Open) Violation("file " + FileLabel(*f) + " left open");
  }
}

}  // namespace usipost::reference_host

using namespace usipost::reference_host;

extern "C" {

int TenoGetNbLayer(Job* job) {
  if (!CheckJob(job, "TenoGetNbLayer")) return 0;
  Trace("GetNbLayer");
  return static_cast<int>(runtime.host->job.layers.size());
}

Lay* TenoGetLayer(Job* job, int index) {
  if (!CheckJob(job, "TenoGetLayer")) return nullptr;
  Trace("GetLayer L" + std::to_string(index));
  // An index equal to the number of layers is already out of range; the breach is recorded and the
  // caller gets null.
  if (index < 0 || index >= static_cast<int>(runtime.host->job.layers.size())) {
    Violation("TenoGetLayer: index " + std::to_string(index) + " out of range");
    return nullptr;
  }
  return LayerHandle(index);
}

int TenoGetNbPcr(Lay* lay) {
  MemLayer* layer = FindLayer(lay, "TenoGetNbPcr");
  return layer == nullptr ? 0 : static_cast<int>(layer->toolpaths.size());
}

Pcr* TenoGetPcr(Lay* lay, int index) {
  MemLayer* layer = FindLayer(lay, "TenoGetPcr");
  if (layer == nullptr) return nullptr;
  MemoryHost& host = *runtime.host;
  // Counted before the range check, so a call with a bad index also uses up an occurrence that
  // faults.getPcr may name.
  int occurrence = ++host.counts.getPcr;
  // The lookup cannot miss, because FindLayer has just found the same handle.
  int layerIndex = runtime.layers.find(lay)->second->layer;
  Trace("GetPcr L" + std::to_string(layerIndex) + "P" + std::to_string(index));
  if (index < 0 || index >= static_cast<int>(layer->toolpaths.size())) {
    Violation("TenoGetPcr: index " + std::to_string(index) + " out of range");
    return nullptr;
  }
  if (Fails(occurrence, host.faults.getPcr)) return nullptr;
  return ToolpathHandle(layerIndex, index);
}

// A failed open that got as far as trying leaves OpenFailed, so the close that may follow is
// accepted. The success path resets the read position and tells the listener.
int TenoOpenPcr(Pcr* pcr) {
  ToolpathState* t = FindPcr(pcr, "TenoOpenPcr");
  if (t == nullptr) return 0;
  MemoryHost& host = *runtime.host;
  int occurrence = ++host.counts.openPcr;
  Trace("OpenPcr " + ToolpathLabel(*t));
  if (ToolpathData(*t, "TenoOpenPcr") == nullptr) return 0;
  // Opening twice fails and keeps the existing open state and read position.
  if (t->state == OpenState::Open) {
    Violation("TenoOpenPcr: toolpath " + ToolpathLabel(*t) + " is already open");
    return 0;
  }
  // This toolpath is not open at this point, so a count above 0 means another one is. The breach
  // is recorded but the open goes on.
  if (runtime.openToolpaths > 0) {
    Violation("TenoOpenPcr: toolpath " + ToolpathLabel(*t) + " opened while another is open");
  }
  if (Fails(occurrence, host.faults.openPcr)) {
    SetToolpathState(*t, OpenState::OpenFailed);
    return 0;
  }
  const MemToolpath& toolpath = *ToolpathData(*t, "TenoOpenPcr");
  // File-backed or sourced records go through a reader; other toolpaths are read straight from the
  // records in memory.
  if (!toolpath.recordsFile.empty() || toolpath.recordSource) {
    if (!t->reader) t->reader = std::make_unique<RecordFileReader>();
    std::string error;
    if (!OpenToolpathRecords(*t->reader, toolpath, &error)) {
      InputError(error);
      SetToolpathState(*t, OpenState::OpenFailed);
      return 0;
    }
  }
  SetToolpathState(*t, OpenState::Open);
  t->next = 0;
  Progress(*t);
  return 1;
}

// Puts the next read back at the first record, which lets each depth pass read the toolpath again
// without closing it.
int TenoRewindPcr(Pcr* pcr) {
  ToolpathState* t = FindPcr(pcr, "TenoRewindPcr");
  if (t == nullptr) return 0;
  MemoryHost& host = *runtime.host;
  int occurrence = ++host.counts.rewindPcr;
  Trace("RewindPcr " + ToolpathLabel(*t));
  if (t->state != OpenState::Open) {
    Violation("TenoRewindPcr: toolpath " + ToolpathLabel(*t) + " is not open");
    return 0;
  }
  // A requested failure returns before anything moves, so the read position stays where it was.
  if (Fails(occurrence, host.faults.rewindPcr)) return 0;
  if (t->reader && t->reader->IsOpen()) {
    std::string error;
    if (!RewindRecordFile(*t->reader, &error)) {
      InputError(error);
      return 0;
    }
  }
  // Reached only once the reader, if one is open, has been rewound; the listener therefore hears
  // of successful rewinds alone.
  t->next = 0;
  const HostListener* listener = host.listener;
  if (listener != nullptr && listener->rewound != nullptr) listener->rewound(listener->context);
  return 1;
}

int TenoGetNextData(Pcr* pcr, PathRecord* record) {
  ToolpathState* t = FindPcr(pcr, "TenoGetNextData");
  if (t == nullptr) return 0;
  // Counts calls, not records: reading three records to the end makes four calls, since the last
  // one finds nothing, while recordsRead grows by three.
  ++runtime.host->counts.getNextData;
  if (record == nullptr) {
    Violation("TenoGetNextData: no record buffer");
    return 0;
  }
  if (t->state != OpenState::Open) {
    Violation("TenoGetNextData: toolpath " + ToolpathLabel(*t) + " is not open");
    return 0;
  }
  MemToolpath* toolpath = ToolpathData(*t, "TenoGetNextData");
  if (toolpath == nullptr) return 0;
  if (t->reader && t->reader->IsOpen()) {
    // The buffered chunk is tried first and the refill runs only when it is used up. Both the end
    // (0) and an error (negative) answer 0; the error has been told by then.
    if (!TakeBufferedRecord(*t->reader, record) && ReadRecordTold(*t->reader, record) <= 0) {
      return 0;
    }
  } else {
    if (t->next >= toolpath->records.size()) return 0;
    SerialisePathRecord(toolpath->records[t->next], record);
    ++t->next;
  }
  // The increment comes first and only for a delivered record, so progress is told at totals 4096,
  // 8192 and so on.
  if (++runtime.host->counts.recordsRead % kProgressRecords == 0) Progress(*t);
  const HostListener* listener = runtime.host->listener;
  if (listener != nullptr && listener->recordServed != nullptr) {
    // Called after the record is filled and before the module sees it, so the listener knows the
    // record behind whatever is written next.
    listener->recordServed(listener->context, record);
  }
  return 1;
}

int TenoClosePcr(Pcr* pcr) {
  ToolpathState* t = FindPcr(pcr, "TenoClosePcr");
  if (t == nullptr) return 0;
  ++runtime.host->counts.closePcr;
  Trace("ClosePcr " + ToolpathLabel(*t));
  // Only Closed is a breach; OpenFailed passes. Even a breach ends with the toolpath closed and an
  // answer of 1.
  if (t->state == OpenState::Closed) {
    Violation("TenoClosePcr: toolpath " + ToolpathLabel(*t) + " is not open");
  }
  if (t->reader) CloseRecordFile(*t->reader);
  SetToolpathState(*t, OpenState::Closed);
  return 1;
}

// Before the first toolpath (the job's and the layers' lists) the module hands the name codes'
// null toolpath on unchanged; the host then answers with nothing, which is no breach.
int TenoGetPcrName(Pcr* pcr, char* buffer, int size) {
  if (pcr == nullptr) return 0;
  MemToolpath* t = FindToolpath(pcr, "TenoGetPcrName");
  return t == nullptr ? 0 : CopyText(buffer, size, t->name, "TenoGetPcrName");
}

int TenoGetPcrFileName(Pcr* pcr, char* buffer, int size) {
  if (pcr == nullptr) return 0;
  MemToolpath* t = FindToolpath(pcr, "TenoGetPcrFileName");
  return t == nullptr ? 0 : CopyText(buffer, size, t->inputFileName, "TenoGetPcrFileName");
}

int TenoGetToolName(Pcr* pcr, char* buffer, int size) {
  // Unlike the two name queries above, a null toolpath is not excused here and is recorded as a
  // violation.
  MemToolpath* t = FindToolpath(pcr, "TenoGetToolName");
  return t == nullptr ? 0 : CopyText(buffer, size, t->toolName, "TenoGetToolName");
}

int TenoGetToolColor(Pcr* pcr) {
  MemToolpath* t = FindToolpath(pcr, "TenoGetToolColor");
  // -1 says that there is no toolpath, which keeps the failure apart from colour number 0.
  return t == nullptr ? -1 : t->colour;
}

int TenoGetToolColorName(Pcr* pcr, char* buffer, int size) {
  MemToolpath* t = FindToolpath(pcr, "TenoGetToolColorName");
  return t == nullptr ? 0 : CopyText(buffer, size, t->colourName, "TenoGetToolColorName");
}

// The colour's values are those of the first toolpath of the job with that colour number.
int TenoGetToolColorInfosSlice(int colour, int slice, double* a, double* b, double* c, double* d) {
  if (runtime.host == nullptr) return 0;
  if (!AllSet("TenoGetToolColorInfosSlice", {a, b, c, d})) return 0;
  *a = *b = *c = *d = 0;
  // A negative colour, such as the -1 of a failed TenoGetToolColor, and any slice but 0 answer 0
  // with the four values already set to zero.
  if (colour < 0 || slice != 0) return 0;
  const MemToolpath* t = FirstOfColour(colour);
  if (t == nullptr) return 0;
  *a = t->colourInfo[0];
  *b = t->colourInfo[1];
  *c = t->colourInfo[2];
  *d = t->colourInfo[3];
  return 1;
}

int TenoGetMinMaxPcr(Pcr* pcr, double* xmin, double* ymin, double* zmin, double* xmax,
                     double* ymax, double* zmax) {
  MemToolpath* t = FindToolpath(pcr, "TenoGetMinMaxPcr");
  if (t == nullptr) return 0;
  if (!AllSet("TenoGetMinMaxPcr", {xmin, ymin, zmin, xmax, ymax, zmax})) return 0;
  // A toolpath may be declared to have no extent; the outputs then keep the caller's values.
  if (!t->hasExtent) return 0;
  // The box is gathered here first and copied out at the end, so a failed scan leaves no
  // half-written result.
  double e[6];
  if (t->extentFromRecords && !t->recordsFile.empty()) {
    long long count = 0;
    std::string error;
    // Scans the record file at each query, independently of the reader, so the position of an open
    // toolpath does not move. The count is not used here.
    if (!ScanRecordFile(t->recordsFile, &count, e, &error)) {
      InputError(error);
      return 0;
    }
  } else if (t->extentFromRecords) {
    ComputeExtent(*t, e);
  } else {
    std::memcpy(e, t->extent, sizeof e);
  }
  *xmin = e[0];
  *ymin = e[1];
  *zmin = e[2];
  *xmax = e[3];
  *ymax = e[4];
  *zmax = e[5];
  return 1;
}

int TenoGetPosOfMaterial(Job* job, double* xmin, double* ymin, double* zmin, double* xmax,
                         double* ymax, double* zmax) {
  // The handle is checked before the pointers, so a call wrong in both records only the handle.
  if (!CheckJob(job, "TenoGetPosOfMaterial")) return 0;
  if (!AllSet("TenoGetPosOfMaterial", {xmin, ymin, zmin, xmax, ymax, zmax})) return 0;
  const double* m = runtime.host->job.material;
  *xmin = m[0];
  *ymin = m[1];
  *zmin = m[2];
  *xmax = m[3];
  *ymax = m[4];
  *zmax = m[5];
  return 1;
}

FileOut* TenoGetNewFileOut(Job* job) {
  if (!CheckJob(job, "TenoGetNewFileOut")) return nullptr;
  MemoryHost& host = *runtime.host;
  int occurrence = ++host.counts.getFileOut;
  // A requested failure adds no entry to host.files, so the next file obtained takes the index
  // this one would have had.
  if (Fails(occurrence, host.faults.getFileOut)) {
    Trace("GetNewFileOut failed");
    return nullptr;
  }
  MemOutputFile file;
  int index = static_cast<int>(host.files.size());
  const OutputSink* sink = host.outputSink;
  // The sink is given the index from 0, while the pattern is filled from 1: the first file is 0 to
  // a sink and 1 in a pattern name.
  file.name = sink != nullptr ? sink->fileName(sink->context, index)
                              : OutputFileName(host.outputNamePattern, index + 1);
  host.files.push_back(std::move(file));
  auto state = std::make_unique<FileState>();
  // The entry was pushed just before, so the last position is this file's index. An index stays
  // right when the vector grows; a pointer would not.
  state->file = static_cast<int>(host.files.size()) - 1;
  state->state = FileState::Obtained;
  FileOut* handle = reinterpret_cast<FileOut*>(state.get());
  Trace("GetNewFileOut " + FileLabel(*state));
  runtime.files.emplace(handle, std::move(state));
  return handle;
}

int TenoOpenFileOut(FileOut* file) {
  FileState* f = FindFile(file, "TenoOpenFileOut");
  if (f == nullptr) return 0;
  MemoryHost& host = *runtime.host;
  int occurrence = ++host.counts.openFileOut;
  Trace("OpenFileOut " + FileLabel(*f));
  // A file can be opened only from Obtained, so after a failed open or a close the module must
  // obtain a new one.
  if (f->state != FileState::Obtained) {
    Violation("TenoOpenFileOut: file " + FileLabel(*f) + " opened twice");
    return 0;
  }
  if (runtime.openFiles > 0) {
    Violation("TenoOpenFileOut: file " + FileLabel(*f) + " opened while another file is open");
  }
  // A requested failure comes first in the condition, so the sink's open is not called for it.
  // Either failure leaves the file in OpenFailed.
  if (Fails(occurrence, host.faults.openFileOut) ||
      (host.outputSink != nullptr && !host.outputSink->open(host.outputSink->context, f->file))) {
    SetFileState(*f, FileState::OpenFailed);
    return 0;
  }
  SetFileState(*f, FileState::Open);
  host.files[f->file].opened = true;
  return 1;
}

// Takes the whole block or fails. Requested failures are checked before any byte is handed on, so
// a failed occurrence leaves neither the sink nor the kept output changed.
int TenoWriteFileOut(FileOut* file, const char* data, int length) {
  FileState* f = FindFile(file, "TenoWriteFileOut");
  if (f == nullptr) return 0;
  MemoryHost& host = *runtime.host;
  long long occurrence = ++host.counts.writeFileOut;
  if (f->state != FileState::Open) {
    Violation("TenoWriteFileOut: file " + FileLabel(*f) + " is not open");
    return 0;
  }
  // A zero length passes even with null data; only a negative length or missing bytes are
  // breaches.
  if (length < 0 || (length > 0 && data == nullptr)) {
    Violation("TenoWriteFileOut: no data or a negative length");
    return 0;
  }
  if (Fails(occurrence, host.faults.writeFileOut)) return 0;
  // With a sink, the bytes go there alone: byteCount, bytes and writes of the memory file do not
  // change.
  if (host.outputSink != nullptr) {
    return host.outputSink->write(host.outputSink->context, f->file, data, length) ? 1 : 0;
  }
  MemOutputFile& out = host.files[f->file];
  const std::size_t n = static_cast<std::size_t>(length);
  // The size is counted in each capture mode; the bytes are joined unless only counting is asked
  // for, and the separate writes are kept only in kEveryWrite.
  out.byteCount += n;
  if (host.capture != OutputCapture::kCountOnly) out.bytes.append(data, n);
  if (host.capture == OutputCapture::kEveryWrite) out.writes.emplace_back(data, n);
  return 1;
}

int TenoCloseFileOut(FileOut* file) {
  FileState* f = FindFile(file, "TenoCloseFileOut");
  if (f == nullptr) return 0;
  MemoryHost& host = *runtime.host;
  ++host.counts.closeFileOut;
  Trace("CloseFileOut " + FileLabel(*f));
  // Stricter than closing a toolpath: a file whose open failed must not be closed, so the module
  // has to remember whether its open succeeded.
  if (f->state != FileState::Open) {
    Violation("TenoCloseFileOut: file " + FileLabel(*f) + " is not open");
    return 0;
  }
  // The state changes before the sink is called, so a sink that fails to close still leaves the
  // file closed here and a new one can be opened.
  SetFileState(*f, FileState::Closed);
  host.files[f->file].closed = true;
  const OutputSink* sink = host.outputSink;
  if (sink != nullptr) return sink->close(sink->context, f->file) ? 1 : 0;
  return 1;
}

int TenoGetOutNameMode(FileOut* file, char* buffer, int size) {
  FileState* f = FindFile(file, "TenoGetOutNameMode");
  if (f == nullptr) return 0;
  // The name was fixed when the file was obtained, so it can be asked for before the open and
  // after the close.
  return CopyText(buffer, size, runtime.host->files[f->file].name, "TenoGetOutNameMode");
}

int TenoGetDossierOutName(Job* job, char* buffer, int size) {
  if (!CheckJob(job, "TenoGetDossierOutName")) return 0;
  return CopyText(buffer, size, runtime.host->job.outputName, "TenoGetDossierOutName");
}

const char* TenoGetFormatMessage(int number) {
  if (runtime.host != nullptr) runtime.host->messageNumbers.push_back(number);
  // Lets a test make the host answer null for each number, to exercise how the module copes
  // without a format.
  if (runtime.host != nullptr && runtime.host->nullMessageFormats) return nullptr;
  const char* format = MessageFormat(number);
  // A number without a format gets the fallback text, so null is returned only when
  // nullMessageFormats asks for it.
  return format != nullptr ? format : kUnknownMessageText;
}

int TenoMsg(Job* job, const char* text) {
  if (!CheckJob(job, "TenoMsg")) return 0;
  ++runtime.host->counts.messages;
  Trace("Msg");
  if (text == nullptr) {
    Violation("TenoMsg: no text");
    return 0;
  }
  const HostListener* listener = runtime.host->listener;
  // Once a listener is installed the message is not kept, even if its message function is null;
  // the call still succeeds.
  if (listener != nullptr) {
    if (listener->message != nullptr) listener->message(listener->context, text);
    return 1;
  }
  runtime.host->messages.emplace_back(text);
  return 1;
}

int OutilGet(const char* name, TOutil* record) {
  if (runtime.host == nullptr) return 0;
  ++runtime.host->counts.toolGet;
  if (name == nullptr || record == nullptr) {
    Violation("OutilGet: no name or no record");
    return 0;
  }
  Trace(std::string("OutilGet ") + name);
  // An installed store replaces the in-memory tools entirely; a name it does not know is not
  // looked up in the map.
  if (const ToolStore* store = runtime.host->toolStore) {
    return store->get(store->context, name, record) ? 1 : 0;
  }
  auto it = runtime.host->tools.find(name);
  // An unknown tool is an ordinary answer, not a violation, and the caller's record stays
  // unchanged.
  if (it == runtime.host->tools.end()) return 0;
  *record = it->second;
  return 1;
}

int OutilSave(const char* name, const TOutil* record) {
  if (runtime.host == nullptr) return 0;
  MemoryHost& host = *runtime.host;
  int occurrence = ++host.counts.toolSave;
  if (name == nullptr || record == nullptr) {
    Violation("OutilSave: no name or no record");
    return 0;
  }
  Trace(std::string("OutilSave ") + name);
  // Checked before the store is reached, so a requested failure leaves the saved tool as it was.
  if (Fails(occurrence, host.faults.toolSave)) return 0;
  if (const ToolStore* store = host.toolStore) {
    return store->save(store->context, name, record) ? 1 : 0;
  }
  // Adds the tool or replaces the one of that name; a later OutilGet returns this copy.
  host.tools[name] = *record;
  return 1;
}

double OutilGetR(const TOutil* record, double depth) {
  if (record == nullptr) {
    Violation("OutilGetR: no record");
    return 0;
  }
  // Works without an installed host too: with no store, or a store without a radius function, the
  // radius comes from the record's own steps.
  const ToolStore* store = runtime.host != nullptr ? runtime.host->toolStore : nullptr;
  if (store != nullptr && store->radius != nullptr) {
    return store->radius(store->context, record, depth);
  }
  return ToolRadiusAt(*record, depth);
}

}  // extern "C"
