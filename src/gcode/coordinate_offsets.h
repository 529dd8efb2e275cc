// The coordinate systems a program sets: the nine work offsets G54..G59.3 (each an origin and a
// rotation about Z, set by G10 L2 and G10 L20), the offset of G92 and G52 (on, off with G92.2,
// restored with G92.3, cleared with G92.1) and the parameters that hold them (#5211.. #5399).
// A point of the program lies at origin + rotation(point + G92 offset) in machine coordinates,
// which are the job's: every offset starts at zero, so a program that sets none is unchanged.
#pragma once

namespace usipost::gcode {

inline constexpr int kWorkSystems = 9;  // G54, G55, G56, G57, G58, G59, G59.1, G59.2, G59.3

struct WorkSystem {
  double origin[3] = {0, 0, 0};  // mm, in machine coordinates
  double rotationDeg = 0;        // about Z, counter-clockwise
};

struct CoordinateOffsets {
  WorkSystem systems[kWorkSystems];
  int active = 0;                  // index of the system in force (0: G54)
  double axisOffset[3] = {0, 0, 0};   // the G92/G52 offset in force (mm); zero after G92.2
  double savedOffset[3] = {0, 0, 0};  // its parameters #5211..#5213, which G92.3 restores
  bool axisOffsetOn = false;          // #5210: G92 or G52 set it, G92.1 and G92.2 ended it
  // Some offset or rotation is in force: points must be moved into machine coordinates. Kept
  // up to date by the functions below, so that a program without offsets pays one test a point.
  bool inForce = false;
  // The cosine and sine of the active rotation.
  double cosine = 1, sine = 0;
};

// The system index of a work offset code times ten (540 -> 0, 593 -> 8), or -1; and back.
int WorkSystemIndex(int code);
int WorkSystemCode(int index);

// Machine coordinates of a program point (mm), and back. Only X and Y mix under a rotation.
void ToMachine(const CoordinateOffsets& offsets, const double program[3], double machine[3]);
void FromMachine(const CoordinateOffsets& offsets, const double machine[3], double program[3]);

// Recomputes inForce and the rotation after a change.
void UpdateOffsets(CoordinateOffsets& offsets);

// The values a program reads: #5210 (G92 on), #5211..#5213 (its offset), #5220 (the system in
// force, 1..9), #5221 + 20 * i + axis (origins; + 9 the rotation). False for other numbers.
bool OffsetParameter(const CoordinateOffsets& offsets, int number, double* value);

// The offsets into the parameters #5210..#5399 (`numbered` indexed by the parameter's number),
// where a program reads them and may set them.
void WriteOffsetParameters(const CoordinateOffsets& offsets, double* numbered);

// A system's origin and rotation, or the saved G92 offset, as the parameters hold them: what the
// program set there takes effect when it selects the system (G54..G59.3) or restores the offset
// (G92.3), as on the machine.
void ReadSystemParameters(CoordinateOffsets& offsets, const double* numbered, int system);
void ReadSavedOffsetParameters(CoordinateOffsets& offsets, const double* numbered);

}  // namespace usipost::gcode
