/*
 * Builds single-precision, column-major 4 x 4 matrices (element m[column * 4 + row]), each call
 * multiplying its factor onto the right of m as the GL's matrix calls do, so that calls chained in
 * the order the GL calls were issued yield the matrix the GL holds. transformedRow then reads one
 * coordinate of a vertex transformed by the result.
 */
#include "render/gl11/FixedFunctionMatrix.h"

#include <cmath>

namespace render {

void translateMatrix(GlMatrix& m, float x, float y, float z) {
    // Only column 3 changes: it becomes m times (x, y, z, 1), with the products added in that
    // order.
    for (int r = 0; r < 4; ++r) m[12 + r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
}

void scaleMatrix(GlMatrix& m, float x, float y, float z) {
    // Scaling columns 0, 1 and 2 by x, y and z is m times diag(x, y, z, 1); column 3 is untouched.
    for (int r = 0; r < 4; ++r) {
        m[r] *= x;
        m[4 + r] *= y;
        m[8 + r] *= z;
    }
}

GlMatrix multiplyMatrices(const GlMatrix& a, const GlMatrix& b) {
    GlMatrix product{};
    for (int i = 0; i < 4; ++i) {
        // Row i of a, held in locals, times column j of b, summed left to right into fresh
        // storage.
        const float ai0 = a[i], ai1 = a[4 + i], ai2 = a[8 + i], ai3 = a[12 + i];
        for (int j = 0; j < 4; ++j)
            product[j * 4 + i] = ai0 * b[j * 4] + ai1 * b[j * 4 + 1] + ai2 * b[j * 4 + 2] + ai3 * b[j * 4 + 3];
    }
    return product;
}

void rotateMatrix(GlMatrix& m, float angle, float x, float y, float z) {
    // The angle in radians is worked out in double and rounded; sine and cosine in single.
    const auto radians = static_cast<float>(angle * M_PI / 180.0);
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    GlMatrix r = kIdentityMatrix;
    auto at = [&r](int row, int column) -> float& { return r[column * 4 + row]; };
    // An axis along x, y or z alone uses only its sign, not its length: (0, 0, 5) rotates as (0,
    // 0, 1), and a negative axis swaps the sine's signs.
    if (x == 0.0f && y == 0.0f && z != 0.0f) {
        at(0, 0) = c;
        at(1, 1) = c;
        at(0, 1) = z < 0.0f ? s : -s;
        at(1, 0) = z < 0.0f ? -s : s;
    } else if (x == 0.0f && z == 0.0f && y != 0.0f) {
        at(0, 0) = c;
        at(2, 2) = c;
        at(0, 2) = y < 0.0f ? -s : s;
        at(2, 0) = y < 0.0f ? s : -s;
    } else if (y == 0.0f && z == 0.0f && x != 0.0f) {
        at(1, 1) = c;
        at(2, 2) = c;
        at(1, 2) = x < 0.0f ? s : -s;
        at(2, 1) = x < 0.0f ? -s : s;
    } else {
        const float magnitude = std::sqrt(x * x + y * y + z * z);
        if (magnitude <= 1.0e-4f) return;
        x /= magnitude;
        y /= magnitude;
        z /= magnitude;
        const float xx = x * x, yy = y * y, zz = z * z, xy = x * y, yz = y * z, zx = z * x;
        const float xs = x * s, ys = y * s, zs = z * s;
        const float oneC = 1.0f - c;
        at(0, 0) = (oneC * xx) + c;
        at(0, 1) = (oneC * xy) - zs;
        at(0, 2) = (oneC * zx) + ys;
        at(1, 0) = (oneC * xy) + zs;
        at(1, 1) = (oneC * yy) + c;
        at(1, 2) = (oneC * yz) - xs;
        at(2, 0) = (oneC * zx) - ys;
        at(2, 1) = (oneC * yz) + xs;
        at(2, 2) = (oneC * zz) + c;
    }
    m = multiplyMatrices(m, r);
}

void perspectiveMatrix(GlMatrix& m, double fov, double aspect, double zNear, double zFar) {
    const double radians = fov / 2 * 3.14159265358979323846 / 180;
    const double deltaZ = zFar - zNear;
    const double sine = std::sin(radians);
    // Degenerate inputs leave m as it was. With fov 90 the cotangent is 1; aspect 2 gives p[0] =
    // 0.5, and zNear 1 with zFar 3 gives p[10] = -2 and p[14] = -3.
    if (deltaZ == 0 || sine == 0 || aspect == 0) return;
    const double cotangent = std::cos(radians) / sine;
    GlMatrix p = kIdentityMatrix;
    p[0] = static_cast<float>(cotangent / aspect);
    p[5] = static_cast<float>(cotangent);
    p[10] = static_cast<float>(-(zFar + zNear) / deltaZ);
    p[11] = -1.0f;
    p[14] = static_cast<float>(-2 * zNear * zFar / deltaZ);
    p[15] = 0.0f;
    m = multiplyMatrices(m, p);
}

namespace {

void normalise(float v[3]) {
    const auto r = static_cast<float>(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    if (r == 0.0f) return;
    v[0] /= r;
    v[1] /= r;
    v[2] /= r;
}

void cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

void lookAtMatrix(GlMatrix& m, double eyeX, double eyeY, double eyeZ, double centreX, double centreY,
                  double centreZ, double upX, double upY, double upZ) {
    float forward[3] = {static_cast<float>(centreX - eyeX), static_cast<float>(centreY - eyeY),
                        static_cast<float>(centreZ - eyeZ)};
    float up[3] = {static_cast<float>(upX), static_cast<float>(upY), static_cast<float>(upZ)};
    float side[3];
    // side is forward cross up, normalised; up is then recomputed as side cross forward, so the
    // three rows are orthonormal for any up not parallel to forward.
    normalise(forward);
    cross(forward, up, side);
    normalise(side);
    cross(side, forward, up);
    GlMatrix frame = kIdentityMatrix;
    for (int k = 0; k < 3; ++k) {
        frame[k * 4 + 0] = side[k];
        frame[k * 4 + 1] = up[k];
        frame[k * 4 + 2] = -forward[k];
    }
    m = multiplyMatrices(m, frame);
    translateMatrix(m, static_cast<float>(-eyeX), static_cast<float>(-eyeY), static_cast<float>(-eyeZ));
}

float transformedRow(const GlMatrix& m, int row, float x, float y) {
    // The zero z and unit w terms are still multiplied and added, so the sum rounds as the
    // four-term vertex transform does.
    return m[row] * x + m[4 + row] * y + m[8 + row] * 0.0f + m[12 + row] * 1.0f;
}

}  // namespace render
