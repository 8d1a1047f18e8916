#pragma once
// Mipmap levels made on the CPU as GLU makes them for an 8-bit picture whose sides are powers of
// two: each level halves the one above with a box filter, (a + b + c + d + 2) / 4 over each 2 x 2
// block, and (a + b) / 2 over each pair once one side is down to a single texel.
#include <vector>

namespace render::gles3 {

struct MipLevel {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;  // tightly packed, `channels` bytes a texel
};

// Levels 1 .. down to 1 x 1 of a width x height picture of `channels` bytes a texel (level 0,
// the picture itself, is not repeated). Sides must be powers of two.
std::vector<MipLevel> boxFilterMipmaps(const unsigned char* pixels, int width, int height, int channels);

}  // namespace render::gles3
