#pragma once
// 4 x 4 matrices composed the way the GL 1.1 pipeline composes its own, so that a renderer can
// know a matrix the GL holds without reading it back: single precision, column-major, each sum
// taken left to right with no fused multiply-add (Mesa's matrix code; this file is built with
// -ffp-contract=off), rotations and GLU's perspective and look-at computed as those compute them.
#include <array>

namespace render {

using GlMatrix = std::array<float, 16>;

constexpr GlMatrix kIdentityMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// glTranslatef.
void translateMatrix(GlMatrix& m, float x, float y, float z);
// glScalef.
void scaleMatrix(GlMatrix& m, float x, float y, float z);
// a b (glMultMatrixf, and the projection times the model-view the vertex transform uses).
GlMatrix multiplyMatrices(const GlMatrix& a, const GlMatrix& b);
// glRotatef: angle in degrees about the axis (x, y, z), unnormalised; the axes x, y and z alone
// take the GL's shortcut.
void rotateMatrix(GlMatrix& m, float angle, float x, float y, float z);
// gluPerspective onto m (fov in degrees; double arithmetic, the matrix handed over as doubles).
void perspectiveMatrix(GlMatrix& m, double fov, double aspect, double zNear, double zFar);
// gluLookAt onto m (the frame in single precision, then a translation by the negated eye).
void lookAtMatrix(GlMatrix& m, double eyeX, double eyeY, double eyeZ, double centreX, double centreY,
                  double centreZ, double upX, double upY, double upZ);

// Row `row` of m times (x, y, 0, 1), as the fixed-function vertex transform takes it.
float transformedRow(const GlMatrix& m, int row, float x, float y);

}  // namespace render
