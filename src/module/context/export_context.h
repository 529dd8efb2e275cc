// The one record of an export, in named parts: the profile settings under their keys' names, the
// values derived from them, the walk's state, the counters, the modal machine position, the current
// tool with its cutting data, and the extents. One instance lives for one UsiExporte call.
#pragma once

#include <ctime>

#include "module/host/host_api.h"

namespace usipost {

// Fixed capacities of the record's texts (characters; each field is one byte larger).
inline constexpr int kBlockBufferSize = 1024;   // one block, terminator included
inline constexpr int kBlockLineSize = 256;      // one block-list line, terminator included
inline constexpr int kMaxBlockLines = 30;       // toolpath lists of organisation 0; others 20
inline constexpr int kMFunctionCount = 50;      // M functions 0 to 49
inline constexpr int kToolStepWordCount = 10;   // tool step words 0 to 9
inline constexpr int kToolTableSize = 50;       // tool table and occurrence table entries
inline constexpr int kToolTextSize = 128;       // tool name, colour name
inline constexpr int kFormatFieldSize = 64;     // largest word-format text (63 characters)

// The formatting settings of one address word; field names follow the profile key suffixes.
struct WordFormat {
  char sz0[kFormatFieldSize];  // prefix when the word opens the block
  char sz1[kFormatFieldSize];  // prefix when another item of the block precedes the word
  char sze[kFormatFieldSize];  // suffix after the number (real words only)
  char szf[kFormatFieldSize];  // printf format with one conversion (checked after loading)
  int avp;                     // 1: a real number always shows a decimal point
  int av0;                     // 1: trailing zeros after the point stay as printed
};

// A count and the template lines of one Head.../End... list.
struct BlockList {
  int count;                                    // lines in use
  char lines[kMaxBlockLines][kBlockLineSize];   // template lines, 255 characters at most
};

// One variable slot of the template language ("@0" to "@9").
struct VarSlot {
  double value;       // printed value (never assigned beyond its start value)
  double multiplier;  // factor applied before printing
  char format[20];    // printf format, "%.0f"
  int avp;            // decimal-point flag
  int av0;            // keep-zeros flag; slots 8 and 9 carry VarAv08 and VarAv09
};

// An axis-aligned box: xmin, ymin, zmin, xmax, ymax, zmax.
struct ExtentBox {
  double v[6];  // minimum X, Y, Z then maximum X, Y, Z
};

// One extent in its four forms.
struct ExtentForms {
  ExtentBox box;           // host units, in the machine frame (matrix and XyzOff applied)
  double size[3];          // |max - min| per axis
  ExtentBox machine;       // each value quantized on its axis (machine units)
  double machineSize[3];   // size of the machine box
};

// One of the five feeds of a toolpath.
struct ToolFeed {
  double value;    // feed as the tool or colour gives it, clamped
  double machine;  // machine value (value times FtoMac or FZtoMac)
};

// One entry of the tool table carried by records 250/251.
struct ToolTableEntry {
  double angle;  // angle1 in degrees, rounded to 0.001 degree
  double dim;    // dim2 of the tool record
  double depth;  // |zmax| of the toolpath's box
};

// One entry of the tool occurrence table.
struct OccurrenceEntry {
  int toolNumber;  // -1 when unused
  int count;       // toolpaths that used the tool so far; -1 when unused
};

// Every profile key under its key's name, as the loader and the derived settings leave it: read
// only once the export runs. (The few keys that give a run value its start, FreeNo, FreeN1o and
// Hset, are stored in the part that runs them.)
struct Settings {
  // --- Messages and file organisation ---
  int WithMessage;       // level-0 messages reach the host
  int TyDri;             // chooses the defaults of AF, AVM, VTA and the start Z
  int TyUs;              // 0 file per toolpath, 1 per layer, 2 one for the job

  // --- Rotary axis (cylinder) ---
  int TypeAxe;           // 2 enables the rotary axis mode
  int CylAxe;            // 0: angle on Y, axis along X; else angle on X, axis along Y
  int CylInv;            // the angle is negated
  double CylP1, CylD1, CylZ1;  // first section: axial position, diameter, Z
  double CylP2, CylD2, CylZ2;  // second section
  int CylDir;            // raw key; cylDirOn = (CylDir == 1)
  double CylDirDmin;     // smallest diameter of the direct mapping
  int CylDirInter;       // 1 when the key is exactly 1: the radius is negated
  int CylAxeCart;        // 1 turns the wrapping off
  double CylModulo;      // period of the rotary axis, machine units; 0 = none
  int CylMinusModuloZeroIsValModulo;  // zero reached moving negatively prints -CylModulo

