// Standard output lost (a full disk, a closed file): the command tells it once, with the reason of
// the first write that failed, when it ends. The writers note that reason here as they meet it.
#pragma once

namespace usipost::cli {

// A write to standard output failed with `error` (errno; 0 when unknown). `told` when the writer
// has said so itself, so that the end of the command does not say it again. The first reason is
// kept.
void NoteStandardOutputFailure(int error, bool told);

// The reason of the first failed write noted (errno), or 0.
int StandardOutputError();

// True when a writer has told the failure itself.
bool StandardOutputFailureTold();

}  // namespace usipost::cli
