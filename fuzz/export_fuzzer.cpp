// libFuzzer target: whole exports of a fuzzed profile and job, run by RunExportInput
// (tests/support/fuzz_inputs.h). A finding other than a crash or a sanitizer report (a
// host-contract breach, runaway output) aborts, so the fuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "support/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto findings = usipost::fuzzing::RunExportInput(data, size);
  for (const auto& finding : findings) std::fprintf(stderr, "finding: %s\n", finding.c_str());
  if (!findings.empty()) std::abort();
  return 0;
}
