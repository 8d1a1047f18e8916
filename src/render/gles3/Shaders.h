#pragma once
// The shader renderer's GLSL, written once in the language GLSL ES 3.00 and GLSL 3.30 share; the
// version line is put in front for the context at hand.
namespace render::gles3::shaders {

// "#version 300 es" with the float and int precision the renderer needs, or "#version 330 core".
const char* versionLine(bool es);

// Vertices already carried to clip space on the CPU, each with its texture coordinate, colour
// and fog coordinate.
extern const char* const kClipSpaceVertex;
// Mesh vertices carried by the projection times the model-view (as four rows) with the fog
// coordinate from the model-view's third row; the colour is a constant attribute.
extern const char* const kMeshVertex;
// The texture modulated by the colour, then the linear fog.
extern const char* const kTexturedFragment;
// A level of the glow chain drawn from another, sampled as a clamped texture with a black
// border is, then the fog of eye distance 0.
extern const char* const kGlowFragment;
// The band's terms placed by the window position (the corner copies), every glow level on a
// unit of its own (levelN on unit N), summed with the frame buffer's 8-bit rounding.
extern const char* const kBandFragment;
// Up to this many terms a glow level in a draw of the band.
constexpr int kBandTermsPerLevel = 4;
// The band's terms that share one placement (a layer's quad), drawn on that quad: the texture
// coordinate is the rasteriser's, as for the layer itself. Each glow level on its own unit
// (levelN on unit N), its terms as up to two alphas with their counts.
extern const char* const kPlacedBandFragment;
constexpr int kPlacedAlphasPerLevel = 2;

}  // namespace render::gles3::shaders
