// What the command tells about itself: --version, help COMMAND, "did you mean" for a mistyped
// command, and the manual page and bash completion, which must list every command and option
// that --help lists (all three are made from one table).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/cli_run.h"

namespace usipost::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The command names of `usipost --help`: the first word of each line under "commands:".
std::vector<std::string> CommandNames(const std::string& help) {
  std::vector<std::string> names;
  std::istringstream in(help.substr(help.find("commands:\n") + 10));
  for (std::string line; std::getline(in, line) && line.rfind("  ", 0) == 0;) {
    names.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  return names;
}

// The long option names of a command's --help ("  -o, --output FILE  ..." gives --output).
std::vector<std::string> OptionNames(const std::string& help) {
  std::vector<std::string> names;
  std::istringstream in(help);
  for (std::string line; std::getline(in, line);) {
    const std::size_t at = line.find("--");
    if (line.rfind("  -", 0) != 0 || at == std::string::npos) continue;
    names.push_back(line.substr(at, line.find_first_of(" =", at) - at));
  }
  return names;
}

std::string RoffName(const std::string& option) {
  std::string out;
  for (char c : option) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

TEST(Help, ManualAndCompletionListEveryCommandAndOptionOfTheHelp) {
  TempDir dir;
  const std::string manual = RunCli(dir, "--manual").out;
  const std::string completion = RunCli(dir, "--completion bash").out;
  // The installed files are these documents as the build made them.
  EXPECT_EQ(ReadText(EnvPath("USIPOST_BUILD_DIR") + "/share/usipost.1"), manual);
  EXPECT_EQ(ReadText(EnvPath("USIPOST_BUILD_DIR") + "/share/usipost.bash"), completion);

  // Every exit status, those of the signals that stop an export included.
  for (const char* status : {"0", "1", "2", "129", "130", "143"}) {
    EXPECT_THAT(manual, HasSubstr(".TP\n.B " + std::string(status) + "\n")) << status;
  }

  const std::vector<std::string> commands = CommandNames(RunCli(dir, "--help").out);
  ASSERT_GE(commands.size(), 8u);
  for (const std::string& command : commands) {
    EXPECT_THAT(manual, HasSubstr(".SS \"usipost " + command + "\"")) << command;
    EXPECT_THAT(completion, HasSubstr("    " + command + ")")) << command;
    CommandResult help = RunCli(dir, "help " + command);
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_EQ(help.out, RunCli(dir, command + " --help").out) << command;
    for (const std::string& option : OptionNames(help.out)) {
      EXPECT_THAT(manual, HasSubstr("\\fB" + RoffName(option) + "\\fR")) << command << " " << option;
      EXPECT_THAT(completion, HasSubstr(" " + option)) << command << " " << option;
    }
  }
}

// The completion run in bash: the words it offers after what was typed.
std::string Complete(const TempDir& dir, const std::string& words) {
  const std::string script = dir / "completion.bash";
  WriteText(script, RunCli(dir, "--completion bash").out);
  return RunShell(dir, "bash -c " + Quote("source " + Quote(script) + " && COMP_WORDS=(" + words +
                                           ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && "
                                           "_usipost && echo \"${COMPREPLY[*]}\""))
      .out;
}

TEST(Help, BashCompletesCommandsOptionsActionsAndChoices) {
  TempDir dir;
  EXPECT_EQ(Complete(dir, "usipost ex"), "export\n");
  EXPECT_EQ(Complete(dir, "usipost export --pro"), "--profile\n");
  EXPECT_EQ(Complete(dir, "usipost tools l"), "list\n");
  EXPECT_EQ(Complete(dir, "usipost plot a.nc --colour-by ''"), "toolpath pass\n");
  EXPECT_EQ(Complete(dir, "usipost help dec"), "decode\n");
}

TEST(Help, VersionNamesTheCommandTheModuleAndTheAbi) {
  TempDir dir;
  CommandResult r = RunCli(dir, "--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, StartsWith("usipost 1."));
  EXPECT_THAT(r.out, HasSubstr("(host ABI 1)\nmodule 1."));
  EXPECT_THAT(r.out, HasSubstr("libusipost.so"));
}

struct HelpCase {
  const char* args;
  int status;
  const char* out;  // expected in stdout
  const char* err;  // expected in stderr
};

class HelpCases : public ::testing::TestWithParam<HelpCase> {};

TEST_P(HelpCases, SayWhatTheyShould) {
  TempDir dir;
  CommandResult r = RunCli(dir, GetParam().args);
  EXPECT_EQ(r.status, GetParam().status) << r.err;
  EXPECT_THAT(r.out, HasSubstr(GetParam().out));
  EXPECT_THAT(r.err, HasSubstr(GetParam().err));
}

INSTANTIATE_TEST_SUITE_P(
    Table, HelpCases,
    ::testing::Values(
        HelpCase{"help", 0, "commands:\n  export", ""},
        HelpCase{"help plot", 0, "usage: usipost plot", ""},
        HelpCase{"help plto", 2, "", "usipost: error: unknown command plto; did you mean plot?"},
        HelpCase{"decod x.nc", 2, "", "usipost: error: unknown command decod; did you mean decode?"},
        HelpCase{"decode x.nc --jsn", 2, "",
                 "usipost: error: unknown option --jsn; did you mean --json?\n"
                 "usage: usipost decode"},
        HelpCase{"keys --markdown x", 2, "", "hint: see 'usipost keys --help'"},
        HelpCase{"tools lsit", 2, "", "unknown tools action lsit; did you mean list?"},
        HelpCase{"--completion zsh", 2, "", "usipost: error: --completion takes a shell: bash"}));

}  // namespace
}  // namespace usipost::testing
