// Templates expanded into blocks as the output file receives them: literals, escapes, "^", the
// variable slots, the prefix choice, numbering codes and block breaks, block numbers, failed
// writes and blocks too long for the block buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "module/blocks/template_interpreter.h"
#include "support/block_output.h"

namespace usipost {
namespace {

using test_support::BlockOutput;
using Blocks = std::vector<std::string>;

struct Row {
  const char* text;
  Blocks blocks;
};

// Expands each row's template in a fresh output file and compares the blocks written.
template <std::size_t N>
void ExpectBlocks(const Row (&rows)[N], void (*setup)(ExportContext&)) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    BlockOutput out;
    setup(*out.ctx);
    EXPECT_EQ(ExpandTemplate(*out.ctx, row.text), 1);
    EXPECT_EQ(out.Writes(), row.blocks);
  }
}

TEST(ExpandTemplate, PlainTextLiteralsEscapesAndSlots) {
  const Row rows[] = {
      {"", {}},                            // an empty template writes nothing
      {"^", {}},
      {"\"\"", {}},
      {"G1^0", {"G10\n"}},                 // the separator disappears
      {"G01 X", {"G01 X\n"}},              // letters without a code are ordinary characters
      {"bel ovq uw", {"bel ovq uw\n"}},
      {"\"n0 x\"!", {"n0 x!\n"}},          // codes inside a quoted literal are text
      {"A\"rest n", {"Arest n\n"}},        // no closing quote: the literal ends the template
      {"\\10", {"\n\n"}},
      {"A\\013", {"A\r\n"}},
      {"\\1234", {"{4\n"}},                // byte 123, then the digit 4 as text
      {"\\n\\x\\\"", {"\nx\"\n"}},
      {"A\\", {"A\n"}},
      {"@5", {"0\n"}},                     // every slot prints 0 through "%.0f"
      {"@x;", {"2;\n"}},                   // a letter selects slot 9 and is consumed
      {"@ ;", {"7;\n"}},                   // a character below "0" selects slot 0
      {"A@", {"A\n"}},                     // "@" at the very end prints nothing
      {"@", {}},
  };
  ExpectBlocks(rows, [](ExportContext& ctx) {
    ctx.derived.varSlots[0].value = 7.0;
    ctx.derived.varSlots[9].value = 1.0;
    ctx.derived.varSlots[9].multiplier = 2.0;
  });
}

// The G word shows which prefix a word takes: sz0 while nothing precedes it in the block.
TEST(ExpandTemplate, ItemsSetAfterFirstExceptSeparatorAndEmptyLiterals) {
  const Row rows[] = {
      {"g", {"G0\n"}},        {"Ag", {"A G0\n"}},     {"^g", {"G0\n"}},
      {"\"\"g", {"G0\n"}},    {"\"A\"g", {"A G0\n"}}, {"\\g", {"g\n"}},
      {"@0g", {"0 G0\n"}},    {"n0g", {"1 G0\n"}},    {"Gn!g", {"G\n", "G0\n"}},
  };
  ExpectBlocks(rows, [](ExportContext& ctx) {
    BlockOutput::SetText(ctx.settings.Gsz0[0], "G0");
    BlockOutput::SetText(ctx.settings.Gsz1[0], " G0");
  });
}

TEST(ExpandTemplate, NumberingCodesPrintTheCounters) {
  BlockOutput out;
  ExportContext& ctx = *out.ctx;
  ctx.counters.blockNumber = 40;
  ctx.counters.blocksInFile = 3;
  ctx.counters.FreeNo = 5;
  ctx.counters.FreeN1o = 20;
  ctx.settings.endBlockCount = 4;
  BlockOutput::SetText(ctx.settings.NfreeIncrszf, "F%d");
  BlockOutput::SetText(ctx.settings.Nfreeszf, "f%d");
  BlockOutput::SetText(ctx.settings.N1freeIncrszf, "G%03d");
  BlockOutput::SetText(ctx.settings.Neszf, "E%d");
  EXPECT_EQ(ExpandTemplate(ctx, "n0 n1 n2 n2 n3 n4 n5 ne"), 1);
  EXPECT_EQ(out.Writes(), Blocks{"40 3 F5 F6 f7 G020 21 E44\n"});
  EXPECT_EQ(ctx.counters.FreeNo, 7);
  EXPECT_EQ(ctx.counters.FreeN1o, 21);
}

