/*
 * Builds the mipmap chain by halving over and over, each level made from the one just made, until
 * both sides are 1.
 */
#include "render/gles3/Mipmaps.h"

#include <cstddef>

namespace render::gles3 {

namespace {

MipLevel halve(const unsigned char* in, int width, int height, int channels) {
    MipLevel out;
    out.width = width > 1 ? width / 2 : 1;
    out.height = height > 1 ? height / 2 : 1;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * channels);
    const size_t row = static_cast<size_t>(width) * channels;
    unsigned char* o = out.pixels.data();
    // Sides of 1 stay 1, and pairs are averaged with truncation: (10 + 13) / 2 = 11.
    if (width == 1 || height == 1) {
        // One row or one column: pairs along it.
        const size_t step = width == 1 ? row : static_cast<size_t>(channels);
        const int count = width == 1 ? out.height : out.width;
        for (int i = 0; i < count; ++i) {
            const unsigned char* a = in + 2 * i * step;
            for (int k = 0; k < channels; ++k) *o++ = static_cast<unsigned char>((a[k] + a[step + k]) / 2);
        }
        return out;
    }
    for (int y = 0; y < out.height; ++y) {
        const unsigned char* top = in + 2 * y * row;
        const unsigned char* bottom = top + row;
        for (int x = 0; x < out.width; ++x) {
            // The + 2 rounds the block's mean to nearest: 1, 2, 2 and 2 sum to 7, and (7 + 2) / 4
            // = 2.
            for (int k = 0; k < channels; ++k) {
                const int c = 2 * x * channels + k;
                *o++ = static_cast<unsigned char>((top[c] + top[c + channels] + bottom[c] + bottom[c + channels] + 2) / 4);
            }
        }
    }
    return out;
}

}  // namespace

std::vector<MipLevel> boxFilterMipmaps(const unsigned char* pixels, int width, int height, int channels) {
    std::vector<MipLevel> levels;
    const unsigned char* source = pixels;
    // A 1 x 1 picture gives no levels, and a 4 x 2 one gives 2 x 1, then 1 x 1.
    while (width > 1 || height > 1) {
        levels.push_back(halve(source, width, height, channels));
        width = levels.back().width;
        height = levels.back().height;
        source = levels.back().pixels.data();
    }
    return levels;
}

}  // namespace render::gles3
