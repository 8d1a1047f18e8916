#pragma once
// A decoded picture in memory, what a texture is made from. No GL: each renderer makes its own
// texture objects from it.
#include <cstddef>
#include <cstring>
#include <memory>

namespace assets {

struct Image {
    std::unique_ptr<unsigned char[]> pixels;  // rows tightly packed, the first row is t = 0
    int width = 0;
    int height = 0;
    int bitsPerPixel = 24;  // 24: R, G, B; 32: R, G, B, A

    std::size_t byteCount() const {
        if (width <= 0 || height <= 0) return 0;
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * (bitsPerPixel == 32 ? 4 : 3);
    }
    // A copy of the pixels, for a texture that keeps its own.
    std::unique_ptr<unsigned char[]> copyPixels() const {
        std::unique_ptr<unsigned char[]> copy(new unsigned char[byteCount()]);
        if (byteCount() != 0) std::memcpy(copy.get(), pixels.get(), byteCount());
        return copy;
    }
};

}  // namespace assets
