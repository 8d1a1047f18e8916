#pragma once
// 4 x 4 matrices computed the way the GL 1.1 pipeline and GLU compute the ones the faithful
// renderer has the GL keep, for the renderers that need to know them without reading them back: single precision, column-major, each sum taken left to
// right with no fused multiply-add (this file's source is built with -ffp-contract=off).
// Matching that arithmetic keeps the vertices, and so the pixels, where the faithful renderer's
// land.
#include <array>

namespace render {

using Matrix = std::array<float, 16>;

constexpr Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// a b, as the GL multiplies a matrix onto its stack (and the projection onto the model-view).
Matrix multiply(const Matrix& a, const Matrix& b);
// m times a translation (glTranslatef).
void translate(Matrix& m, float x, float y, float z);
// m times a scaling (glScalef).
void scale(Matrix& m, float x, float y, float z);
// m times a rotation by angle degrees about the unnormalised axis (x, y, z) (glRotatef); an axis
// along x, y or z alone is built as the GL builds it, without normalising.
void rotate(Matrix& m, float angle, float x, float y, float z);
// m times GLU's perspective (fov in degrees across y), its terms in double precision.
void perspective(Matrix& m, double fov, double aspect, double zNear, double zFar);
// m times GLU's look-at (its frame in single precision) and the translation by the negated eye.
void lookAt(Matrix& m, double eyeX, double eyeY, double eyeZ, double centreX, double centreY, double centreZ,
            double upX, double upY, double upZ);
// m times the GL's orthographic projection (glOrtho), its terms in single precision.
void ortho(Matrix& m, float left, float right, float bottom, float top, float zNear, float zFar);

// Row `row` of m times (x, y, z, 1), as the fixed-function vertex transform takes it.
float transformedRow(const Matrix& m, int row, float x, float y, float z);

}  // namespace render
