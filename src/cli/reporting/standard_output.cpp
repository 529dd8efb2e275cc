// The one record of a lost standard output: its first reason and whether it was told.
#include "cli/reporting/standard_output.h"

namespace usipost::cli {
namespace {

int firstError = 0;
bool told = false;

}  // namespace

void NoteStandardOutputFailure(int error, bool toldByWriter) {
  if (firstError == 0) firstError = error;
  told = told || toldByWriter;
}

int StandardOutputError() { return firstError; }

bool StandardOutputFailureTold() { return told; }

}  // namespace usipost::cli
