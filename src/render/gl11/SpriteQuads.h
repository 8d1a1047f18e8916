#pragma once
// The sprite quad of the core scene in GL 1.1 immediate mode, and the state a sprite family
// draws with.
#include <array>

#include "assets/Texture.h"
#include "render/gl11/SpriteFog.h"

namespace render {

// The unit quad's corners and texture coordinates, in drawing order.
constexpr float kQuadCorners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
constexpr float kQuadTexCoords[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};

// The sprite quad: normal (0, 0, 10), texture t = 1 along y = 0.
void drawUnitQuad();
// The sprite quad with a colour at each corner, in drawing order; it leaves the last corner's
// colour current.
void drawUnitQuad(const CornerColours& colours);

// The state every sprite family draws with (translucent geometry, blend source alpha, one), set
// before its first sprite; the family's sprites follow inside one matrix push, which
// endSpriteFamily pops, switching blending off.
void beginSpriteFamily(assets::Texture& texture);
void endSpriteFamily();

}  // namespace render
