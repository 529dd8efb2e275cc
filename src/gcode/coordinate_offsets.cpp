// The arithmetic of the coordinate systems: program points to machine points and back (G92
// offset, then the rotation, then the origin), the rotation's sine and cosine, and the
// parameters through which a program reads the offsets.
#include "gcode/coordinate_offsets.h"

#include <cmath>
#include <numbers>

namespace usipost::gcode {

namespace {

// A code's position here is its system index, used for `systems` and for the parameter blocks, so
// the order must not change.
constexpr int kWorkSystemCodes[kWorkSystems] = {540, 550, 560, 570, 580, 590, 591, 592, 593};

constexpr int kAxisOffsetOnParameter = 5210;
constexpr int kAxisOffsetParameter = 5211;  // X; Y, Z follow
constexpr int kActiveSystemParameter = 5220;
constexpr int kFirstSystemParameter = 5221;  // G54 X; each system takes 20
constexpr int kSystemParameterStride = 20;
constexpr int kRotationParameter = 9;  // after the nine axes of a system

}  // namespace

int WorkSystemIndex(int code) {
  for (int i = 0; i < kWorkSystems; ++i) {
    if (kWorkSystemCodes[i] == code) return i;
  }
  return -1;
}

// Does not check its argument: `index` must be 0 to kWorkSystems - 1, so the -1 of WorkSystemIndex
// must not be passed on.
int WorkSystemCode(int index) { return kWorkSystemCodes[index]; }

// ToMachine and FromMachine use the cached sine and cosine, so this must run after a change of the
// active system or its rotation; `inForce` also depends on the origin and the axis offset.
void UpdateOffsets(CoordinateOffsets& offsets) {
  const WorkSystem& s = offsets.systems[offsets.active];
  const double radians = s.rotationDeg * std::numbers::pi / 180;
  // Whole quarter turns give exact values, so that a rotated program stays on its grid.
  const double turns = s.rotationDeg / 90;
  if (turns == std::floor(turns) && std::fabs(turns) < 1e9) {
    static constexpr double kCos[4] = {1, 0, -1, 0}, kSin[4] = {0, 1, 0, -1};
    // Adding 4 keeps negative turns in the table: -90 degrees gives turns -1, then 3, so cosine 0
    // and sine -1.
    const int quarter = static_cast<int>(std::fmod(turns, 4) + 4) % 4;
    offsets.cosine = kCos[quarter];
    offsets.sine = kSin[quarter];
  } else {
    offsets.cosine = std::cos(radians);
    offsets.sine = std::sin(radians);
  }
  bool inForce = s.rotationDeg != 0;
  for (int i = 0; i < 3; ++i) {
    inForce = inForce || s.origin[i] != 0 || offsets.axisOffset[i] != 0;
  }
  offsets.inForce = inForce;
}

void ToMachine(const CoordinateOffsets& offsets, const double program[3], double machine[3]) {
  const WorkSystem& s = offsets.systems[offsets.active];
  double p[3] = {program[0], program[1], program[2]};
  // The offset is added before rotating, so it turns with the system. With offset X1, rotation 90
  // and origin X10, the point (2, 0) becomes (3, 0), then (0, 3), then machine (10, 3).
  for (int i = 0; i < 3; ++i) p[i] += offsets.axisOffset[i];
  const double x = p[0] * offsets.cosine - p[1] * offsets.sine;
  const double y = p[0] * offsets.sine + p[1] * offsets.cosine;
  machine[0] = s.origin[0] + x;
  machine[1] = s.origin[1] + y;
  machine[2] = s.origin[2] + p[2];
}

void FromMachine(const CoordinateOffsets& offsets, const double machine[3], double program[3]) {
  const WorkSystem& s = offsets.systems[offsets.active];
  const double x = machine[0] - s.origin[0], y = machine[1] - s.origin[1];
  // The inverse rotation is the same matrix with the sine's sign swapped; the axis offset comes
  // off last, undoing ToMachine in reverse order.
  program[0] = x * offsets.cosine + y * offsets.sine;
  program[1] = -x * offsets.sine + y * offsets.cosine;
  program[2] = machine[2] - s.origin[2];
  for (int i = 0; i < 3; ++i) program[i] -= offsets.axisOffset[i];
}

bool OffsetParameter(const CoordinateOffsets& offsets, int number, double* value) {
  if (number == kAxisOffsetOnParameter) {
    *value = offsets.axisOffsetOn ? 1 : 0;
    return true;
  }
  if (number >= kAxisOffsetParameter && number < kAxisOffsetParameter + 9) {
    // Reads the saved offset, not the one in force, so the two may differ; the six axes after Z
    // read as 0.
    const int axis = number - kAxisOffsetParameter;
    *value = axis < 3 ? offsets.savedOffset[axis] : 0;
    return true;
  }
  if (number == kActiveSystemParameter) {
    *value = offsets.active + 1;
    return true;
  }
  const int relative = number - kFirstSystemParameter;
  if (relative < 0 || relative >= kWorkSystems * kSystemParameterStride) return false;
  // For example, #5243 gives relative 22: system 1 (G55), slot 2, its Z origin. Slots 10 to 19 of
  // a block hold nothing and return false.
  const int slot = relative % kSystemParameterStride;
  if (slot > kRotationParameter) return false;
  const WorkSystem& s = offsets.systems[relative / kSystemParameterStride];
  *value = slot == kRotationParameter ? s.rotationDeg : slot < 3 ? s.origin[slot] : 0;
  return true;
}

// Numbers that OffsetParameter refuses keep their value in `numbered`, which must reach at least
// index 5390, the last system's rotation.
void WriteOffsetParameters(const CoordinateOffsets& offsets, double* numbered) {
  for (int number = kAxisOffsetOnParameter;
       number < kFirstSystemParameter + kWorkSystems * kSystemParameterStride; ++number) {
    double value;
    if (OffsetParameter(offsets, number, &value)) numbered[number] = value;
  }
}

// `system` counts from 0. If it is the active one, UpdateOffsets must follow, as the cached sine,
// cosine and `inForce` are not refreshed here.
void ReadSystemParameters(CoordinateOffsets& offsets, const double* numbered, int system) {
  WorkSystem& s = offsets.systems[system];
  const int first = kFirstSystemParameter + system * kSystemParameterStride;
  for (int axis = 0; axis < 3; ++axis) s.origin[axis] = numbered[first + axis];
  s.rotationDeg = numbered[first + kRotationParameter];
}

// Leaves `axisOffset` alone, so points convert as before until the saved values are copied there.
void ReadSavedOffsetParameters(CoordinateOffsets& offsets, const double* numbered) {
  for (int axis = 0; axis < 3; ++axis) {
    offsets.savedOffset[axis] = numbered[kAxisOffsetParameter + axis];
  }
}

}  // namespace usipost::gcode
