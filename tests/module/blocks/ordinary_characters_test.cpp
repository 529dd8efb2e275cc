// The interpreter's copying of ordinary characters, which it takes as runs: a run ends exactly
// where a code, a quote, an escape, a separator or a break begins.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/template_run.h"

namespace usipost {
namespace {

using test_support::SetWordFormat;
using test_support::TemplateRun;

TEST(OrdinaryCharacters, RunsStopWhereSomethingElseBegins) {
  const struct {
    const char* text;
    const char* block;
  } rows[] = {
      {"G0 X", "G0 X"},                   // upper case and blanks are ordinary
      {"AB x CD", "AB  X1.5 CD"},         // a code inside a run
      {"AB\"xy\"CD", "ABxyCD"},           // a quoted literal
      {"AB\\x CD", "ABx CD"},             // an escaped code letter
      {"AB x^1CD", "AB  X1.51CD"},        // "^" ends the code; the digit after it is ordinary
      {"AB n!CD", "AB \nCD"},             // a block break
      {"12.5 -3", "12.5 -3"},             // the characters of a text record
  };
  for (const auto& row : rows) {
    TemplateRun run;
    run.OpenOutputFile();
    SetWordFormat(run.ctx->settings.Xyz[0], "X", " X", "%.3f");
    run.ctx->modal.machinePos[0] = 1.5;
    std::snprintf(run.ctx->settings.NszEnd, sizeof run.ctx->settings.NszEnd, "\n");
    EXPECT_EQ(run.Expand(row.text), std::string(row.block) + "\n") << row.text;
  }
}

}  // namespace
}  // namespace usipost
