#pragma once
// The content's pictures loaded straight into GL 1.1 image textures (assets/Texture.h): the
// loaders of JpegLoader.h and PngLoader.h with the texture made from their pixels.
#include <memory>
#include <string>

#include "assets/Texture.h"

namespace assets {

// loadJpegImage into an image texture (Texture image constructor, 24 bits per pixel), the same
// report on failure.
std::unique_ptr<Texture> loadJpegTexture(const std::string& path, int filterQuality);

// Decodes `path` and tiles it into a power-of-two texture of at most 512 x 512: each side is the
// smallest power of two not below the picture's (512 for larger pictures, which are cut), and
// smaller pictures repeat to fill it. Returns null, reporting nothing, when decoding fails, when
// a side would be below 64, or when fewer than 64 pixels have red or blue above 64.
std::unique_ptr<Texture> loadJpegTextureTiled(const std::string& path, int filterQuality);

// Decodes `path` into an RGBA image texture (Texture image constructor, 32 bits per pixel).
// On failure reports path + " error loading png." through platform::reportFatalError and returns null.
std::unique_ptr<Texture> loadPngTexture(const std::string& path, int filterQuality);

}  // namespace assets
