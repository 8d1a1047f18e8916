#pragma once
// The lens warp drawn with GL 1.1: a copy of the picture redrawn over the letterbox band through
// the plan's grid (content/LensGrid.h).
#include "assets/Texture.h"
#include "content/LensGrid.h"

namespace render {

// Viewport (0, 104, width, height - 208) (skipped, like the layers, when negative), the screen
// ortho of width x height, then the grid spread over 1.6 width across and 1.9 height upward
// from the bottom edge, as 32 quad strips, texture modulated by white, opaque. Leaves: that
// viewport and ortho, identity model-view, depth test and writes off, culling off, blending off
// (blend function source alpha, one), colour white, texturing as the bind left it, depth
// function GL_LESS. Fog is left as it is.
void drawLensWarp(const content::LensGrid& grid, int width, int height, assets::Texture& texture);

// drawLensWarp with fewer, larger quads where the lens moves nothing: a run of grid rows with no
// moved point is one strip, and in a strip a column is left out when no point of it or of its
// neighbours is moved (the grid maps texture to position by one affine map there). The same
// pixels are covered; their colours differ from drawLensWarp's only by the rounding of the
// interpolated texture coordinates. The same state is left.
void drawLensWarpMerged(const content::LensGrid& grid, int width, int height, assets::Texture& texture);

}  // namespace render
