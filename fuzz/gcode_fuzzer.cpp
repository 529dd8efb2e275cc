// libFuzzer target: any bytes imported as a G-code program, run by RunGcodeInput
// (tests/support/gcode_fuzz_input.h). A finding other than a crash or a sanitizer report (a
// record that is not finite, of an unknown type) aborts, so the fuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "support/gcode_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto findings = usipost::fuzzing::RunGcodeInput(data, size);
  for (const auto& finding : findings) std::fprintf(stderr, "finding: %s\n", finding.c_str());
  if (!findings.empty()) std::abort();
  return 0;
}
