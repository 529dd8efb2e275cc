// usipost check run for real on small profiles: every kind of problem with its line and advice,
// the Z level checks with the host's message texts, the effective settings and the exit status.
#include <gtest/gtest.h>

#include <string>

#include "support/command_run.h"

namespace usipost::testing {
namespace {

// GoogleTest builds a new fixture for each test, so no profile, database or export written by one
// test is seen by another.
struct CheckTest : ::testing::Test {
  ScratchDir dir;
  // Must stay declared after dir: members are initialized in declaration order, and this
  // initializer uses dir.
  std::string profile = dir / "machine.ini";

  CommandResult Check(const std::string& lines, const std::string& section = "MILL") {
    WriteFileBytes(profile, "; machine profile\n[OTHER]\nNmin=7\n[MILL]\n" + lines);
    return RunUsipost({"check", "--profile", profile, "--section", section}, dir);
  }
};

// The line of `out` that holds `part`, or "" when there is none.
std::string LineWith(const std::string& out, const std::string& part) {
  // Only the first match counts, so a caller's part must not appear earlier in the output.
  const std::size_t at = out.find(part);
  if (at == std::string::npos) return "";
  // On the first line rfind gives npos, and adding 1 wraps it to 0, the start of the text. When no
  // newline follows the match, the length passed to substr is oversized and is cut at the end of
  // the string.
  const std::size_t begin = out.rfind('\n', at) + 1;
  return out.substr(begin, out.find('\n', at) - begin);
}

TEST_F(CheckTest, ReportsEachProblemWithItsLineAndWhatToDo) {
  const CommandResult r = Check(
      "Nmni=3\n"                               // line 5: misspelt
      "Msetf7=1\n"                             // line 6: misspelt numbered key
      "Mset55=1\n"                             // line 7: number out of range
      "Xyzszf=\"%.3f\",\"%d\",\"%.2f\",\n"     // line 8: integer format for a real word
      "Tszf=%s\n"                              // line 9: string conversion
      "CylP1=0.5\n"                            // line 10: rotary axis is off
      "HeadPcrNb=2\nHeadPcrSz0=%\nHeadPcrSz1=G90\nHeadPcrSz2=M30\n"  // line 14: beyond count
      "HeadTotSz25=X\n"                        // line 15: beyond the list
      "EndPcrNb=40\n");                        // line 16: count beyond the list
  EXPECT_EQ(r.status, 1);
  const struct {
    const char* part;      // identifies the line
    const char* expected;  // what it must say
  } rows[] = {
      {"Nmni", "unknown key  line 5: Nmni: unknown key; nearest known key: Nmin"},
      {"Msetf7", "line 6: Msetf7: unknown key; nearest known key: Mset7"},
      {"Mset55", "line 7: Mset55: unknown key; Mset<n> exists for n = 0 to 49"},
      {"Xyzszf:", "bad format   line 8: Xyzszf: item 2 \"%d\": not a format the module can use"},
      {"Tszf:", "line 9: Tszf: \"%s\": not a format the module can use; it needs at most one integer conversion"},
      {"CylP1:", "ignored key  line 10: CylP1: ignored: read only when TypeAxe = 2 (TypeAxe is 0)"},
      {"HeadPcrSz2:", "block list   line 14: HeadPcrSz2: never read: HeadPcrNb is 2, so only HeadPcrSz0 to HeadPcrSz1 are read"},
      {"HeadTotSz25:", "line 15: HeadTotSz25: never read: the list counted by HeadTotNb holds lines HeadTotSz0 to HeadTotSz19"},
      {"EndPcrNb:", "line 16: EndPcrNb: 40 lines asked, the list keeps at most 30"},
  };
  // The key picks the line and the message is then sought in that line alone, so a right message
  // reported against another key does not pass. The whole output is printed on failure.
  for (const auto& row : rows) {
    EXPECT_NE(LineWith(r.out, row.part).find(row.expected), std::string::npos)
        << row.expected << "\n" << r.out;
  }
  EXPECT_EQ(r.out.find("Nmin=7"), std::string::npos) << "other sections are not checked";
  // The newlines on both sides pin the complete count line, so 19 problems would not match. Nine
  // equals the number of rows above: an additional finding fails the test even though no row
  // describes it.
  EXPECT_NE(r.out.find("\n9 problems\n"), std::string::npos) << r.out;
}

TEST_F(CheckTest, ARealTheModuleRefusesIsAProblemAtItsLine) {
  // -1e300 is a finite double but exceeds the stated limit of 3.4028235e38 in magnitude. Items are
  // numbered from 1, so it is item 2. The total expected below is one problem, so the Fmax line
  // must not add another.
  const CommandResult r = Check("Fmax=inf\nXyzVTM=1000,-1e300,1000\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(LineWith(r.out, "XyzVTM:").find("bad value    line 6: XyzVTM: item 2 -1e+300: a value "
                                            "the module refuses; it must be finite, at most "
                                            "3.4028235e38 either way"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n1 problem\n"), std::string::npos) << r.out;
}

// An ignored key shows the keys that decide its condition; one that was not read itself says so.
TEST_F(CheckTest, IgnoredKeyShowsTheKeysThatDecideItsCondition) {
  // TypeAxe and CylDir are left out of the profile, and the messages show them as 0. MASTERVTA=1
  // is what turns VTA into an ignored key.
  const CommandResult r = Check("CylDirDmin=1\nCylMinusModuloZeroIsValModulo=1\nVTA=1\nMASTERVTA=1\n");
  const struct {
    const char* part;
    const char* expected;
  } rows[] = {
      {"CylDirDmin:", "read only when TypeAxe = 2 and CylDir = 1 (TypeAxe is 0, CylDir 0)"},
      {"CylMinusModuloZeroIsValModulo:", "read only when wrapping on and CylModulo > 0 (CylModulo is not read)"},
      {"VTA:", "read only when MASTERVTA = 0 (MASTERVTA is 1)"},
  };
  for (const auto& row : rows) {
    EXPECT_NE(LineWith(r.out, row.part).find(row.expected), std::string::npos)
        << row.expected << "\n" << r.out;
  }
}

TEST_F(CheckTest, ZLevelChecksShowEachComparisonAndTheHostMessage) {
  // ZP is not set here, so its default 0.002 is compared: 0.5 <= 0.002 fails as check 54. The
  // negative ZG fails check 55 on its own, and check 53 must still show ok beside the two
  // failures.
  const CommandResult r = Check("ZD=0.5\nZG=-0.001\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(LineWith(r.out, "FAIL 54").find("ZD 0.5 <= ZP 0.002"), std::string::npos) << r.out;
  EXPECT_NE(LineWith(r.out, "FAIL 54").find("The start depth ZD lies above the clearance level ZP"),
            std::string::npos);
  EXPECT_NE(LineWith(r.out, "FAIL 55").find("The Z level ZG is negative"), std::string::npos);
  EXPECT_NE(LineWith(r.out, " 53 ").find("ok"), std::string::npos);
  EXPECT_NE(r.out.find("settings checks of the module: fail"), std::string::npos);
  // The failed comparison must appear a second time, in the problem list, with its host message
  // and number.
  EXPECT_NE(r.out.find("Z levels     The start depth ZD lies above the clearance level ZP "
                       "(ZD 0.5 <= ZP 0.002 fails; message 54)"),
            std::string::npos);
}

TEST_F(CheckTest, ZLevelChecksSkippedByTheProfileAreNoProblem) {
  // The same ZD fails check 54 in the test above; here bit 1 of WithCtrlZlevel skips the
  // comparison, so the exit status must be 0.
  const CommandResult r = Check("ZD=0.5\nWithCtrlZlevel=1\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("skipped by the module: WithCtrlZlevel has bit 1"), std::string::npos);
  EXPECT_NE(r.out.find("settings checks of the module: pass"), std::string::npos);
}

TEST_F(CheckTest, OtherSettingsChecksOfTheModuleAreReported) {
  // TypeAxe=2 turns the rotary axis on; without it CylP1 would be reported as an ignored key
  // instead of reaching this check.
  const CommandResult r = Check("TypeAxe=2\nCylP1=0\nCylP2=0.0005\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("settings     Cylinder sections too close: X 0.000000 and X 0.000000"),
            std::string::npos)
      << r.out;
}

TEST_F(CheckTest, CleanProfileListsEffectiveSettingsAsSetOrDefault) {
  // The lower-case nmin must be taken as Nmin. In the file NszEnd holds a backslash followed by
  // the letter n, not a line break, and the listing shows those same two characters.
  const CommandResult r = Check("nmin=10\nHeadPcrNb=1\nHeadPcrSz0=%\nMsz07=M0\nNszEnd=\\n\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("problems: none"), std::string::npos);
  const struct {
    const char* key;
    const char* value;
    const char* origin;
  } rows[] = {
      {"  Nmin ", "= 10", "set"},           {"  Nincr ", "= 1", "default"},
      {"  NszEnd ", "= \"\\n\"", "set"},    {"  HeadPcrNb ", "= 1 line", "set"},
      {"  HeadPcrSz0 ", "= \"%\"", "set"},  {"  Msz07 ", "= \"M0\"", "set"},
      {"  Msz0<n> (the others) ", "= \"M\"", "default"},
  };
  for (const auto& row : rows) {
    const std::string line = LineWith(r.out, row.key);
    EXPECT_NE(line.find(row.value), std::string::npos) << row.key << "\n" << r.out;
    // Takes the text from where the last word should begin, to compare the origin at the end of
    // the line. For set, the start is the last non-blank position minus 3 plus 1, which leaves
    // exactly three characters.
    EXPECT_EQ(line.substr(line.find_last_not_of(' ', line.size()) - std::string(row.origin).size() + 1),
              row.origin)
        << line;
  }
  // Msz07 gets its own line because it is set; Msz08 is covered by the line for the others.
  EXPECT_EQ(r.out.find("  Msz08 "), std::string::npos) << "unset family members are folded";
}

// Each value as its reader takes it: cut at the reader's limit, converted up to where the number
// stops; a value that reads whole says nothing.
TEST_F(CheckTest, ValuesTheModuleDoesNotReadWholeAreNamed) {
  // Smax has 300 zeros and five digits, 305 characters, so the 31 kept are all zeros and the 24000
  // is lost. The Hsz0 text has 24 characters, and its first 19 end just after the word too.
  const CommandResult r = Check(
      "Smax=" + std::string(300, '0') + "24000\n"  // line 5: cut to 31 zeros
      "ZG=12mm\n"                                  // line 6
      "Tmin=abc\n"                                 // line 7
      "DimMachine=-1,-1,-1 ,1,1,1\n"               // line 8: two separators after item 3
      "XyzIni=0,0,0.05,7\n"                        // line 9: a fourth item
      "Hsz0=G4 dwell prefix too long\n"            // line 10: cut at 19 characters
      "Tmax=0x10\nSmin=\nZP=COUCOU\nZD= 0.0 \n"); // hexadecimal, absent twice, blanks: whole
  EXPECT_EQ(r.status, 1);
  const struct {
    const char* part;
    const char* expected;
  } rows[] = {
      {"Smax:", "value        line 5: Smax: the value has 305 characters; the reader keeps 31: reads as 0"},
      {"ZG:", "line 6: ZG: the number stops before \"mm\" and reads as 12"},
      {"Tmin:", "line 7: Tmin: it does not start with a number and reads as 0"},
      {"DimMachine:", "line 8: DimMachine: item 4 (\",1,1,1\") is no number: it and the items after it take their defaults"},
      {"XyzIni:", "line 9: XyzIni: \"7\" after item 3 is never read"},
      {"Hsz0:", "line 10: Hsz0: the value has 24 characters; the reader keeps 19: \"G4 dwell prefix too\""},
  };
  for (const auto& row : rows) {
    EXPECT_NE(LineWith(r.out, row.part).find(row.expected), std::string::npos)
        << row.expected << "\n" << r.out;
  }
  for (const char* whole : {" Tmax: ", " Smin: ", " ZP: ", " ZD: "}) {
    EXPECT_EQ(r.out.find(whole), std::string::npos) << whole << "\n" << r.out;
  }
}

// What the profile's spindle and feed mapping makes of each tool of the tool database.
TEST_F(CheckTest, ToolsMappedToZeroOrClampedAreNamed) {
  WriteFileBytes(dir / "tools.json", R"({"tools": [
    {"name": "SLOW", "kind": "flat", "dim0": 0.006, "max_cut_depth": 0.002, "feed_cut": 3,
     "feed_second": 2, "feed_plunge": 1, "feed_fast": 20, "speed_nominal": 6000}]})");
  const std::string db = dir / "tools.db";
  // An assertion that stops the test, since the checks below need the imported database.
  ASSERT_EQ(RunUsipost({"tools", "import", dir / "tools.json", "--db", db}, dir).status, 0);
  // Written directly because Check passes no --tools. Speed 6000 times StoMac 0.00001 gives 0.06,
  // and feed_cut 3 exceeds Fmax 2.5. The feed_second of 2 lies within 0 to 2.5, so it must not be
  // named.
  WriteFileBytes(profile, "[MILL]\nSmin=0\nSmax=24000\nStoMac=0.00001\nFmin=0\nFmax=2.5\n");
  const CommandResult r =
      RunUsipost({"check", "--profile", profile, "--section", "MILL", "--tools", db}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("tool         tool SLOW: spindle speed 6000 reaches the machine as S0.06"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("tool SLOW: cutting feed F0 3 is clamped to 2.5 (Fmin/Fmax)"),
            std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("second feed"), std::string::npos) << r.out;

  // The export warns of the same before it starts.
  WriteFileBytes(dir / "job.json", R"({"output_name": "J", "material": {"min": [0, 0, -0.01],
    "max": [0.1, 0.1, 0]}, "layers": [{"toolpaths": [{"name": "Cut", "tool": "SLOW",
    "records": [{"rapid": [0, 0, 0.005]}, {"line": [0.01, 0, -0.001]}]}]}]})");
  // Uses the same profile and database as the check. The warning is expected on the error stream,
  // and the export's exit status is not tested here.
  const CommandResult e = RunUsipost({"export", dir / "job.json", "--profile", profile,
                                      "--section", "MILL", "--tools", db, "--out", dir / "out"},
                                     dir);
  EXPECT_NE(e.err.find("usipost: warning: tool SLOW: spindle speed 6000 reaches the machine as S0"),
            std::string::npos) << e.err;
}

TEST_F(CheckTest, MissingFileSectionOrArgumentsExitWithTwo) {
  // This call also writes the profile that the next command reads, so it has to come first. The
  // file has [OTHER] and [MILL] but no [LATHE], and the error must list the sections that exist.
  EXPECT_EQ(Check("", "LATHE").status, 2);
  EXPECT_NE(RunUsipost({"check", "--profile", profile, "--section", "LATHE"}, dir)
                .err.find("no section [LATHE] in " + profile + "; its sections: [OTHER] [MILL]"),
            std::string::npos);
  EXPECT_EQ(RunUsipost({"check", "--profile", dir / "none.ini", "--section", "M"}, dir).status, 2);
  // The profile exists here, so the missing --section alone must give status 2.
  EXPECT_EQ(RunUsipost({"check", "--profile", profile}, dir).status, 2);
  const CommandResult help = RunUsipost({"check", "--help"}, dir);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("example:"), std::string::npos);
}

}  // namespace
}  // namespace usipost::testing
