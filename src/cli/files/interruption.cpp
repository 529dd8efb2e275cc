// The signal handler, its flag and its table of hidden files: all the handler does is
// async-signal-safe (unlink, write, signal, raise), and it reads the table only through atomics.
#include "cli/files/interruption.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <unordered_map>

namespace usipost::cli {
namespace {

volatile sig_atomic_t caught = 0;
volatile sig_atomic_t deferring = 0;  // an export notes the first signal

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The hidden files, in chunks that are only ever added: the handler walks them while the
// command may be adding one.
constexpr std::size_t kSlotPath = 1024;
constexpr std::size_t kChunkSlots = 64;

struct HiddenSlot {
  std::atomic<int> used{0};
  char path[kSlotPath];
};

struct HiddenChunk {
  HiddenSlot slots[kChunkSlots];
  std::atomic<HiddenChunk*> next{nullptr};
};

std::atomic<HiddenChunk*> firstChunk{nullptr};

// The command's side of the table (never touched by the handler): where each path stands.
struct HiddenIndex {
  std::unordered_map<std::string, HiddenSlot*> slots;
  HiddenChunk* last = nullptr;
  std::size_t freeHint = 0;  // no free slot below this number
};

HiddenIndex& Index() {
  static HiddenIndex index;
  return index;
}

void RemoveHiddenFiles() {
  for (HiddenChunk* c = firstChunk.load(std::memory_order_acquire); c != nullptr;
       c = c->next.load(std::memory_order_acquire)) {
    for (HiddenSlot& slot : c->slots) {
      if (slot.used.load(std::memory_order_acquire) != 0) ::unlink(slot.path);
    }
  }
}

[[noreturn]] void EndNow(int signal) {
  RemoveHiddenFiles();
  constexpr char kText[] = "usipost: interrupted; the files not finished were removed\n";
  ssize_t ignored = ::write(STDERR_FILENO, kText, sizeof kText - 1);
  (void)ignored;
  ::signal(signal, SIG_DFL);
  sigset_t unblocked;  // the handler runs with its signal blocked
  sigemptyset(&unblocked);
  sigaddset(&unblocked, signal);
  ::sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

void OnStopSignal(int signal) {
  if (deferring != 0 && caught == 0) {
    caught = signal;
    return;
  }
  EndNow(signal);  // the second request, or a command that ends at once
}

// A reader that closed the pipe of standard output (or of stderr) wants no more: the command
// ends at once and quietly, its unfinished files removed. A command that was done with its work
// (all but an export still under way) ends with 0; an export that had not published yet with
// 128 + SIGPIPE, since nothing of it was published.
void OnClosedPipe(int) {
  RemoveHiddenFiles();
  ::_exit(deferring != 0 ? 128 + SIGPIPE : 0);
}

void Install() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
  action.sa_handler = OnClosedPipe;
  sigaction(SIGPIPE, &action, nullptr);
}

HiddenSlot* FreeSlot(HiddenIndex& index) {
  std::size_t number = 0;
  for (HiddenChunk* c = firstChunk.load(); c != nullptr; c = c->next.load()) {
    for (HiddenSlot& slot : c->slots) {
      if (number++ >= index.freeHint && slot.used.load() == 0) {
        index.freeHint = number;
        return &slot;
      }
    }
  }
  auto* chunk = new HiddenChunk;  // kept to the end: the handler may be walking the table
  if (index.last == nullptr) {
    firstChunk.store(chunk, std::memory_order_release);
  } else {
    index.last->next.store(chunk, std::memory_order_release);
  }
  index.last = chunk;
  index.freeHint = number + 1;
  return &chunk->slots[0];
}

}  // namespace

void EndOnStopSignals() {
  deferring = 0;
  Install();
}

void CatchInterruptions() {
  deferring = 1;
  Install();
}

void StopCatchingInterruptions() {
  deferring = 0;
  if (caught != 0) EndNow(caught);
}

int Interruption() { return caught; }

void RegisterHiddenFile(const std::string& path) {
  if (path.size() >= kSlotPath) return;
  HiddenIndex& index = Index();
  if (index.slots.count(path) != 0) return;
  HiddenSlot* slot = FreeSlot(index);
  std::memcpy(slot->path, path.c_str(), path.size() + 1);
  slot->used.store(1, std::memory_order_release);
  index.slots.emplace(path, slot);
}

void ForgetHiddenFile(const std::string& path) {
  HiddenIndex& index = Index();
  auto found = index.slots.find(path);
  if (found == index.slots.end()) return;
  found->second->used.store(0, std::memory_order_release);
  index.slots.erase(found);
  index.freeHint = 0;
}

}  // namespace usipost::cli
