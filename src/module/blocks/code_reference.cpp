// The rows of the template codes, in the order the reference shows them. Each row says what its
// codes print in the words of the profile's author, and which handler (axis_codes.cpp and its
// neighbours) runs them.
#include "module/blocks/code_reference.h"

#include <cstring>

#include "module/blocks/code_handlers.h"

namespace usipost {
namespace {

// Every row of kCodes names its group by one of these ids, as plain text that nothing in this file
// checks. Changing an id here therefore means changing it in all rows of that group too. The
// groups stand in the same order as their rows below, so a new group belongs at the matching place
// in both tables. The group plays no part in finding a handler: the row "m1" sits under "feed" and
// still runs MFunctionCode, like the rows under "m".
const CodeGroup kGroups[] = {
    {"axis", "Axis words"},
    {"arc", "Arc words"},
    {"cylinder", "Cylinder words"},
    {"feed", "Feed, spindle and other words"},
    {"m", "M functions"},
    {"tool", "Tool words"},
    {"program", "Program number and extents"},
    {"names", "Names, files and dates"},
    {"numbering", "Numbering codes and block breaks"},
    {"slots", "Variable slots"},
};

// The codes text is data for the dispatch as well as text to show: HandlerInRow parses it to pair
// letters with the handlers at the end of the row. Reordering "x y z" without reordering its
// handlers would send x to the wrong axis. Rows that share a first letter must name the same
// handler for it, because the search stops at the first row that gives one; the handler itself
// then tells the variants apart, as CylinderCode does for c0 to c7. A row may begin its codes with
// at most three different letters, the size of runs.
const CodeReference kCodes[] = {
    {"axis", "x y z",
     "the position after the last move, in machine units; the angle axis of a cylinder with a "
     "period prints its position within the period",
     "Xyzsz0, Xyzsz1, Xyzsze, Xyzszf, Xyzavp, Xyzav0, CylModulo, CylMinusModuloZeroIsValModulo",
     {AxisXCode, AxisYCode, AxisZCode}},
    {"axis", "x! y! z!", "the position, or nothing when the axis did not change",
     "Xyzsz0, Xyzsz1, Xyzsze, Xyzszf, Xyzavp, Xyzav0, CylModulo, CylMinusModuloZeroIsValModulo",
     {AxisXCode, AxisYCode, AxisZCode}},
    {"axis", "x0 y0 z0", "the increment of the last move",
     "Xyzsz0, Xyzsz1, Xyzsze, Xyzszf, Xyzavp, Xyzav0",
     {AxisXCode, AxisYCode, AxisZCode}},
    {"axis", "x!0 y!0 z!0", "the increment, or nothing when the axis did not change",
     "Xyzsz0, Xyzsz1, Xyzsze, Xyzszf, Xyzavp, Xyzav0",
     {AxisXCode, AxisYCode, AxisZCode}},
    {"axis", "xd yd zd", "the position before the last move (also with !, never suppressed)",
     "Xyzsz0, Xyzsz1, Xyzsze, Xyzszf, Xyzavp, Xyzav0",
     {AxisXCode, AxisYCode, AxisZCode}},
    {"axis", "z1", "the clearance height ZP in machine units, number only",
     "Xyzszf, Xyzavp, Xyzav0, ZP",
     {AxisZCode}},
    {"axis", "z2",
     "the deepest Z of the current toolpath (not below ZF) in machine units, number only",
     "Xyzszf, Xyzavp, Xyzav0, ZF",
     {AxisZCode}},
    {"axis", "z3", "the level ZG in machine units, number only", "Xyzszf, Xyzavp, Xyzav0, ZG",
     {AxisZCode}},
    {"axis", "z1| z2| z3|", "the same, as an absolute value", "Xyzszf, Xyzavp, Xyzav0",
     {AxisZCode}},

    {"arc", "i j k", "the arc centre", "Ijksz0, Ijksz1, Ijksze, Ijkszf, Ijkavp, Ijkav0",
     {CentreICode, CentreJCode, CentreKCode}},
    {"arc", "i! j! k!", "the centre, or nothing when it did not change since the last arc",
     "Ijksz0, Ijksz1, Ijksze, Ijkszf, Ijkavp, Ijkav0",
     {CentreICode, CentreJCode, CentreKCode}},
    {"arc", "i0 j0 k0", "the centre relative to the arc's start",
     "Ijksz0, Ijksz1, Ijksze, Ijkszf, Ijkavp, Ijkav0",
     {CentreICode, CentreJCode, CentreKCode}},
    {"arc", "i!0 j!0 k!0", "the relative centre, or nothing when it is exactly 0",
     "Ijksz0, Ijksz1, Ijksze, Ijkszf, Ijkavp, Ijkav0",
     {CentreICode, CentreJCode, CentreKCode}},
    {"arc", "a", "the arc's sweep angle", "Angsz0, Angsz1, Angsze, Angszf, Angavp, Angav0",
     {AngleCode}},
    {"arc", "a0 a1", "an angle no setting provides: 0 with the angle format",
     "Angsz0, Angsz1, Angsze, Angszf, Angavp, Angav0",
     {AngleCode}},
    {"arc", "ac ac|",
     "the curve angle, which no setting provides: 0 with the curve-angle format (ac| its "
     "absolute value)",
     "AngCsz0, AngCsz1, AngCsze, AngCszf, AngCavp, AngCav0",
     {AngleCode}},
    {"arc", "r", "the radius word; it prints zero, as no radius is computed",
     "Raysz0, Raysz1, Raysze, Rayszf, Rayavp, Rayav0",
     {RadiusCode}},

    {"cylinder", "c0", "the radius of the first section (half of CylD1), number only",
     "CylD1, CylVarSzf, CylVarAvp, CylVarAv0, CylVarMul",
     {CylinderCode}},
    {"cylinder", "c1", "the diameter of the first section, number only",
     "CylD1, CylVarSzf, CylVarAvp, CylVarAv0, CylVarMul",
     {CylinderCode}},
    {"cylinder", "c2", "the position of the first section along the axis, number only",
     "CylP1, CylVarSzf, CylVarAvp, CylVarAv0, CylVarMul",
     {CylinderCode}},
    {"cylinder", "c3", "the Z of the first section, number only",
     "CylZ1, CylVarSzf, CylVarAvp, CylVarAv0, CylVarMul",
     {CylinderCode}},
    {"cylinder", "c4", "the radius of the second section (half of CylD2), number only",
     "CylD2, CylVarSzf, CylVarAvp, CylVarAv0, CylVarMul",
     {CylinderCode}},
    {"cylinder", "c5", "the diameter of the second section, number only",
     "CylD2, CylVarSzf, CylVarAvp, CylVarAv0, CylVarMul",
     {CylinderCode}},
    {"cylinder", "c6", "the position of the second section along the axis, number only",
     "CylP2, CylVarSzf, CylVarAvp, CylVarAv0, CylVarMul",
     {CylinderCode}},
    {"cylinder", "c7", "the Z of the second section, number only",
     "CylZ2, CylVarSzf, CylVarAvp, CylVarAv0, CylVarMul",
     {CylinderCode}},
    {"cylinder", "c", "followed by anything else: the same as c0",
     "CylD1, CylVarSzf, CylVarAvp, CylVarAv0, CylVarMul",
     {CylinderCode}},

    {"feed", "f0 f1 f2 f3 f4",
     "the toolpath's five feeds in machine units: cutting, second, plunge, fourth, fifth",
     "Fsz0, Fsz1, Fsze, Fszf, Favp, Fav0",
     {FeedCode}},
    {"feed", "f", "followed by anything else: the feed in force at the start (Fini times FtoMac)",
     "Fsz0, Fsz1, Fsze, Fszf, Favp, Fav0, Fini, FtoMac",
     {FeedCode}},
    {"feed", "s s1", "the spindle speed in machine units", "Ssz0, Ssz1, Ssze, Sszf, Savp, Sav0",
     {SpindleCode}},
    {"feed", "s0", "the spindle-stop word", "SstopSz0, SstopSz1",
     {SpindleCode}},
    {"feed", "s? s?1 s?0", "the same, only when Sset=1",
     "Sset, Ssz0, Ssz1, Ssze, Sszf, Savp, Sav0, SstopSz0, SstopSz1",
     {SpindleCode}},
    {"feed", "g", "the G text of entry Gini (nothing for a Gini outside 0 to 3)", "Gini, Gsz0, Gsz1",
     {GWordCode}},
    {"feed", "d", "the corrector number", "Dsz0, Dsz1, Dszf",
     {CorrectorCode}},
    {"feed", "d?", "the same, only when Tset=1", "Tset, Dsz0, Dsz1, Dszf",
     {CorrectorCode}},
    {"feed", "h", "the dwell, times Hmult", "Hsz0, Hsz1, Hsze, Hszf, Havp, Hav0, Hmult",
     {DwellCode}},
    {"feed", "h?", "the same, only when the toolpath has a dwell",
     "Hsz0, Hsz1, Hsze, Hszf, Havp, Hav0, Hmult",
     {DwellCode}},
    {"feed", "m1", "the cut pressure", "CutPress, CutPressSzf",
     {MFunctionCode}},

    {"m", "m<n>",
     "the set form of M function n (0 to 49; another number means 0), whatever Mset<n> says",
     "Msz0<n>, Msz1<n>, Mszf<n>",
     {MFunctionCode}},
    {"m", "m?<n>",
     "the set form when Mset<n>=1, the unset form when 0, nothing for any other value",
     "Mset<n>, Msz0<n>, Msz1<n>, Mszf<n>, MszN0<n>, MszN1<n>, MszNf<n>",
     {MFunctionCode}},

    {"tool", "t", "followed by no sub-code: the tool number", "Tsz0, Tsz1, Tszf",
     {ToolCode}},
    {"tool", "tn", "the colour number of the toolpath, or the tool number when it has no colour",
     "Tsz0, Tsz1, Tszf",
     {ToolCode}},
    {"tool", "ts", "the tool name", "",
     {ToolCode}},
    {"tool", "tc", "the colour name, or the tool name without a colour", "",
     {ToolCode}},
    {"tool", "tt", "the tool's kind number", "",
     {ToolCode}},
    {"tool", "t0 t2 t3", "the tool's dimensions times 1000, with %.3f", "",
     {ToolCode}},
    {"tool", "t1", "the tool's angle in degrees, with %.3f", "",
     {ToolCode}},
    {"tool", "to", "the tool's occurrence number in the job", "Toccurszf",
     {ToolCode}},
    {"tool", "tp",
     "the supplier from the tool database, as a name (NO SUPPLIER for a toolpath with a "
     "colour)",
     "",
     {ToolCode}},
    {"tool", "tr",
     "the reference from the tool database, as a name (NO REFERENCE for a toolpath with a "
     "colour)",
     "",
     {ToolCode}},
    {"tool", "tx<n>", "the radius of the tool's profile step n (0 to 9), times ToolEchRMul<n>",
     "ToolEchRSzf<n>, ToolEchRAvp<n>, ToolEchRAv0<n>, ToolEchRMul<n>",
     {ToolCode}},
    {"tool", "tz<n>", "the depth of profile step n, times ToolEchZMul<n>",
     "ToolEchZSzf<n>, ToolEchZAvp<n>, ToolEchZAv0<n>, ToolEchZMul<n>",
     {ToolCode}},

    {"program", "p",
     "followed by a character that makes no other p code: the program number of the output file",
     "Psz0, Psz1, Pszf",
     {ProgramCode}},
    {"program", "p0", "the program-end word", "PendSz0, PendSz1, PendSzf",
     {ProgramCode}},
    {"program", "px<e><v> py<e><v> pz<e><v>",
     "an extent of X, Y or Z, number only, times BoxSign: e the box (0 toolpath, 1 layer, 2 job, "
     "3 material), v the value (M maximum, s size, anything else the minimum)",
     "Boxszf, Boxavp, Boxav0, BoxSign",
     {ProgramCode}},

    {"names", "p1", "the toolpath's input file, as the host names it (UNKNOWN INPUT when it has none)",
     "",
     {ProgramCode}},
    {"names", "ph", "the same, file name and extension only", "",
     {ProgramCode}},
    {"names", "p4", "that file's modification time, DD/MM/YYYY AT hh:mm:ss", "",
     {ProgramCode}},
    {"names", "pn", "the toolpath's name", "",
     {ProgramCode}},
    {"names", "pf", "the output file's name (NO OUTPUT when no file is open)", "",
     {ProgramCode}},
    {"names", "pg", "the same, file name and extension only", "",
     {ProgramCode}},
    {"names", "pi", "the same, file name only", "",
     {ProgramCode}},
    {"names", "pu", "the job's output name", "",
     {ProgramCode}},
    {"names", "p2", "today's date, DD/MM/YYYY", "",
     {ProgramCode}},
    {"names", "p3", "the time of day, hh:mm:ss", "",
     {ProgramCode}},

    {"numbering", "n0", "the block number, with %d", ""},
    {"numbering", "n1", "the blocks written to this file so far, with %d", ""},
    {"numbering", "n2", "the first free counter; the counter then grows by 1", "NfreeIncrszf, FreeNo"},
    {"numbering", "n3", "the first free counter", "Nfreeszf, FreeNo"},
    {"numbering", "n4", "the second free counter; the counter then grows by 1",
     "N1freeIncrszf, FreeN1o"},
    {"numbering", "n5", "the second free counter", "N1freeszf, FreeN1o"},
    {"numbering", "ne",
     "the block number plus the blocks the end of the file adds, by the file organisation",
     "Neszf, PcrNbBlocEnd, LayNbBlocEnd, TotNbBlocEnd, TyUs"},
    {"numbering", "n!", "block break: the current block ends; the next starts without a number", ""},
    {"numbering", "n",
     "followed by anything else: block break; the current block ends and the next starts with its "
     "number",
     "Nszf"},

    {"slots", "@<n>",
     "slot n (0 to 9; a character below 0 means slot 0, one above 9 slot 9) with %.0f; no "
     "setting assigns the slots, so they print 0",
     ""},
};

// The handler `row` gives `letter`: runs[k] for the k-th letter its codes begin with.
CodeHandler HandlerInRow(const CodeReference& row, char letter) {
  // Holds the different first letters met so far, in step with the handlers: letters[k] belongs to
  // row.runs[k]. It has three places because runs has three.
  char letters[3] = {};
  // Serves as the number of letters stored and also as the index in runs of the next new letter.
  int count = 0;
  // The limit of three keeps both letters[count] and row.runs[count] inside their arrays; a fourth
  // different letter in a row would never be looked at. Stopping at the terminator also means that
  // a letter of '\0' matches nothing.
  for (const char* c = row.codes; *c != '\0' && count < 3; ++c) {
    // A code starts at the beginning of the text or just after a blank. In "x!0 y!0 z!0" the
    // starts are at offsets 0, 4 and 8, so the "!" and "0" marks are not taken for code letters.
    // The test for the beginning comes first because c[-1] would otherwise read before the string.
    // A blank is never a start, so doubled blanks do no harm and asking for ' ' finds nothing.
    const bool starts = *c != ' ' && (c == row.codes || c[-1] == ' ');
    // A letter already stored takes no second place: "f0 f1 f2 f3 f4" uses only runs[0], and so
    // does the px, py, pz row, whose codes all begin with p. The search covers just the count
    // places filled so far, so with count 0 it finds nothing and the first letter is always new.
    if (!starts || std::memchr(letters, *c, count) != nullptr) continue;
    // The comparison comes before the letter is stored, while count is still this letter's own
    // index. For 'k' in "i j k", i and j have taken places 0 and 1, so count is 2 and runs[2],
    // CentreKCode, is returned. In the numbering and slots rows the entry is null, since those
    // rows leave runs at its default.
    if (*c == letter) return row.runs[count];
    letters[count++] = *c;
  }
  // A row without the letter and a row that lists it without a handler give the same result, so
  // the caller can't tell them apart and doesn't need to.
  return nullptr;
}

}  // namespace

// The span views a constant table that lives as long as the program, so callers may keep it. Its
// length comes from the array, and an added entry needs no count changed elsewhere.
std::span<const CodeGroup> CodeGroups() { return kGroups; }
std::span<const CodeReference> CodeReferences() { return kCodes; }

// Takes only the first character of a code and compares it exactly, so capitals find nothing. The
// rest of the code is left for the handler to read from the cursor.
CodeHandler WordCodeHandler(char letter) {
  // Rows are tried in table order and the first handler found wins: 'z' is answered by the first
  // axis row, and the later z1, z2 and z3 rows are never consulted for it.
  for (const CodeReference& row : kCodes) {
    // A null result means only that this row has nothing to offer, so the search goes on to the
    // next row instead of ending there.
    if (CodeHandler handler = HandlerInRow(row, letter)) return handler;
  }
  // Reached for 'n' and '@', whose rows carry no handler, and for characters that begin no code.
  // The caller has to test for null before calling through the result.
  return nullptr;
}

}  // namespace usipost
