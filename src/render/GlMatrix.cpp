/*
 * Column-major 4x4 matrix helpers that reproduce the fixed-function matrix calls on the CPU. Each
 * builder post-multiplies its argument, m = m * X as glMultMatrix does, so the transform applied
 * last to m is the first applied to a vertex. at() addresses element (row, column) in that layout,
 * and transformedRow reads one component of m applied to a point.
 */
#include "render/GlMatrix.h"

#include <cmath>

namespace render {

namespace {

// Element (row, column) sits at column * 4 + row; e.g. the x translation (0, 3) is index 12.
float& at(Matrix& m, int row, int column) { return m[column * 4 + row]; }

}  // namespace

// p = a * b: row i of a, read at a[i], a[4 + i], a[8 + i], a[12 + i], dotted with column j of b.
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix p{};
    for (int i = 0; i < 4; ++i) {
        const float ai0 = a[i], ai1 = a[4 + i], ai2 = a[8 + i], ai3 = a[12 + i];
        for (int j = 0; j < 4; ++j)
            p[j * 4 + i] = ai0 * b[j * 4] + ai1 * b[j * 4 + 1] + ai2 * b[j * 4 + 2] + ai3 * b[j * 4 + 3];
    }
    return p;
}

void translate(Matrix& m, float x, float y, float z) {
    // m * T changes column 3 only, to m applied to (x, y, z, 1).
    for (int r = 0; r < 4; ++r) m[12 + r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
}

// m * S scales columns 0, 1 and 2 by x, y and z.
void scale(Matrix& m, float x, float y, float z) {
    for (int r = 0; r < 4; ++r) {
        m[r] *= x;
        m[4 + r] *= y;
        m[8 + r] *= z;
    }
}

void rotate(Matrix& m, float angle, float x, float y, float z) {
    const auto radians = static_cast<float>(angle * M_PI / 180.0);
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    Matrix r = kIdentity;
    bool done = false;
    // Axis-aligned shortcuts use only the sign of the axis component, not its length, matching the
    // general formula for a unit axis. Example: 90 degrees about (0, 0, 2) gives c = 0, s = 1, so
    // column 0 becomes (0, 1, 0): the x axis turns into y.
    if (x == 0.0f && y == 0.0f && z != 0.0f) {
        at(r, 0, 0) = c;
        at(r, 1, 1) = c;
        at(r, 0, 1) = z < 0.0f ? s : -s;
        at(r, 1, 0) = z < 0.0f ? -s : s;
        done = true;
    } else if (x == 0.0f && z == 0.0f && y != 0.0f) {
        at(r, 0, 0) = c;
        at(r, 2, 2) = c;
        at(r, 0, 2) = y < 0.0f ? -s : s;
        at(r, 2, 0) = y < 0.0f ? s : -s;
        done = true;
    } else if (y == 0.0f && z == 0.0f && x != 0.0f) {
        at(r, 1, 1) = c;
        at(r, 2, 2) = c;
        at(r, 1, 2) = x < 0.0f ? s : -s;
        at(r, 2, 1) = x < 0.0f ? -s : s;
        done = true;
    }
    if (!done) {
        const float magnitude = std::sqrt(x * x + y * y + z * z);
        // An axis shorter than 1e-4 leaves m unchanged.
        if (magnitude <= 1.0e-4f) return;
        x /= magnitude;
        y /= magnitude;
        z /= magnitude;
        const float xx = x * x, yy = y * y, zz = z * z;
        const float xy = x * y, yz = y * z, zx = z * x;
        const float xs = x * s, ys = y * s, zs = z * s;
        const float oneC = 1.0f - c;
        at(r, 0, 0) = (oneC * xx) + c;
        at(r, 0, 1) = (oneC * xy) - zs;
        at(r, 0, 2) = (oneC * zx) + ys;
        at(r, 1, 0) = (oneC * xy) + zs;
        at(r, 1, 1) = (oneC * yy) + c;
        at(r, 1, 2) = (oneC * yz) - xs;
        at(r, 2, 0) = (oneC * zx) - ys;
        at(r, 2, 1) = (oneC * yz) + xs;
        at(r, 2, 2) = (oneC * zz) + c;
    }
    m = multiply(m, r);
}

void perspective(Matrix& m, double fov, double aspect, double zNear, double zFar) {
    // fov is the full vertical angle in degrees. Example: fov 90, aspect 2 give cotangent 1, so x
    // scales by 0.5 and y by 1.
    const double radians = fov / 2 * 3.14159265358979323846 / 180;
    const double deltaZ = zFar - zNear;
    const double sine = std::sin(radians);
    // A zero depth range, zero aspect or a fov whose half-angle sine is 0 leaves m unchanged.
    if (deltaZ == 0 || sine == 0 || aspect == 0) return;
    const double cotangent = std::cos(radians) / sine;
    Matrix p = kIdentity;
    at(p, 0, 0) = static_cast<float>(cotangent / aspect);
    at(p, 1, 1) = static_cast<float>(cotangent);
    at(p, 2, 2) = static_cast<float>(-(zFar + zNear) / deltaZ);
    // Clip w becomes -z of the eye-space point, which the perspective divide then uses.
    at(p, 3, 2) = -1.0f;
    at(p, 2, 3) = static_cast<float>(-2 * zNear * zFar / deltaZ);
    at(p, 3, 3) = 0.0f;
    m = multiply(m, p);
}

namespace {

void normalise(float v[3]) {
    const auto r = static_cast<float>(std::sqrt(static_cast<double>(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])));
    // A zero vector is left as it is.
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

void lookAt(Matrix& m, double eyeX, double eyeY, double eyeZ, double centreX, double centreY, double centreZ,
            double upX, double upY, double upZ) {
    float forward[3] = {static_cast<float>(centreX - eyeX), static_cast<float>(centreY - eyeY),
                        static_cast<float>(centreZ - eyeZ)};
    float up[3] = {static_cast<float>(upX), static_cast<float>(upY), static_cast<float>(upZ)};
    float side[3];
    normalise(forward);
    cross(forward, up, side);
    normalise(side);
    // up is rebuilt orthogonal to side and forward; an up parallel to the view direction gives a
    // zero side and so a degenerate frame.
    cross(side, forward, up);
    Matrix frame = kIdentity;
    for (int k = 0; k < 3; ++k) {
        at(frame, 0, k) = side[k];
        at(frame, 1, k) = up[k];
        at(frame, 2, k) = -forward[k];
    }
    m = multiply(m, frame);
    // The eye translation is multiplied in after the frame, so a vertex is moved by -eye first and
    // then rotated into the frame.
    translate(m, static_cast<float>(-eyeX), static_cast<float>(-eyeY), static_cast<float>(-eyeZ));
}

void ortho(Matrix& m, float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix o = kIdentity;
    at(o, 0, 0) = 2.0f / (right - left);
    at(o, 0, 3) = -(right + left) / (right - left);
    at(o, 1, 1) = 2.0f / (top - bottom);
    at(o, 1, 3) = -(top + bottom) / (top - bottom);
    at(o, 2, 2) = -2.0f / (zFar - zNear);
    at(o, 2, 3) = -(zFar + zNear) / (zFar - zNear);
    m = multiply(m, o);
}

float transformedRow(const Matrix& m, int row, float x, float y, float z) {
    // The point's w is taken as 1; row 3 gives the clip-space w.
    return m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row] * 1.0f;
}

}  // namespace render