  // --- Axis matrix ---
  int MatAxeNo;          // raw key
  double MatAxeA[3], MatAxeB[3], MatAxeC[3];  // the three frame points

  // --- Arc tolerances and segmentation ---
  double AF;             // largest distance between an arc and its segments
  double AVM;            // shortest segment
  double AVMA;           // longest segment
  int MASTERVTA;         // non-zero forces VTA
  int VTA;               // arcs are always written as segments
  int AutomaticVecto;    // lets the derived settings turn VTA on
  double RayMin, RayMax; // exclusive radius bounds of an arc record
  double RcurvMin;       // shortest arc length written as an arc
  double AsomMin;        // smallest absolute sweep written as an arc (radians)
  double AngToMac;       // radians to machine angle units
  double AngMacToIncr;   // machine angle units to increments
  int AEA;               // move the arc end onto the quantized sweep

  // --- Z levels and passes ---
  int TyZp;              // how the pass depth is chosen
  double ZP;             // clearance level (rounded by the derived settings)
  double ZD;             // level where the passes start
  double ZF;             // final depth
  double ZI;             // pass depth for TyZp other than 0 and 1
  double ZG;             // further Z level printed by "z3"
  int CleaningZ;         // a cleaning pass follows the last pass
  int WithCtrlZlevel;    // bit 1 skips the Z level checks, bit 2 the travel check

  // --- Positions ---
  double XyzIni[3];      // start position
  int XyzIniW[3];        // per axis: take the start from XyzUp
  double XyzUp[3];       // retract position
  int XyzUpW[3];         // per axis: take the retract from XyzIni
  double XyzTch[3];      // tool-change position
  double XyzOff[3];      // offset added to every path point

  // --- Units and machine travel ---
  double XyzVTM[3];      // host value to machine value
  double XyzMTI[3];      // machine value to increments
  double IjkVTM[3];      // the same for arc centres
  double IjkMTI[3];
  double DimMachine[6];  // machine travel: min X, Y, Z, max X, Y, Z

  // --- Program number and block numbering ---
  int Pmin, Pincr;         // first program number and its step per file
  int Nmin, Nincr, Nrep;   // first block number, its step, blocks per number
  int NwithBl;             // every block starts with its number
  char Nszf[20];           // format of the block number
  char NszEnd[15];         // end-of-block text (decoded)
  char Nfreeszf[20], NfreeIncrszf[20], N1freeszf[20], N1freeIncrszf[20];  // free counter formats
  char Neszf[20];          // format of the expected end number
  int endBlockCount;       // blocks the end of the file adds
  char Toccurszf[60];      // format of the tool occurrence number
  int VarAv08;             // tool table records precede a toolpath header
  int VarAv09;             // machine records in text form

  // --- Word formats (named after their keys: Xyz[i] holds Xyzsz0/Xyzsz1/Xyzsze/Xyzszf item i) ---
  WordFormat Xyz[3];       // X, Y, Z words
  WordFormat Ijk[3];       // I, J, K words
  WordFormat F;            // feed word
  WordFormat S;            // spindle word
  WordFormat Ray;          // arc radius word
  WordFormat Ang;          // arc angle word
  WordFormat AngC;         // curve angle word
  WordFormat H;            // dwell word
  WordFormat CylVar;       // cylinder value word (szf, avp, av0 only)
  WordFormat Box[3];       // extents words (szf, avp, av0 only)
  WordFormat ToolEchZ[kToolStepWordCount];  // tool step depth words
  WordFormat ToolEchR[kToolStepWordCount];  // tool step radius words
  WordFormat T;            // tool number word (integer)
  WordFormat D;            // corrector word (integer)
  WordFormat P;            // program number word (integer)
  WordFormat Pend;         // program end word (integer)
  WordFormat M[kMFunctionCount];   // M function n, set form (integer)
  WordFormat MN[kMFunctionCount];  // M function n, unset form (integer)
  char Gsz0[4][20];        // the four G texts opening a block
  char Gsz1[4][20];        // the four G texts after another item
  char SstopSz0[15], SstopSz1[15];  // spindle stop word
  char CutPressSzf[20];    // format of the cut pressure
  double CutPress;         // cut pressure value
  double CylVarMul;        // multiplier of the cylinder values
  double BoxSign[3];       // factor per axis for the extents codes
  double ToolEchZMul[kToolStepWordCount];  // multipliers of the tool step depths
  double ToolEchRMul[kToolStepWordCount];  // multipliers of the tool step radii
  int Mset[kMFunctionCount];  // state of M function n, as read

