#pragma once
// What the fast band composition has to draw for one frame, worked out on the CPU alone (no GL
// call, no context needed): the blend's 8-bit arithmetic, where each layer lands in the window,
// and the layers gathered into terms (one sample of a glow level at one placement, weighted by
// up to two alpha classes) that the band's programs sum (BandPrograms, BandPass).
//
// The fixed-function band adds every layer into an 8-bit frame buffer, and each addition rounds:
// the layer's colour (texture sample, fog applied) and its alpha are rounded to 8 bits, their
// product is rounded to 8 bits (a * b / 255, to nearest) and the sum saturates at 255. The terms
// therefore carry 8-bit alphas and counts, and the programs round every term the same way.
#include <array>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "content/FrameLayout.h"
#include "content/FramePlan.h"
#include "render/gl11/BandTiles.h"

namespace render {

using content::BandLayer;

constexpr int kBandLevelCount = content::kGlowLevelCount;

// The 8-bit value the frame buffer stores for a colour component c: clamped to 0 .. 1, then
// round-half-even(c * 255) with the product in single precision.
int frameBufferLevel(float c);

// The blend's product of an 8-bit colour s and an 8-bit alpha a as the GL stores it: round(s * a
// / 255), except for the 24 pairs whose product lies 1/510 above a half, which it rounds down.
int blendProduct(int s, int a);

// What the blend makes of a layer alpha: the 8-bit alpha a the frame buffer takes, as a / 255
// for the shader, and the alpha channel's own term round(a * a / 255).
struct BlendAlpha {
    float scale;
    int alphaTerm;
};
BlendAlpha blendAlpha(float alpha);

// The fog in force as it falls on the band's layers (at eye distance 0): a layer's colour c
// becomes keep * c + add.
struct LayerFog {
    bool on = false;  // the GL's fog is on (off: keep 1, add 0)
    float keep = 1.0f;
    float add[3] = {0.0f, 0.0f, 0.0f};
};
// The fog a frame's star sphere sets, as it falls on the layers.
LayerFog layerFogOf(const content::StarSpherePlan& sky);

// Whether a layer weighted by alpha adds nothing to any pixel (blend source alpha, one) when no
// texel of its texture has a component above peak (0 .. 255) and `fog` falls on it: every
// sample's 8-bit level times the 8-bit alpha rounds to 0.
bool layerAddsNothing(float alpha, int peak, const LayerFog& fog);

// The texture coordinate a layer gives a window pixel: s = x * sScale + sOffset,
// t = y * tScale + tOffset (window pixels). Four floats: the programs take it as a vec4.
struct TextureMap {
    float sScale = 0.0f, sOffset = 0.0f, tScale = 0.0f, tOffset = 0.0f;

    // In double precision, at any window position.
    double s(double x) const { return x * sScale + sOffset; }
    double t(double y) const { return y * tScale + tOffset; }
};

// The window pixels a layer's quad covers: left <= x < right, bottom <= y < top, its corners on
// the rasteriser's grid of 1/256 pixel. Four floats: the programs take it as a vec4.
struct WindowRect {
    float left = 0.0f, right = 0.0f, bottom = 0.0f, top = 0.0f;
};

// Both go to the GL as arrays of vec4 (glUniform4fv): four floats each, no padding.
static_assert(std::is_standard_layout_v<TextureMap> && sizeof(TextureMap) == 4 * sizeof(float));
static_assert(std::is_standard_layout_v<WindowRect> && sizeof(WindowRect) == 4 * sizeof(float));

// Whether two maps or rectangles are the same to the bit: the terms they place sample the same
// texels at the same pixels. (A -0 and a +0 count as different, as a bitwise test has it.)
bool sameBits(const TextureMap& a, const TextureMap& b);
bool sameBits(const WindowRect& a, const WindowRect& b);

// Where a layer lands in the window.
struct LayerPlacement {
    TextureMap map;
    WindowRect rect;
};
// From the same transforms effects::drawLetterboxLayer sets up, in a width x height window.
LayerPlacement placeLayer(const BandLayer& layer, int width, int height);

// Whether a layer's quad covers the whole band with a pixel to spare on every side, so that
// every band pixel is covered whatever the rounding of its edges.
bool coversBand(const BandLayer& placement, int width, int height);
// Whether a term counting inside `rect` counts at every band pixel (a pixel counts when its
// centre is inside): it needs no rectangle test.
bool countsAllOverBand(const WindowRect& rect, int width, int height);

// A term's layers by alpha: up to two alpha classes, each an alpha counted some times (the
// centred layer and the corner copies lying on it, in the title section). Counts are whole
// numbers kept as floats: the programs take them as they are.
struct AlphaClasses {
    float alpha = 0.0f, count = 0.0f;
    float otherAlpha = 0.0f, otherCount = 0.0f;