void ListLineSetup(ExportContext& ctx) {
  ctx.counters.blockNumber = 10;
  BlockOutput::SetText(ctx.settings.Nszf, "N%d ");
  BlockOutput::SetText(ctx.settings.Gsz0[0], "G0");
  BlockOutput::SetText(ctx.settings.Gsz1[0], " G0");
}

TEST(ExpandTemplate, BlockBreaksSplitATemplateIntoBlocks) {
  const Row rows[] = {
      // a plain "n" numbers the new block although list lines run unnumbered; the empty block
      // before it is dropped and uses up no number
      {"nG0nG1", {"N10 G0\n", "N11 G1\n"}},
      {"n!G0", {"G0\n"}},
      {"G0n!G1n", {"G0\n", "G1\n"}},        // a block holding only its number is dropped
      {"ng", {"N10  G0\n"}},                // the number counts as an item
      {"n!g", {"G0\n"}},
      {"G1n", {"G1\n"}},
      {"n0nn0", {"10\n", "N11 11\n"}},
  };
  ExpectBlocks(rows, ListLineSetup);
}

TEST(ExpandTemplate, NumberedBlocksFollowNrepAndNincr) {
  BlockOutput out;
  ExportContext& ctx = *out.ctx;
  ctx.settings.NwithBl = 1;
  ctx.settings.Nrep = 2;
  ctx.settings.Nincr = 10;
  ctx.counters.blockNumber = 10;
  BlockOutput::SetText(ctx.settings.Nszf, "N%d ");
  for (int i = 0; i < 5; ++i) ASSERT_EQ(ExpandTemplate(ctx, "G1"), 1);
  EXPECT_EQ(out.Writes(), (Blocks{"N10 G1\n", "N10 G1\n", "N20 G1\n", "N20 G1\n", "N30 G1\n"}));
  EXPECT_EQ(ctx.counters.blocksInFile, 5);
  // A template that prints nothing writes no block and uses up no number.
  EXPECT_EQ(ExpandTemplate(ctx, "^\"\""), 1);
  EXPECT_EQ(out.Writes().size(), 5u);
  EXPECT_EQ(ctx.counters.blockNumber, 30);
  EXPECT_EQ(ctx.counters.blockRepeat, 1);
}

TEST(ExpandTemplate, NumberWithAnEmptyFormatLeavesTheBlockOpening) {
  BlockOutput out;
  out.ctx->settings.NwithBl = 1;
  BlockOutput::SetText(out.ctx->settings.Gsz0[0], "G0");
  BlockOutput::SetText(out.ctx->settings.Gsz1[0], " G0");
  EXPECT_EQ(ExpandTemplate(*out.ctx, "g"), 1);
  EXPECT_EQ(out.Writes(), Blocks{"G0\n"});
}

TEST(ExpandTemplate, AFailedWriteStopsTheTemplateAndKeepsTheCounters) {
  BlockOutput out;
  ExportContext& ctx = *out.ctx;
  ListLineSetup(ctx);
  out.host.faults.writeFileOut = 2;
  EXPECT_EQ(ExpandTemplate(ctx, "G0nG1nG2"), 0);
  EXPECT_EQ(out.Writes(), Blocks{"G0\n"});  // the block written before stays written
  EXPECT_EQ(ctx.counters.blocksInFile, 1);
  EXPECT_EQ(ctx.counters.blockNumber, 11);
  ASSERT_EQ(out.host.messages.size(), 1u);  // host message 8, with the block that failed
  EXPECT_NE(out.host.messages[0].find("N11 G1"), std::string::npos) << out.host.messages[0];
}