  // --- Spindle, tool, corrector, feed, G and dwell settings ---
  int Lusictrl;            // life control of tool copies
  double Sini, Smin, Smax; // spindle speed at start and its limits
  double StoMac, SmMin;    // spindle speed to machine value
  int ScalcAuto;           // spindle speed computed from the tool
  int Tmin, Tmax;          // accepted tool numbers
  int Dmin, Dmax;          // accepted corrector numbers
  double Fini;             // feed at start
  double Fmin, Fmax;       // limits of F0 and F1
  double Frmin, Frmax;     // limits of F3
  double Fzmin, Fzmax;     // limits of F2 (-1: Fmin/Fmax)
  double Fzrmin, Fzrmax;   // limits of F4 (-1: Frmin/Frmax)
  double FtoMac;           // feed to machine value (F0, F1, F3, Fini)
  double FZtoMac;          // feed to machine value (F2, F4); <= 0: FtoMac
  int FcalcAuto;           // cutting feed computed from the tool
  int Gini;                // entry of the G texts printed by "g"
  int Sset, Tset;          // enable flags of the conditional S and T words
  double Hmult;            // multiplier of the dwell value
  double Hval;             // dwell when the colour gives none
  int UseFfromColor;       // feeds from the tool colour
  int UseTempoFromColor;   // dwell from the tool colour

  // --- Block lists (count key ...Nb, lines ...Sz0, ...Sz1, ...) ---
  BlockList HeadTot, HeadTotLay, HeadTotPcr, EndTotPcr, EndTotLay, EndTot;  // organisation 2
  BlockList HeadLay, HeadLayPcr, EndLayPcr, EndLay;                         // organisation 1
  BlockList HeadPcr, EndPcr;                                                // organisation 0
};

// Values computed from the settings once they are loaded, before any output.
struct DerivedSettings {
  // --- Rotary axis (cylinder) ---
  int cylWrapOn;         // flat paths are wrapped on the cylinder
  int cylDirOn;          // direct cylindrical mapping of the path
  int cylAngleIndex;     // coordinate that carries the angle (0 or 1)
  int cylAxisIndex;      // coordinate along the cylinder axis
  int cylInterpolated;   // the two sections differ: Z and radius vary along the axis
  double cylZSlope;      // surface Z change per axial unit
  double cylRadiusSlope; // radius change per axial unit
  int moduloAxis;        // axis printed in modulo form, -1 = none

  // --- Axis matrix ---
  int matAxeOn;          // the axis matrix maps every point
  int matAxeMode;        // 0: axis is the frame's X; else its Y
  double matAxeMatrix[16];   // host to frame
  double matAxeInverse[16];  // frame to host

  // --- Positions ---
  int xyzOffOn;          // any XyzOff component is non-zero
  double startPoint[3];  // quantized start point, host units
  double retractPoint[3];     // retract point chosen by XyzUpW
  double toolChangePoint[3];  // tool-change point

  // --- Units and machine travel ---
  double xyzScale[3];    // XyzMTI * XyzVTM
  double ijkScale[3];    // IjkMTI * IjkVTM
  double xyzIncrement[3];  // one increment in host units

  // --- Values the blocks print ---
  VarSlot varSlots[10];    // "@0" to "@9"
  double initialFeed;      // Fini * FtoMac
  double clearanceZ;       // ZP in machine units
};

// Where the walk stands: the host handles, the depth pass and the path record being converted.
struct WalkState {
  // --- Host handles and traversal ---
  Job* job;              // the job handed in by the host
  Lay* lay;              // the current layer
  Pcr* pcr;              // the current toolpath
  int pcrOpen;           // 1 while pcr is open
  FileOut* fileOut;      // the current output file; kept after a close
  int fileOpen;          // 1 while fileOut is open
  int layerCount;        // layers of the job
  int layerIndex;        // current layer
  int pcrCount;          // toolpaths of the current layer
  int pcrIndex;          // current toolpath
  int firstPcrInFile;    // 1 when the current toolpath is the first one of its file
  const char* profilePath;  // the profile file named by the host
  const char* sectionName;  // the profile section named by the host

  // --- Depth pass ---
  double passTop;        // current band, top
  double passBottom;     // current band, bottom
  int cleaningPass;      // 1 during the cleaning pass

