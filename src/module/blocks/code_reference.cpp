// The rows of the template code reference, in the order the reference shows them. Each row says
// what its codes print in the words of the profile's author; the dispatch of the interpreter and
// the handlers of word_codes.cpp and its neighbours are what runs.
#include "module/blocks/code_reference.h"

namespace usipost {
namespace {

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

const CodeReference kCodes[] = {
    {"axis", "x y z",
     "the position after the last move, in machine units; the angle axis of a cylinder with a "
     "period prints its position within the period",
     "Xyzsz0, Xyzsz1, Xyzsze, Xyzszf, Xyzavp, Xyzav0, CylModulo, CylMinusModuloZeroIsValModulo"},
    {"axis", "x! y! z!", "the position, or nothing when the axis did not change",
     "Xyzsz0, Xyzsz1, Xyzsze, Xyzszf, Xyzavp, Xyzav0, CylModulo, CylMinusModuloZeroIsValModulo"},
    {"axis", "x0 y0 z0", "the increment of the last move",
     "Xyzsz0, Xyzsz1, Xyzsze, Xyzszf, Xyzavp, Xyzav0"},
    {"axis", "x!0 y!0 z!0", "the increment, or nothing when the axis did not change",
     "Xyzsz0, Xyzsz1, Xyzsze, Xyzszf, Xyzavp, Xyzav0"},
    {"axis", "xd yd zd", "the position before the last move (also with !, never suppressed)",
     "Xyzsz0, Xyzsz1, Xyzsze, Xyzszf, Xyzavp, Xyzav0"},
    {"axis", "z1", "the clearance height ZP in machine units, number only",
     "Xyzszf, Xyzavp, Xyzav0, ZP"},
    {"axis", "z2",
     "the deepest Z of the current toolpath (not below ZF) in machine units, number only",
     "Xyzszf, Xyzavp, Xyzav0, ZF"},
    {"axis", "z3", "the level ZG in machine units, number only", "Xyzszf, Xyzavp, Xyzav0, ZG"},
    {"axis", "z1| z2| z3|", "the same, as an absolute value", "Xyzszf, Xyzavp, Xyzav0"},

    {"arc", "i j k", "the arc centre", "Ijksz0, Ijksz1, Ijksze, Ijkszf, Ijkavp, Ijkav0"},
    {"arc", "i! j! k!", "the centre, or nothing when it did not change since the last arc",
     "Ijksz0, Ijksz1, Ijksze, Ijkszf, Ijkavp, Ijkav0"},
    {"arc", "i0 j0 k0", "the centre relative to the arc's start",
     "Ijksz0, Ijksz1, Ijksze, Ijkszf, Ijkavp, Ijkav0"},
    {"arc", "i!0 j!0 k!0", "the relative centre, or nothing when it is exactly 0",
     "Ijksz0, Ijksz1, Ijksze, Ijkszf, Ijkavp, Ijkav0"},
    {"arc", "a", "the arc's sweep angle", "Angsz0, Angsz1, Angsze, Angszf, Angavp, Angav0"},
    {"arc", "a0 a1", "an angle no setting provides: 0 with the angle format",
     "Angsz0, Angsz1, Angsze, Angszf, Angavp, Angav0"},
    {"arc", "ac ac|",
     "the curve angle, which no setting provides: 0 with the curve-angle format (ac| its "
     "absolute value)",
     "AngCsz0, AngCsz1, AngCsze, AngCszf, AngCavp, AngCav0"},
    {"arc", "r", "the radius word; it prints zero, as no radius is computed",
     "Raysz0, Raysz1, Raysze, Rayszf, Rayavp, Rayav0"},

    {"cylinder", "c0", "the radius of the first section (half of CylD1), number only",
     "CylD1, CylVarSzf, CylVarAvp, CylVarAv0, CylVarMul"},
    {"cylinder", "c1", "the diameter of the first section, number only",
     "CylD1, CylVarSzf, CylVarAvp, CylVarAv0, CylVarMul"},
    {"cylinder", "c2", "the position of the first section along the axis, number only",
     "CylP1, CylVarSzf, CylVarAvp, CylVarAv0, CylVarMul"},
    {"cylinder", "c3", "the Z of the first section, number only",
     "CylZ1, CylVarSzf, CylVarAvp, CylVarAv0, CylVarMul"},
    {"cylinder", "c4", "the radius of the second section (half of CylD2), number only",
     "CylD2, CylVarSzf, CylVarAvp, CylVarAv0, CylVarMul"},
    {"cylinder", "c5", "the diameter of the second section, number only",
     "CylD2, CylVarSzf, CylVarAvp, CylVarAv0, CylVarMul"},
    {"cylinder", "c6", "the position of the second section along the axis, number only",
     "CylP2, CylVarSzf, CylVarAvp, CylVarAv0, CylVarMul"},
    {"cylinder", "c7", "the Z of the second section, number only",
     "CylZ2, CylVarSzf, CylVarAvp, CylVarAv0, CylVarMul"},
    {"cylinder", "c", "followed by anything else: the same as c0",
     "CylD1, CylVarSzf, CylVarAvp, CylVarAv0, CylVarMul"},

    {"feed", "f0 f1 f2 f3 f4",
     "the toolpath's five feeds in machine units: cutting, second, plunge, fourth, fifth",
     "Fsz0, Fsz1, Fsze, Fszf, Favp, Fav0"},
    {"feed", "f", "followed by anything else: the feed in force at the start (Fini times FtoMac)",
     "Fsz0, Fsz1, Fsze, Fszf, Favp, Fav0, Fini, FtoMac"},
    {"feed", "s s1", "the spindle speed in machine units", "Ssz0, Ssz1, Ssze, Sszf, Savp, Sav0"},
    {"feed", "s0", "the spindle-stop word", "SstopSz0, SstopSz1"},
    {"feed", "s? s?1 s?0", "the same, only when Sset=1",
     "Sset, Ssz0, Ssz1, Ssze, Sszf, Savp, Sav0, SstopSz0, SstopSz1"},
    {"feed", "g", "the G text of entry Gini (nothing for a Gini outside 0 to 3)", "Gini, Gsz0, Gsz1"},
    {"feed", "d", "the corrector number", "Dsz0, Dsz1, Dszf"},
    {"feed", "d?", "the same, only when Tset=1", "Tset, Dsz0, Dsz1, Dszf"},
    {"feed", "h", "the dwell, times Hmult", "Hsz0, Hsz1, Hsze, Hszf, Havp, Hav0, Hmult"},
    {"feed", "h?", "the same, only when the toolpath has a dwell",
     "Hsz0, Hsz1, Hsze, Hszf, Havp, Hav0, Hmult"},
    {"feed", "m1", "the cut pressure", "CutPress, CutPressSzf"},

    {"m", "m<n>",
     "the set form of M function n (0 to 49; another number means 0), whatever Mset<n> says",
     "Msz0<n>, Msz1<n>, Mszf<n>"},
    {"m", "m?<n>",
     "the set form when Mset<n>=1, the unset form when 0, nothing for any other value",
     "Mset<n>, Msz0<n>, Msz1<n>, Mszf<n>, MszN0<n>, MszN1<n>, MszNf<n>"},

    {"tool", "t", "followed by no sub-code: the tool number", "Tsz0, Tsz1, Tszf"},
    {"tool", "tn", "the colour number of the toolpath, or the tool number when it has no colour",
     "Tsz0, Tsz1, Tszf"},
    {"tool", "ts", "the tool name", ""},
    {"tool", "tc", "the colour name, or the tool name without a colour", ""},
    {"tool", "tt", "the tool's kind number", ""},
    {"tool", "t0 t2 t3", "the tool's dimensions times 1000, with %.3f", ""},
    {"tool", "t1", "the tool's angle in degrees, with %.3f", ""},
    {"tool", "to", "the tool's occurrence number in the job", "Toccurszf"},
    {"tool", "tp",
     "the supplier from the tool database, as a name (NO SUPPLIER for a toolpath with a "
     "colour)",
     ""},
    {"tool", "tr",
     "the reference from the tool database, as a name (NO REFERENCE for a toolpath with a "
     "colour)",
     ""},
    {"tool", "tx<n>", "the radius of the tool's profile step n (0 to 9), times ToolEchRMul<n>",
     "ToolEchRSzf<n>, ToolEchRAvp<n>, ToolEchRAv0<n>, ToolEchRMul<n>"},
    {"tool", "tz<n>", "the depth of profile step n, times ToolEchZMul<n>",
     "ToolEchZSzf<n>, ToolEchZAvp<n>, ToolEchZAv0<n>, ToolEchZMul<n>"},

    {"program", "p",
     "followed by a character that makes no other p code: the program number of the output file",
     "Psz0, Psz1, Pszf"},
    {"program", "p0", "the program-end word", "PendSz0, PendSz1, PendSzf"},
    {"program", "px<e><v> py<e><v> pz<e><v>",
     "an extent of X, Y or Z, number only, times BoxSign: e the box (0 toolpath, 1 layer, 2 job, "
     "3 material), v the value (M maximum, s size, anything else the minimum)",
     "Boxszf, Boxavp, Boxav0, BoxSign"},

    {"names", "p1", "the toolpath's input file, as the host names it (UNKNOWN INPUT when it has none)",
     ""},
    {"names", "ph", "the same, file name and extension only", ""},
    {"names", "p4", "that file's modification time, DD/MM/YYYY AT hh:mm:ss", ""},
    {"names", "pn", "the toolpath's name", ""},
    {"names", "pf", "the output file's name (NO OUTPUT when no file is open)", ""},
    {"names", "pg", "the same, file name and extension only", ""},
    {"names", "pi", "the same, file name only", ""},
    {"names", "pu", "the job's output name", ""},
    {"names", "p2", "today's date, DD/MM/YYYY", ""},
    {"names", "p3", "the time of day, hh:mm:ss", ""},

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

}  // namespace

std::span<const CodeGroup> CodeGroups() { return kGroups; }
std::span<const CodeReference> CodeReferences() { return kCodes; }

}  // namespace usipost