// A block that does not fit the 1024-byte buffer never reaches the file, whatever fills it:
// the expansion stops with a message. Blocks finished before it stay written.
TEST(ExpandTemplate, BlockTooLongIsRefusedWhole) {
  const std::string fits(1022, 'A');  // with "\n" and the terminator: exactly 1024 bytes
  const std::string huge = "@1@1@1@1";  // four words of 301 digits
  struct LongRow {
    std::string text;
    Blocks written;
  };
  const LongRow rows[] = {
      {fits + "B", {}},
      {"G0n!" + fits + "B", {"G0\n"}},
      {"\"" + fits + "BC\"", {}},
      {fits + "A\\10", {}},
      {fits + "An0", {}},
      {fits + "A@0", {}},
      {huge, {}},
      {"n" + fits, {}},  // the block number pushes it over
  };
  for (const LongRow& row : rows) {
    SCOPED_TRACE(row.text.substr(0, 8));
    BlockOutput out;
    out.ctx->derived.varSlots[1].value = 1e300;
    BlockOutput::SetText(out.ctx->settings.Nszf, "N%d");
    EXPECT_EQ(ExpandTemplate(*out.ctx, row.text.c_str()), 0);
    EXPECT_EQ(out.Writes(), row.written);
    ASSERT_EQ(out.host.messages.size(), 1u);
    EXPECT_NE(out.host.messages[0].find("Block too long"), std::string::npos);
  }
  BlockOutput out;
  EXPECT_EQ(ExpandTemplate(*out.ctx, fits.c_str()), 1);
  EXPECT_EQ(out.Writes(), Blocks{fits + "\n"});
}

// A word whose value is an infinity or a not-a-number refuses its block whole, as a block too
// long does: its printed letters ("inf", "nan") would reach the machine and read as words. The
// blocks before it stay written.
TEST(ExpandTemplate, AWordThatIsNoNumberRefusesItsBlock) {
  struct NonFiniteRow {
    const char* text;
    void (*set)(ExportContext&);
    Blocks written;
  };
  const NonFiniteRow rows[] = {
      {"G1f1", [](ExportContext& c) { c.tool.toolFeeds[1].machine = INFINITY; }, {}},
      {"G0n!G1f1", [](ExportContext& c) { c.tool.toolFeeds[1].machine = -INFINITY; }, {"G0\n"}},
      {"G4h", [](ExportContext& c) { c.tool.dwellValue = NAN; }, {}},
      {"M3s", [](ExportContext& c) { c.tool.spindleMachine = INFINITY; }, {}},
      {"(@1)", [](ExportContext& c) { c.derived.varSlots[1].value = NAN; }, {}},
  };
  for (const NonFiniteRow& row : rows) {
    SCOPED_TRACE(row.text);
    BlockOutput out;
    row.set(*out.ctx);
    EXPECT_EQ(ExpandTemplate(*out.ctx, row.text), 0);
    EXPECT_EQ(out.Writes(), row.written);
    ASSERT_EQ(out.host.messages.size(), 1u);
    EXPECT_NE(out.host.messages[0].find("which is no number a machine takes"), std::string::npos)
        << out.host.messages[0];
  }
}

// Random templates over the code characters, with the longest prefixes a profile allows: every
// block that reaches the file fits the buffer and ends with its end-of-block text.
TEST(ExpandTemplate, RandomTemplatesNeverOverrunTheBlock) {
  const char alphabet[] = "xyzijkacdfghmrst0123456789!?|^@n\"eMX ";
  std::mt19937 random(11);
  const std::string longText(63, 'W');
  for (int i = 0; i < 3000; ++i) {
    BlockOutput out;
    ExportContext& ctx = *out.ctx;
    ctx.settings.NwithBl = static_cast<int>(random() % 2);
    BlockOutput::SetText(ctx.settings.Nszf, "N%d ");
    for (int a = 0; a < 3; ++a) {
      BlockOutput::SetText(ctx.settings.Xyz[a].sz0, longText.c_str());
      BlockOutput::SetText(ctx.settings.Xyz[a].sz1, longText.c_str());
      BlockOutput::SetText(ctx.settings.Xyz[a].sze, longText.c_str());
      BlockOutput::SetText(ctx.settings.Xyz[a].szf, "%200.200f");
      ctx.modal.machinePos[a] = 1e300;
    }
    std::string text;
    const int length = static_cast<int>(random() % 120);
    for (int k = 0; k < length; ++k) text += alphabet[random() % (sizeof alphabet - 1)];
    const int result = ExpandTemplate(ctx, text.c_str());
    EXPECT_TRUE(result == 0 || result == 1);
    for (const std::string& block : out.Writes()) {
      EXPECT_LE(block.size(), 1023u) << text;
      EXPECT_EQ(block.back(), '\n') << text;
    }
  }
}

}  // namespace
}  // namespace usipost