    // Adds one layer of `layerAlpha` to a class of that alpha or to an empty one; false, adding
    // nothing, when both classes hold other alphas.
    bool add(float layerAlpha);
    bool any() const { return count > 0 || otherCount > 0; }
    // The alpha channel's part of every layer counted: count times round(a * a / 255) a class.
    int alphaTerm() const;
};
static_assert(std::is_standard_layout_v<AlphaClasses> && sizeof(AlphaClasses) == 4 * sizeof(float));

// Layers without offset (the centred layers and the streaks) drawn on their own quad, one draw
// for all levels: the same rasterisation and texture coordinates as the fixed-function layer,
// so their samples are the same to the bit. The centred layers carry most of the weight; a
// sample a unit in the last place apart could tip it across a rounding edge, and with the corner
// copies of the title section lying on the centred layer one tipped sample moves five terms.
struct ExactDraw {
    float scaleX, scaleY;
    std::array<AlphaClasses, kBandLevelCount> levels;  // each level's term on this quad
};

// One sampled term over the band: a glow level at one placement, counted inside its rectangle.
struct PlacedTerm {
    int level;
    TextureMap map;
    WindowRect rect;
    float alpha;  // the layers' alpha, clamped to 0 .. 1
    int count;    // how many layers of this level, placement and alpha it stands for
    BandLayer placement;  // its alpha unused

    // The alpha channel's part of its layers: count times round(a * a / 255).
    int alphaTerm() const;
};

// A layer drawn flat, one colour over its quad: one that adds nothing to the colour still adds
// round(a * a / 255) to the alpha channel, and under a fog that replaces the layers' colour every
// layer adds one colour wherever its quad lies.
struct FlatLayer {
    BandLayer placement;  // its alpha unused
    int alphaTerm;
    int colour[3] = {0, 0, 0};  // 0 .. 255 each, and above: the blend saturates
};

// Adds a flat layer's colour and alpha term to the one of the same placement in `flat`, or
// appends it.
void addFlat(std::vector<FlatLayer>& flat, const FlatLayer& layer);

// A frame's terms, with no fog on the layers. Exact draws take the layers without offset; the
// offset ones (the corner copies, small alphas), and those of an exact draw whose level has two
// alpha classes already, are placed terms over the whole band. Layers that add nothing with
// their level's peak are only their alpha channel's part.
struct TermPlan {
    std::vector<ExactDraw> exact;
    std::vector<PlacedTerm> placed;
    std::vector<FlatLayer> alphaOnly;

    // Terms are numbered (TermReach, the tiles' live terms) level i of exact draw d at
    // d * kBandLevelCount + i, then the placed terms in order.
    std::size_t termCount() const { return firstPlaced() + placed.size(); }
    std::size_t firstPlaced() const { return exact.size() * kBandLevelCount; }
};

// Layers that round to alpha 0 add nothing and are left out; layers of one level at the same
// placement (the same bits) and alpha share a term. `peaks` bounds each level's texels (0 .. 255).
TermPlan planTerms(const std::vector<BandLayer>& layers, int width, int height,
                   const std::array<int, kBandLevelCount>& peaks);

// The alpha channel's part of the layers whose colour adds nothing anywhere and of every placed
// term (which the programs leave out), flat on the layers' own places.
std::vector<FlatLayer> alphaChannelLayers(const TermPlan& plan);

// Under a fog that replaces the layers' colour, every sample a layer takes is the fog colour F,
// whatever its level: the layer adds round(F a / 255) to the colour and round(a a / 255) to the
// alpha of each pixel its quad covers (a its 8-bit alpha), as a flat quad; the layers of one
// placement are summed into one.
std::vector<FlatLayer> foggedLayers(const std::vector<BandLayer>& layers, const LayerFog& fog);

// Where a term can add anything: its level, its 8-bit alphas (up to two classes, each counted
// some times), and where it lands.
struct TermReach {
    int level = -1;  // -1: no term (a level without weight in an exact draw)
    int alpha = 0;   // the largest of its alphas
    int alphas[2] = {};
    int counts[2] = {};
    TextureMap map;
    WindowRect rect;

    // Whether a sample it takes over window pixels x0 <= x < x1, y0 <= y < y1 can add a level:
    // its alpha times the largest texel of that footprint reaches 128.
    bool addsIn(const std::array<TexelMaxima, kBandLevelCount>& maxima, int x0, int y0, int x1, int y1) const;

    // Whether it adds one colour to every pixel of x0 <= x < x1, y0 <= y < y1: its level is of
    // one colour, its quad covers them all and no sample there weighs the border. Then adds that
    // colour (in the maxima's byte order) to sum.
    bool sameIn(const std::array<TexelMaxima, kBandLevelCount>& maxima, int x0, int y0, int x1, int y1,
                int* sum) const;
};

// Every term of the plan, numbered as TermPlan says.
std::vector<TermReach> termReach(const TermPlan& plan, int width, int height);

// Whether a term of `reach` samples level i.
bool sampledBy(const std::vector<TermReach>& reach, int level);

}  // namespace render
