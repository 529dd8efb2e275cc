// Ctrl-C, SIGTERM and SIGHUP. Every command ends at once on them, removing the hidden files it
// was writing first (the files register themselves). An export, from the moment it catches them,
// only notes the first one: the output sink refuses the next write, so the module stops at a safe
// point and the command removes its files and books nothing; a second one ends the process at
// once, its hidden files removed (the database is consistent whenever that happens: every change
// to it is one transaction).
#pragma once

#include <string>

namespace usipost::cli {

// From now on the three signals end the process at once, after removing the registered hidden
// files, and a closed pipe ends it quietly (0, or 141 for an export not yet published);
// installed for every command before it starts.
void EndOnStopSignals();

// Notes the first of the three signals from now on instead of dying of it.
void CatchInterruptions();

// Back to ending at once (after an export is published: its views are no part of it); a signal
// noted before is acted on now.
void StopCatchingInterruptions();

// The signal that asked the export to stop, or 0.
int Interruption();

// The exit status of a process that stopped for `signal`: 128 + its number.
inline int InterruptedStatus(int signal) { return 128 + signal; }

// A hidden file being written, removed by the signal handler should the process end on a signal
// before it is published or removed. Paths too long for the handler's table are not registered.
void RegisterHiddenFile(const std::string& path);
// The hidden file was published (renamed) or removed: the handler leaves its name alone.
void ForgetHiddenFile(const std::string& path);

}  // namespace usipost::cli
