// Vector helpers and 4x4 matrices applied to row vectors (translation in m[12..14]), and the two
// axis-frame matrices built from three profile points: host to frame and frame back to host.
#include "module/motion/axis_matrix.h"

#include <cmath>

namespace usipost {

void Subtract(const double a[3], const double b[3], double out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = b[k] - a[k];
}

void Cross(const double a[3], const double b[3], double out[3]) {
  const double x = a[1] * b[2] - a[2] * b[1];
  const double y = a[2] * b[0] - a[0] * b[2];
  const double z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

int Normalize(double v[3]) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(length > 0.0)) return 0;  // zero length (or not a number): no direction
  for (int k = 0; k < 3; ++k) v[k] /= length;
  return 1;
}

void SetIdentity(double m[16]) {
  for (int k = 0; k < 16; ++k) m[k] = 0.0;
  m[0] = m[5] = m[10] = m[15] = 1.0;
}

void SetTranslation(const double p[3], double m[16]) {
  SetIdentity(m);
  m[12] = -p[0];
  m[13] = -p[1];
  m[14] = -p[2];
}

void SetBasis(const double u[3], const double v[3], const double w[3], double m[16]) {
  for (int k = 0; k < 3; ++k) {
    m[4 * k] = u[k];
    m[4 * k + 1] = v[k];
    m[4 * k + 2] = w[k];
    m[4 * k + 3] = 0.0;
  }
  m[12] = m[13] = m[14] = 0.0;
  m[15] = 1.0;
}

void TransformPoint(const double m[16], const double p[3], double out[3]) {
  double r[3];
  for (int c = 0; c < 3; ++c) r[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
  for (int c = 0; c < 3; ++c) out[c] = r[c];
}

void MultiplyMatrices(const double a[16], const double b[16], double out[16]) {
  double r[16];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += a[4 * i + k] * b[4 * k + j];
      r[4 * i + j] = sum;
    }
  }
  for (int k = 0; k < 16; ++k) out[k] = r[k];
}

// The frame puts A at the origin and the axis A->B on the frame's X (mode 0) or Y (other modes),
// with C on the side of positive Z. The outputs are written only when the frame exists.
int BuildAxeMatrices(const double A[3], const double B[3], const double C[3], int mode,
                     double forward[16], double inverse[16]) {
  double toOrigin[16];
  SetTranslation(A, toOrigin);

  double axis[3], side[3], x[3], y[3], z[3];
  Subtract(A, B, axis);
  if (!Normalize(axis)) return 0;  // B equals A
  Subtract(A, C, side);
  if (mode == 0) {
    for (int k = 0; k < 3; ++k) x[k] = axis[k];
    Cross(side, x, y);
    if (!Normalize(y)) return 0;  // C on the axis line
  } else {
    for (int k = 0; k < 3; ++k) y[k] = axis[k];
    Cross(y, side, x);
    if (!Normalize(x)) return 0;
  }
  Cross(x, y, z);
  if (!Normalize(z)) return 0;

  double basis[16], hostToFrame[16];
  SetBasis(x, y, z, basis);
  MultiplyMatrices(toOrigin, basis, hostToFrame);

  // The inverse from the images of the origin and the unit vectors: its columns are the
  // frame's axes seen from the host, and the origin goes back to A.
  const double zero[3] = {0.0, 0.0, 0.0};
  const double unit[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
  double origin[3], column[3][3];
  TransformPoint(hostToFrame, zero, origin);
  for (int e = 0; e < 3; ++e) {
    double image[3];
    TransformPoint(hostToFrame, unit[e], image);
    Subtract(origin, image, column[e]);
  }
  double fromOrigin[16], columns[16], frameToHost[16];
  SetTranslation(origin, fromOrigin);
  SetBasis(column[0], column[1], column[2], columns);
  MultiplyMatrices(fromOrigin, columns, frameToHost);

  for (int k = 0; k < 16; ++k) {
    forward[k] = hostToFrame[k];
    inverse[k] = frameToHost[k];
  }
  return 1;
}

}  // namespace usipost
