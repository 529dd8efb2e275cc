// Ctrl-C, SIGTERM and SIGHUP during an export: the first one is only noted, and the output
// sink refuses the next write, so the module stops at a safe point and the command removes its
// files and books nothing; a second one ends the process at once (the database is consistent
// whenever that happens: every change to it is one transaction).
#pragma once

namespace usipost::cli {

// Notes the three signals from now on instead of dying of them.
void CatchInterruptions();

// The signal that asked the export to stop, or 0.
int Interruption();

// The exit status of a process that stopped for `signal`: 128 + its number.
inline int InterruptedStatus(int signal) { return 128 + signal; }

}  // namespace usipost::cli
