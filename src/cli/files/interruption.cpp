// The signal handler and its one flag: all it does is async-signal-safe.
#include "cli/files/interruption.h"

#include <signal.h>

namespace usipost::cli {
namespace {

volatile sig_atomic_t caught = 0;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnStopSignal(int signal) {
  if (caught != 0) {
    // The second request ends the process now, as the signal itself would have.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  caught = signal;
}

}  // namespace

void CatchInterruptions() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

int Interruption() { return caught; }

}  // namespace usipost::cli
