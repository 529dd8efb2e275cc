// usipost decode run for real on small programs: text blocks and binary records split by their
// structure, records in text form, CSV and JSON, the write listing, and the marked guesses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/command_run.h"

namespace usipost::testing {
namespace {

// Bytes written as hexadecimal pairs: "14 00 00 C0 3F".
std::string Hex(const std::string& pairs) {
  // The result is a std::string because the records hold zero bytes, which would end a plain C
  // string early. Spaces are skipped, so the groups in the calls below are only for reading.
  std::string bytes;
  for (std::size_t i = 0; i + 1 < pairs.size() + 1; ++i) {
    if (pairs[i] == ' ') continue;
    // Two digits make one byte: "C0" parses as 192 and is narrowed to the char with those bits.
    // The ++i below and the loop's own ++i together move past both digits.
    bytes += static_cast<char>(std::stoi(pairs.substr(i, 2), nullptr, 16));
    ++i;
  }
  return bytes;
}

// Records as the module writes them.
const std::string kHeaderStart = Hex("00 00000000 00000000 00000000");
// A record is 13 bytes: one code byte, then three 32-bit floats with the low byte first. 14 is
// code 20, and 00 00 C0 3F reads as 0x3FC00000, which is 1.5. The offsets expected in the tests
// below depend on this size.
const std::string kFeed = Hex("14 0000C03F 000010C0 CDCCCC3D");     // 20: 1.5, -2.25, 0.1
const std::string kRapid = Hex("0A 0000C03F 000010C0 00000040");    // 10: 1.5, -2.25, 2
const std::string kTool = Hex("04 0000E040 00000000 00000000");     // 4: 7

// A program of blocks and records; the comment block opens with "(", the byte of record 40.
const std::string kProgram = "%\r\nN10 G90\r\n" + kHeaderStart + kTool + "(T7 D=6.000)\r\n" +
                             kRapid + kFeed + "20 1.500000 -2.250000 0.100000\r\nM30\r\n";

// A test starts with kProgram already written to JOB1.nc. Tests that need other bytes overwrite
// that file, so program stays the path to decode.
struct DecodeTest : ::testing::Test {
  ScratchDir dir;
  // The initializer reads dir, and members are built in the order they are declared, so dir has to
  // stay above this line.
  std::string program = dir / "JOB1.nc";
  void SetUp() override { WriteFileBytes(program, kProgram); }
};

TEST_F(DecodeTest, CsvListsEveryBlockAndRecordInOrder) {
  const CommandResult r = RunUsipost({"decode", program, "--csv"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  // The offsets are running sums of the lengths: 3 for "%" with its CR LF, 9 for "N10 G90", 13 for
  // a record, and so on to 110 + 5 = 115, the size of kProgram. A text is shown without its block
  // end, but its length counts it. The feed's third value is stored as the float nearest to 0.1
  // and must still print as 0.1.
  EXPECT_EQ(r.out,
            "offset,length,kind,code,name,value1,value2,value3,text,guess\n"
            "0,3,text,,,,,,%,\n"
            "3,9,text,,,,,,N10 G90,\n"
            "12,13,record,0,start,0,0,0,,\n"
            "25,13,record,4,tool,7,0,0,,\n"
            "38,14,text,,,,,,(T7 D=6.000),\n"
            "52,13,record,10,rapid,1.5,-2.25,2,,\n"
            "65,13,record,20,feed,1.5,-2.25,0.1,,\n"
            "78,32,text-record,20,feed,1.5,-2.25,0.1,,\n"
            "110,5,text,,,,,,M30,\n");
}

TEST_F(DecodeTest, TableGivesEachCodeItsMeaning) {
  const CommandResult r = RunUsipost({"decode", program}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* row : {"record         0  start", "header: tool number",
                          "rapid traverse at the clearance height", "(T7 D=6.000)",
                          "text-record   20  feed", "split by structure", "0 guesses"}) {
    EXPECT_NE(r.out.find(row), std::string::npos) << row << "\n" << r.out;
  }
}

TEST_F(DecodeTest, JsonCarriesCodesValuesAndTexts) {
  const CommandResult r = RunUsipost({"decode", program, "--json"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* part :
       {"\"split\": \"structure\"", "\"blockEnd\": \"\\r\\n\"", "\"guesses\": 0",
        "{\"offset\": 65, \"length\": 13, \"kind\": \"record\", \"code\": 20, \"name\": \"feed\"",
        "\"values\": [1.5, -2.25, 0.1]", "\"text\": \"(T7 D=6.000)\"",
        "\"kind\": \"text-record\", \"code\": 20"}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
  }
}

TEST_F(DecodeTest, BlockNumberInFrontOfATextRecordIsKept) {
  WriteFileBytes(program, "N20 40 2.000000 3.000000 -1.000000\r\n");
  const CommandResult r = RunUsipost({"decode", program, "--csv"}, dir);
  // The length counts the block number: 4 for "N20 ", 3 for "40 ", three times 9 for the numbers
  // with a space or sign, and 2 for the block end give 36. The substr drops the header row;
  // without a newline in the output, npos + 1 wraps to 0 and the whole output is compared.
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), "0,36,text-record,40,arc,2,3,-1,N20,\n");
}

TEST_F(DecodeTest, ListingSplitsExactlyWhereStructureWouldNot) {
  // One write holding two lines (a template with a line break inside): the listing keeps it one
  // block, the structure sees two.
  WriteFileBytes(program, "G0\r\nG1\r\n" + kFeed);
  const std::string listing = dir / "exact.idx";
  // After the version and the block end, a line gives offset, length and kind. The entries join
  // without a gap: 0 + 8 = 8, then 8 + 13 = 21, the size of the program.
  WriteFileBytes(listing, "usipost-listing 1\nblock-end \\r\\n\n0 8 text\n8 13 record\n");
  const CommandResult exact = RunUsipost({"decode", program, "--csv", "--listing", listing}, dir);
  EXPECT_EQ(exact.out.substr(exact.out.find('\n') + 1),
            "0,8,text,,,,,,G0\\r\\nG1,\n8,13,record,20,feed,1.5,-2.25,0.1,,\n");
  const CommandResult guessed = RunUsipost({"decode", program, "--csv"}, dir);
  EXPECT_EQ(guessed.out.substr(guessed.out.find('\n') + 1),
            "0,4,text,,,,,,G0,\n4,4,text,,,,,,G1,\n8,13,record,20,feed,1.5,-2.25,0.1,,\n");
}

TEST_F(DecodeTest, ListingBesideTheFileIsUsedUnlessRefused) {
  // decode looks for the program's name with .idx added, without being told. One entry over all
  // 115 bytes is not how the structure splits this program, so "1 item" proves that the listing
  // was used.
  WriteFileBytes(program + ".idx", "usipost-listing 1\nblock-end \\r\\n\n0 " +
                                       std::to_string(kProgram.size()) + " text\n");
  const CommandResult r = RunUsipost({"decode", program}, dir);
  EXPECT_NE(r.out.find("split by its write listing"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 item:"), std::string::npos) << r.out;
  const CommandResult refused = RunUsipost({"decode", program, "--no-listing"}, dir);
  EXPECT_NE(refused.out.find("split by structure"), std::string::npos) << refused.out;
}

TEST_F(DecodeTest, ListingThatDoesNotFitFallsBackWithANote) {
  const std::string listing = dir / "short.idx";
  WriteFileBytes(listing, "usipost-listing 1\n0 3 text\n");
  const CommandResult r = RunUsipost({"decode", program, "--listing", listing}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  // A listing has to account for the whole program. This one stops at byte 3 of 115, so the split
  // goes back to structure, and the status stays 0 because that still gives a result.
  EXPECT_NE(r.out.find("does not fit (the listing covers 3 of the file's 115 bytes)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("split by structure"), std::string::npos);
}

TEST_F(DecodeTest, ListingNotesAreShownAndAnUnknownNoteRefusesTheListing) {
  WriteFileBytes(program, kFeed + kFeed);
  const std::string listing = dir / "notes.idx";
  WriteFileBytes(listing, "usipost-listing 2\n0 13 record pass\n13 13 record centre 0.5 -2 cw\n");
  const CommandResult r = RunUsipost({"decode", program, "--listing", listing}, dir);
  EXPECT_NE(r.out.find("feed move (also the plunge ending a rapid); depth pass begins\n"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("; centre 0.5 -2 clockwise\n"), std::string::npos) << r.out;
  const CommandResult json = RunUsipost({"decode", program, "--listing", listing, "--json"}, dir);
  EXPECT_NE(json.out.find("\"centre\": [0.5, -2], \"clockwise\": true"), std::string::npos);
  WriteFileBytes(listing, "usipost-listing 2\n0 13 record pass\n13 13 record centre 0.5\n");
  const CommandResult bad = RunUsipost({"decode", program, "--listing", listing}, dir);
  EXPECT_NE(bad.out.find("does not fit (line 3: unknown note \"centre 0.5\""), std::string::npos)
      << bad.out;
}

TEST_F(DecodeTest, GuessesAreMarkedAndCounted) {
  struct Case {
    std::string bytes;
    std::string guess;
  };
  // In the first case 8 bytes follow the block "N1": three stray ones and "M30" with its end, too
  // few for a 13-byte record. In the second, the record of code 20 stops after 9 of its 13 bytes,
  // in front of the third value.
  const Case cases[] = {
      {"N1\r\n\x01\x02\x03M30\r\n", "bytes that are neither a record nor a text block"},
      {"N1\r\n" + kFeed.substr(0, 9), "the program ends inside a record or a block"},
  };
  for (const Case& c : cases) {
    WriteFileBytes(program, c.bytes);
    const CommandResult r = RunUsipost({"decode", program}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("? " + c.guess), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("; 1 guess\n"), std::string::npos) << r.out;
  }
}

TEST_F(DecodeTest, BlockEndCanBeGivenOrTakenFromTheProfile) {
  WriteFileBytes(program, "N1 G0\n" + kFeed + "M30\n");
  // Blocks here end with a bare line feed, so the lengths are 5 + 1 = 6, then 13 for the record,
  // then 3 + 1 = 4. Both ways of naming the block end must give these same rows, and both spell it
  // as a backslash and an n.
  const std::string expected = "0,6,text,,,,,,N1 G0,\n6,13,record,20,feed,1.5,-2.25,0.1,,\n"
                               "19,4,text,,,,,,M30,\n";
  const CommandResult given = RunUsipost({"decode", program, "--csv", "--block-end", "\\n"}, dir);
  EXPECT_EQ(given.out.substr(given.out.find('\n') + 1), expected);
  const std::string profile = dir / "m.ini";
  WriteFileBytes(profile, "[M]\nNszEnd=\\n\n");
  const CommandResult fromProfile =
      RunUsipost({"decode", program, "--csv", "--profile", profile, "--section", "M"}, dir);
  EXPECT_EQ(fromProfile.out.substr(fromProfile.out.find('\n') + 1), expected);
}

TEST_F(DecodeTest, BadArgumentsAndMissingFilesExitWithTwo) {
  EXPECT_EQ(RunUsipost({"decode"}, dir).status, 2);
  EXPECT_EQ(RunUsipost({"decode", program, "--frobnicate"}, dir).status, 2);
  EXPECT_EQ(RunUsipost({"decode", dir / "missing.nc"}, dir).status, 2);
  const CommandResult help = RunUsipost({"decode", "--help"}, dir);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("example:"), std::string::npos);
}

// A real export: the command writes the listing beside its output, and decode and plot read the
// output by it.
struct ExportedProgramTest : ::testing::Test {
  ScratchDir dir;
  std::string out = dir / "out";

  // Writes the job, the tool file and the profile, rebuilds the tool database and exports into
  // out. The tool file holds only T6, so another name makes the export fail. profileLines land at
  // the end of [MILL] and bring their own line ends. The export's result is returned unchecked, so
  // a test can expect a failure.
  CommandResult Export(const std::string& tool, const std::string& profileLines = "") {
    WriteFileBytes(dir / "job.json",
                   "{\"output_name\": \"JOB\", \"material\": {\"min\": [0, 0, -0.1], \"max\": "
                   "[0.1, 0.1, 0]}, \"layers\": [{\"toolpaths\": [{\"name\": \"P1\", \"tool\": \"" +
                       tool +
                       "\", \"records\": [{\"rapid\": [0.01, 0, 0]}, {\"line\": [0.01, 0, -0.01]}, "
                       "{\"ccw\": [0, 0.01, -0.01], \"centre\": [0, 0, 0]}]}]}]}\n");
    WriteFileBytes(dir / "tools.json",
                   "{\"tools\": [{\"name\": \"T6\", \"kind\": 1, \"dim0\": 0.006, "
                   "\"max_cut_depth\": 0.05, \"feed_cut\": 1000, \"speed_nominal\": 18000, "
                   "\"copies\": [{\"t\": 1, \"d\": 1}]}]}\n");
    WriteFileBytes(dir / "m.ini", "[MILL]\nFmax=5000\nHeadPcrNb=2\nHeadPcrSz0=%\n"
                                  "HeadPcrSz1=(pn) t\nEndPcrNb=1\nEndPcrSz0=M30\n" +
                                      profileLines);
    // Each export starts from the tool file's wear: the one booked before goes (--force).
    EXPECT_EQ(RunUsipost({"tools", "import", dir / "tools.json", "--db", dir / "tools.db",
                          "--force"},
                         dir)
                  .status,
              0);
    return RunUsipost({"export", dir / "job.json", "--profile", dir / "m.ini", "--section", "MILL",
                       "--tools", dir / "tools.db", "--out", out, "--listing", "--quiet"},
                      dir);
  }
};

TEST_F(ExportedProgramTest, ListingBesideTheOutputIndexesEveryWrite) {
  ASSERT_EQ(Export("T6").status, 0);
  const std::string program = out + "/JOB-1.nc";
  // "%", "(P1) 1", ten records (header 0, 1, 1, 2, 3, 4; rapid 10 with its plunge 20, feed 20,
  // arc 40), "M30". The depth pass begins at the rapid; the arc turns about (0, 0).
  std::string expected = "usipost-listing 2\nblock-end \\r\\n\n0 3 text\n3 8 text\n";
  // Records start at 3 + 8 = 11 and the loop yields 11, 24 and so on to 128, stopping at 141 where
  // "M30" begins. The six header records take 11 to 76, which puts the rapid at 89, its plunge at
  // 102, the feed at 115 and the arc at 128.
  for (int offset = 11; offset < 141; offset += 13) {
    expected += std::to_string(offset) + " 13 record" + (offset == 89 ? " pass" : "") +
                (offset == 128 ? " centre 0 0 ccw" : "") + "\n";
  }
  expected += "141 5 text\n";
  EXPECT_EQ(ReadFileBytes(program + ".idx"), expected);

  const CommandResult exact = RunUsipost({"decode", program, "--csv"}, dir);
  const CommandResult guessed = RunUsipost({"decode", program, "--csv", "--no-listing"}, dir);
  // A plain program splits the same either way; the listing adds its notes as three columns.
  std::string withoutNotes;
  for (std::size_t at = 0, end; (end = exact.out.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = exact.out.substr(at, end - at);
    // Cutting at the last comma three times removes the note columns, from the header row too. A
    // row ending in "2,,,,,1" becomes "2,,", with text and guess empty as in the other output.
    for (int k = 0; k < 3; ++k) line.erase(line.rfind(','));
    withoutNotes += line + "\n";
  }
  EXPECT_EQ(withoutNotes, guessed.out);
  EXPECT_NE(exact.out.find("89,13,record,10,rapid,10,0,2,,,,,1\n"), std::string::npos) << exact.out;
  EXPECT_NE(exact.out.find("128,13,record,40,arc,0,10,-10,,,0,0,\n"), std::string::npos) << exact.out;
  EXPECT_NE(RunUsipost({"decode", program}, dir).out.find("split by its write listing"),
            std::string::npos);

  const CommandResult plot = RunUsipost({"plot", program, "-o", dir / "JOB.png"}, dir);
  EXPECT_EQ(plot.status, 0) << plot.err;
  // The quarter turn from (10, 0) to (0, 10) stays within 0..10 on both axes; taken the other way
  // round it would reach -10, so the extents also check the direction. The plunge and the feed
  // record make the 2 feed moves.
  EXPECT_NE(plot.out.find("1 toolpath, 1 depth pass, 1 rapid, 2 feed moves, 1 arc; "
                          "extents X 0..10 Y 0..10 Z -10..2\n"),
            std::string::npos)
      << plot.out << "the arc is drawn round: its bulge reaches no further than its ends";
}

TEST_F(ExportedProgramTest, ListingNotesArcCentresWhereTheyMapAsEndPointsDo) {
  // The arc from (0.01, 0) to (0, 0.01) counter-clockwise about (0, 0), in metres.
  struct Case {
    const char* profile;
    const char* arc;  // the arc record's line in the listing, after its offset
  };
  // The arc stays at offset 128 in all three cases, because the added keys change neither the text
  // blocks nor the number of records. An offset of 0.005, 0.002 in metres moves the centre from
  // (0, 0) to (5, 2) in millimetres, and the factor -1000 on X turns 5 into -5.
  const Case cases[] = {
      {"XyzOff=0.005,0.002,0\n", " 13 record centre 5 2 ccw\n"},
      // X mirrored: the centre follows the axis, and the arc turns the other way.
      {"XyzOff=0.005,0.002,0\nXyzVTM=-1000,1000,1000\n", " 13 record centre -5 2 cw\n"},
      // Wrapped on a cylinder the records hold angles: no flat centre is true there.
      {"TypeAxe=2\nAutomaticVecto=0\n", " 13 record\n141 5 text\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Export("T6", c.profile).status, 0) << c.profile;
    const std::string listing = ReadFileBytes(out + "/JOB-1.nc.idx");
    EXPECT_NE(listing.find(std::string("128") + c.arc), std::string::npos) << c.profile << listing;
    // Export runs without --force, which refuses to replace a program already in out, so the
    // folder has to go before the next case.
    std::filesystem::remove_all(out);
  }
}

TEST_F(ExportedProgramTest, FailedExportPublishesNoListing) {
  EXPECT_EQ(Export("UNKNOWN").status, 2);  // refused before the first byte
  EXPECT_FALSE(std::filesystem::exists(out + "/JOB-1.nc"));
  EXPECT_FALSE(std::filesystem::exists(out + "/JOB-1.nc.idx"));
}

}  // namespace
}  // namespace usipost::testing