  // --- Path record being converted ---
  PathRecord pathRecord;   // buffer filled by the host
  double recordPoint[3];   // mapped end point
  double recordCentre[3];  // mapped second point (types 2, 3, 16)
  int recordsRead;         // records read so far in the current pass (numbers a bad record)
  double cylAngleAccum;    // continuous angle of the direct mapping (radians)
  double cylAnglePrev;     // previous raw angle of the direct mapping
};

// The counters of blocks, files and the two free counters; the template codes print them.
struct BlockCounters {
  int blockNumber;       // number of the next block
  int blockRepeat;       // writes since blockNumber last stepped
  int blocksInFile;      // writes made to the current file
  int programNumber;     // program number of the current file
  int FreeNo, FreeN1o;   // the two free counters, started by the keys of the same names
};

// The modal machine position and the arc state, as the last move left them.
struct ModalPosition {
  double machinePos[3];    // last quantized value per axis, machine units
  double machineDelta[3];  // change made by the last quantization
  int axisChanged[3];      // 1 when the last quantization changed the axis
  double moduloPos[3];     // modulo display of the rotary axis
  double rotaryDirection;  // +1 or -1: direction of the last change of the modulo axis
  double lastHostPoint[3]; // last point handed to a move (written-back host values)
  double centrePos[3];     // last quantized arc centre, machine units
  double centreRel[3];     // centre relative to the arc's start
  int centreChanged[3];    // 1 when the last arc changed the centre's axis
  double arcAngle;         // quantized sweep of the last arc record (read it with ArcAngleWord)
  double arcSweepDue;      // that arc's sweep in radians while its quantization is due
  int arcAngleDue;         // 1: arcAngle is still to be worked out from arcSweepDue
  double arcRadius;        // radius word value; stays 0.0
};

// The current toolpath's tool with its cutting data, and the job's tool tables.
struct ToolpathTool {
  // --- Cutting data of the current toolpath ---
  int toolNumber;          // T of the current toolpath
  int correctorNumber;     // D of the current toolpath
  double spindleSpeed;     // spindle speed of the current toolpath
  double spindleMachine;   // its machine value
  ToolFeed toolFeeds[5];   // F0 to F4 of the current toolpath
  double dwellValue;       // dwell of the current toolpath
  double deepestZ;         // lowest Z of the toolpath, not below ZF (host units, rounded)
  double deepestZMachine;  // the same in machine units
  double passStep;         // depth of one pass
  int Hset;                // the conditional dwell word prints: the key, then each toolpath start
  double feedLength;       // length at feed in the current toolpath, but for the last feed move
  double feedSquareDue;    // the square of that move's length: its root is added by the next
                           // move or the toolpath's end, when the square is long computed

  // --- The tool and its copy ---
  char toolName[kToolTextSize];        // key of the tool database
  char toolColourName[kToolTextSize];  // colour name, "COL_NOT_DEF" without a colour
  int toolColour;          // colour number, negative = none
  TOutil toolRecord;       // record of the current tool
  int toolCopy;            // copy in use, 0 to 9
  double toolCopyUsed;     // used length of that copy
  int toolOccurrence;      // toolpaths that used toolNumber so far

  // --- Tables of the job ---
  OccurrenceEntry occurrences[kToolTableSize];  // occurrence table
  ToolTableEntry toolTable[kToolTableSize];     // tool table of the pre-scan
  int toolTableCount;      // entries in toolTable
};

// The extents of material, job, current layer and current toolpath.
struct ExtentBoxes {
  ExtentForms materialBox;
  ExtentForms jobBox;
  ExtentForms layerBox;
  ExtentForms toolpathBox;
  int toolpathBoxKnown;    // 1 once a toolpath start has stored a box the host gave
};

// Reads the local time; a seam so that tests can print a fixed date.
using LocalClock = std::time_t (*)();

// The one record of an export, in named parts. One instance lives for one UsiExporte call.
struct ExportContext {
  Settings settings;         // profile keys, read only once loaded and derived
  DerivedSettings derived;   // computed from the settings
  WalkState walk;            // host handles, pass and path record in progress
  BlockCounters counters;    // block, program and free counters
  ModalPosition modal;       // machine position and arc state
  ToolpathTool tool;         // current tool and cutting data
  ExtentBoxes extents;       // material, job, layer and toolpath boxes
  LocalClock clock;          // reads the current time; the real clock outside tests (a seam)
};

}  // namespace usipost
