// Vector and 4x4 matrix operations (row vectors, translation in m[12..14]) and the axis-frame
// matrices built from three points.
#pragma once

namespace usipost {

void Subtract(const double a[3], const double b[3], double out[3]);  // out = b - a
void Cross(const double a[3], const double b[3], double out[3]);
int Normalize(double v[3]);
void SetIdentity(double m[16]);
void SetTranslation(const double p[3], double m[16]);
void SetBasis(const double u[3], const double v[3], const double w[3], double m[16]);
void TransformPoint(const double m[16], const double p[3], double out[3]);
void MultiplyMatrices(const double a[16], const double b[16], double out[16]);
int BuildAxeMatrices(const double A[3], const double B[3], const double C[3], int mode,
                     double forward[16], double inverse[16]);

}  // namespace usipost
