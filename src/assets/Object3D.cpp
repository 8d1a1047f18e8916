/*
 * Loads .ob3 meshes and derives their normals. loadWithoutList adds the fatal report on top of
 * loadGeometry. loadGeometry checks the counts against the file size and reads everything into
 * locals. Only after every check has passed does it commit the data: it calls allocateArrays,
 * moves the locals in and calls computeNormals, so a failed load leaves the object as it was. Base
 * arrays keep the load-time shape and working arrays take the deformers' changes. restoreBase
 * copies base over working, and recomputeNormals refreshes only the working normals.
 */
#include "assets/Object3D.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "datafiles/DataFile.h"
#include "platform/FatalError.h"

namespace assets {

namespace {

constexpr std::uint32_t kHeaderBytes = 4;
constexpr std::uint32_t kVertexBytes = 6;
constexpr std::uint32_t kFaceBytes = 20;

// v scaled to unit length in place, or (0, 0, 1) when it has none.
void normalise(float* v) {
    // A zero length comes from a degenerate face (collinear or repeated corners) or an empty
    // vertex sum, and both get (0, 0, 1) instead of a division by zero.
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length != 0.0f) {
        const float inverse = 1.0f / length;
        v[0] *= inverse;
        v[1] *= inverse;
        v[2] *= inverse;
    } else {
        v[0] = 0.0f;
        v[1] = 0.0f;
        v[2] = 1.0f;
    }
}

void computeFaceNormals(const std::vector<float>& positions, const std::vector<Object3DFace>& faces,
                        std::vector<float>& out) {
    // Writes into out by index without resizing, so out must already hold 3 x F floats, which
    // allocateArrays guarantees.
    for (std::size_t j = 0; j < faces.size(); ++j) {
        const float* p0 = &positions[3 * faces[j].corners[0]];
        const float* p1 = &positions[3 * faces[j].corners[1]];
        const float* p2 = &positions[3 * faces[j].corners[2]];
        const float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        float* n = &out[3 * j];
        n[0] = e1[1] * e2[2] - e1[2] * e2[1];
        n[1] = e1[2] * e2[0] - e1[0] * e2[2];
        n[2] = e1[0] * e2[1] - e1[1] * e2[0];
        normalise(n);
    }
}

// Each vertex's sum receives the normals of its faces in face order, one addition per face, so
// the sums equal those of scanning every face for every vertex, in one pass over the faces.
void computeVertexNormals(const std::vector<float>& faceNormals, const std::vector<Object3DFace>& faces,
                          std::vector<float>& out) {
    // The sums start from zero because out may hold normals from an earlier pass (recomputeNormals
    // reuses the working arrays).
    std::fill(out.begin(), out.end(), 0.0f);
    for (std::size_t j = 0; j < faces.size(); ++j) {
        const int* c = faces[j].corners;
        const float* n = &faceNormals[3 * j];
        for (int k = 0; k < 3; ++k) {
            // Skips a corner that repeats an earlier one. For corners (5, 5, 7), k = 1 is skipped
            // and k = 2 adds, so vertex 5 receives this face's normal once.
            if ((k >= 1 && c[k] == c[0]) || (k == 2 && c[2] == c[1])) continue;
            float* sum = &out[3 * c[k]];
            sum[0] += n[0];
            sum[1] += n[1];
            sum[2] += n[2];
        }
    }
    // A vertex used by no face keeps the zero sum and becomes (0, 0, 1).
    for (std::size_t i = 0; i < out.size(); i += 3) normalise(&out[i]);
}

}  // namespace

bool Object3D::loadWithoutList(const std::string& path) {
    if (loadGeometry(path)) return true;
    platform::reportFatalError(path + " cannot load 3dobject");
    return false;
}

bool Object3D::loadGeometry(const std::string& path) {
    datafiles::DataFile file(path, "rb");
    if (file.failed()) {
        file.close();
        return false;
    }
    // The counts are checked against the bytes present before anything is allocated or read.
    const std::uint32_t available = file.size();
    // At least the two counts must be present before they can be read.
    if (available < kHeaderBytes) return false;
    const int v = file.readWord();
    const int f = file.readWord();
    // For V = 10 and F = 4 this needs 4 + 60 + 80 = 144 bytes. Smaller files fail here, before any
    // vector is sized from the counts.
    const std::uint64_t needed = kHeaderBytes + std::uint64_t{kVertexBytes} * v + std::uint64_t{kFaceBytes} * f;
    if (available < needed) return false;

    std::vector<float> readPositions(3 * static_cast<std::size_t>(v));
    // Each word is reinterpreted as signed 16-bit, so a raw 65535 becomes -1.0.
    for (float& coordinate : readPositions) coordinate = static_cast<float>(static_cast<std::int16_t>(file.readWord()));

    std::vector<Object3DFace> readFaces(static_cast<std::size_t>(f));
    for (Object3DFace& face : readFaces) {
        for (int& corner : face.corners) {
            corner = file.readWord();
            // Returns before anything is committed, so the object's arrays remain untouched.
            if (corner >= v) return false;
        }
        face.extra = file.readWord();
        for (int k = 0; k < 6; ++k) {
            const double value = static_cast<std::int16_t>(file.readWord()) / 256.0;
            // Fixed point with 8 fractional bits. A raw 64 gives s = 0.25 at even k and t = 1 -
            // 0.25 = 0.75 at odd k.
            face.texCoords[k] = static_cast<float>(k % 2 == 0 ? value : 1.0 - value);
        }
    }
    file.close();

    vertexCount = v;
    faceCount = f;
    // Must run before computeNormals, which writes into the normal arrays without sizing them.
    allocateArrays();
    // Copies before the move below; moving first would leave basePositions empty.
    basePositions = readPositions;
    positions = std::move(readPositions);
    faces = std::move(readFaces);
    computeNormals();
    return true;
}

void Object3D::allocateArrays() {
    loaded = true;
    const std::size_t v3 = 3 * static_cast<std::size_t>(vertexCount);
    const std::size_t f3 = 3 * static_cast<std::size_t>(faceCount);
    basePositions.assign(v3, 0.0f);
    positions.assign(v3, 0.0f);
    baseVertexNormals.assign(v3, 0.0f);
    vertexNormals.assign(v3, 0.0f);
    baseFaceNormals.assign(f3, 0.0f);
    faceNormals.assign(f3, 0.0f);
    faces.assign(static_cast<std::size_t>(faceCount), Object3DFace{});
}

void Object3D::computeNormals() {
    // Right after a load the working positions equal the base ones, so the base normals describe
    // the loaded shape.
    computeFaceNormals(positions, faces, baseFaceNormals);
    computeVertexNormals(baseFaceNormals, faces, baseVertexNormals);
    vertexNormals = baseVertexNormals;
    faceNormals = baseFaceNormals;
}

void Object3D::recomputeNormals() {
    computeFaceNormals(positions, faces, faceNormals);
    computeVertexNormals(faceNormals, faces, vertexNormals);
}

void Object3D::restoreBase() {
    positions = basePositions;
    vertexNormals = baseVertexNormals;
    faceNormals = baseFaceNormals;
}

}  // namespace assets
