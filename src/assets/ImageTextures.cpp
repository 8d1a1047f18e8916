/*
 * Builds GL image textures from decoded JPEG and PNG pixels, moving each pixel buffer into its
 * Texture. JPEG pictures either pass through at their own size or are repeated into a power-of-two
 * texture of at most 512 x 512. PNG pictures become 32-bit RGBA textures.
 */
#include "assets/ImageTextures.h"

#include <cstddef>
#include <new>
#include <utility>

#include "assets/JpegLoader.h"
#include "assets/PngLoader.h"
#include "platform/FatalError.h"

namespace assets {

std::unique_ptr<Texture> loadJpegTexture(const std::string& path, int filterQuality) {
    std::unique_ptr<Image> image = loadJpegImage(path);
    if (!image) return nullptr;
    // The pixels move out of the image, which is then discarded.
    return std::make_unique<Texture>(std::move(image->pixels), image->width, image->height, 24, filterQuality);
}

std::unique_ptr<Texture> loadJpegTextureTiled(const std::string& path, int filterQuality) {
    int width = 0;
    int height = 0;
    std::unique_ptr<unsigned char[]> pixels;
    if (!decodeJpegFile(path.c_str(), width, height, pixels)) return nullptr;

    const std::size_t pixelCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::size_t bright = 0;
    for (std::size_t i = 0; i < pixelCount; ++i) {
        const unsigned char* p = pixels.get() + i * 3;
        // Green is not counted: only red or blue above 64 makes a pixel bright.
        if (p[0] > 64 || p[2] > 64) ++bright;
    }
    // Each side: the smallest power of two not below the picture's, at most 512.
    int w = 512;
    while (w / 2 >= width) w /= 2;
    int h = 512;
    while (h / 2 >= height) h /= 2;
    if (bright < 64 || w < 64 || h < 64) return nullptr;

    std::unique_ptr<unsigned char[]> tiled(new (std::nothrow) unsigned char[static_cast<std::size_t>(w) * h * 3]);
    if (!tiled) return nullptr;
    for (int k = 0; k < h; ++k) {
        // Rows repeat with k % height. When the picture is taller than 512, rows past 512 are
        // dropped. Columns work the same way with l % width.
        const unsigned char* sourceRow = pixels.get() + static_cast<std::size_t>(k % height) * width * 3;
        unsigned char* targetRow = tiled.get() + static_cast<std::size_t>(k) * w * 3;
        for (int l = 0; l < w; ++l) {
            const unsigned char* s = sourceRow + static_cast<std::size_t>(l % width) * 3;
            targetRow[l * 3 + 0] = s[0];
            targetRow[l * 3 + 1] = s[1];
            targetRow[l * 3 + 2] = s[2];
        }
    }
    return std::make_unique<Texture>(std::move(tiled), w, h, 24, filterQuality);
}

std::unique_ptr<Texture> loadPngTexture(const std::string& path, int filterQuality) {
    // -1 acts as the failure marker. The decoder's return value is ignored, and a width still at
    // -1 afterwards counts as a failed load.
    int width = -1;
    int height = 0;
    std::unique_ptr<unsigned char[]> pixels;
    decodePngFile(path.c_str(), width, height, pixels);
    if (width == -1) {
        platform::reportFatalError(path + " error loading png.");
        return nullptr;
    }
    return std::make_unique<Texture>(std::move(pixels), width, height, 32, filterQuality);
}

}  // namespace assets
