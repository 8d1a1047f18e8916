#pragma once
// The band composition of the fast render path: the glow levels' layers summed by GLSL programs
// (BandPrograms) in a handful of full-band draws instead of one fixed-function draw per layer.
// What to draw is worked out first, without the GL (BandTerms); this file's part is the draws.
//
// Summing the layers in float and rounding once would change the picture by many levels, so the
// programs round every term as the fixed-function blend does and add whole levels; the draws are
// then added with (GL_ONE, GL_ONE), which adds those integers exactly. Measured on Mesa llvmpipe:
// a float f is written as round-half-even(f * 255) (the product in single precision) and the
// blend product is (t + (t >> 8) + 128) >> 8 with t = a * b, which is round(a * b / 255).
//
// Layers without offset (the centred layers and the streaks, which carry the weight) are drawn on
// their own quads, one draw for all levels with weight, so their samples are the fixed-function
// ones to the bit. The corner copies (alpha at most 0.025) are sampled over a band-covering quad
// at coordinates computed from the window position, a few units in the last place from the
// rasteriser's, which now and then moves one small term across a rounding edge: one level at
// isolated pixels. Layers whose alpha rounds to 0 cost nothing, and so do those of a level too dark
// to add a level at their alpha (the never filled last level): only their alpha channel's part
// is drawn, flat. A partly covering group of terms is drawn over its rectangles, not the band.
// Where a term adds nothing is also known tile by tile (BandTiles): the levels' texels are read
// back each frame and every band tile draws only the terms its texels can add a level with.
// Under a fog that replaces the layers' colour (the white section) no level is sampled at all.
// The terms sample the levels themselves, clamped as the layers sample them (GL_CLAMP, black
// border); docs/perf-notes.md ("Band pass") has what this costs and the variants measured.
#include <array>
#include <memory>
#include <vector>

#include "assets/Texture.h"
#include "render/gl11/BandTerms.h"
#include "render/gl11/BandTiles.h"

namespace render {

class BandPrograms;
struct GlCapabilities;

class BandPass {
public:
    static constexpr int kLevelCount = kBandLevelCount;

    // Builds the programs (BandPrograms::build) and has the GL compile them now (one draw each
    // that adds nothing to one pixel; every GL state is left as found). The GL context must be
    // current. Null when the programs cannot be built: the caller keeps the fixed-function band.
    static std::unique_ptr<BandPass> create(const GlCapabilities& capabilities);
    ~BandPass();
    BandPass(const BandPass&) = delete;
    BandPass& operator=(const BandPass&) = delete;

    // Adds `layers` of the glow `levels` into the band of a width x height window (viewport
    // (0, 104, width, height - 208), the frame buffer already cleared there), with `fog` (the
    // fog in force) applied to every layer as the fixed-function layers take it. Returns false,
    // drawing nothing, when a level is missing, was never uploaded or is not RGB (its samples' alpha
    // would not be 1), the band has no rows, or the fog neither leaves the layers' colour nor
    // replaces it (a negative fog end: only before the show's first beat); the caller then draws
    // the layers itself.
    // Leaves the state the last of `layers` drawn by effects::drawLetterboxLayer would leave
    // (band viewport, screen ortho, blending on with GL_SRC_ALPHA, GL_ONE, depth test and writes
    // off, culling off, smooth shading, colour (1, 1, 1, last alpha), that layer's level bound on
    // unit 0), no program in use, texture unit 0 active, units 1 to 8 holding levels 1 to 8, the
    // scissor test off and the GL's fog as `fog` says.
    // `peaks` bounds each level's texels (the largest component, 0 .. 255; 255 when unknown):
    // the layers of a level they add nothing with (layerAddsNothing) are left out. The levels
    // sampled are read back (a wait for the GL to draw them) and each band tile draws only the
    // terms that add something there; the alpha channel still takes every layer's alpha. Under a
    // fog that replaces the layers' colour every layer adds one colour over its quad: the layers
    // are drawn as flat quads, one a placement, and nothing is sampled or read back.
    bool compose(const std::vector<BandLayer>& layers, const std::array<assets::Texture*, kLevelCount>& levels,
                 int width, int height, const std::array<int, kLevelCount>& peaks, const LayerFog& fog);

    // Reads back now the levels the next compose of the same arguments samples, so that the
    // caller can issue the band's clear after it: on llvmpipe a read-back waits until every draw
    // queued before it is done, the clear included, with the rasterizer threads busy and the
    // drawing thread idle. That compose reads back only the levels not read here (or read here
    // from another texture); the levels must not be drawn to in between. Nothing is read when
    // compose would read nothing (a fog that replaces the layers' colour) or would draw nothing.
    // Texture unit 0 must be active; the last level read is left bound on it.
    void readAhead(const std::vector<BandLayer>& layers, const std::array<assets::Texture*, kLevelCount>& levels,
                   int width, int height, const std::array<int, kLevelCount>& peaks, const LayerFog& fog);

private:
    BandPass();
    // Draws each program once, adding nothing, so that the GL compiles them before the show.
    void warmUp() const;
    // compose's layers without fog, summed by the programs over the band tiles.
    void sumLayers(const std::vector<BandLayer>& layers, const std::array<assets::Texture*, kLevelCount>& levels,
                   int width, int height, const std::array<int, kLevelCount>& peaks,
                   const std::array<unsigned, kLevelCount>& readAlready, const LayerFog& fog);
    // Reads the texels of `texture`, bound on the active unit, into the maxima of `level`.
    void readBack(int level, const assets::Texture& texture);
    // Whether compose takes these arguments (else it returns false at once, drawing nothing).
    static bool accepts(const std::vector<BandLayer>& layers, const std::array<assets::Texture*, kLevelCount>& levels,
                        int width, int height);
    // Binds level i on texture unit i for every level and reads back those the terms sample,
    // unless read ahead from the same texture.
    void bindLevels(const std::array<assets::Texture*, kLevelCount>& levels, const std::vector<TermReach>& reach,
                    const std::array<unsigned, kLevelCount>& readAlready);
    std::unique_ptr<BandPrograms> programs_;
    std::array<TexelMaxima, kLevelCount> maxima_;     // each level's texels as last read back
    std::array<unsigned, kLevelCount> readAhead_{};   // the texture each level was read ahead from, 0: none
    std::vector<unsigned char> readback_;
};

}  // namespace render
