// libFuzzer target: one template line expanded in a prepared toolpath, run by RunTemplateInput
// (tests/support/fuzz_inputs.h). A finding other than a crash or a sanitizer report (a
// host-contract breach, runaway output) aborts, so the fuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "support/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto findings = usipost::fuzzing::RunTemplateInput(data, size);
  for (const auto& finding : findings) std::fprintf(stderr, "finding: %s\n", finding.c_str());
  if (!findings.empty()) std::abort();
  return 0;
}
