#include "render/gl11/BandTerms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using render::AlphaClasses;
using render::BandLayer;
using render::TermPlan;

std::array<int, render::kBandLevelCount> peaksOf(int peak) {
    std::array<int, render::kBandLevelCount> peaks;
    peaks.fill(peak);
    return peaks;
}

// A term's layers go to the class of their alpha, else to an empty class; a third alpha is
// refused and changes nothing.
TEST(BandTerms, AlphaClassesTakeTwoAlphasAndRefuseAThird) {
    AlphaClasses w;
    EXPECT_FALSE(w.any());
    for (const float alpha : {0.5f, 0.5f, 0.02f, 0.5f, 0.02f}) EXPECT_TRUE(w.add(alpha)) << alpha;
    EXPECT_FALSE(w.add(0.03f));
    EXPECT_EQ(w.alpha, 0.5f);
    EXPECT_EQ(w.count, 3.0f);
    EXPECT_EQ(w.otherAlpha, 0.02f);
    EXPECT_EQ(w.otherCount, 2.0f);
    // 0.5 is alpha level 128 (round(128 * 128 / 255) = 64), 0.02 level 5 (0).
    EXPECT_EQ(w.alphaTerm(), 3 * 64);
}

// Where the terms sample: at each edge of the rectangle a layer covers, its map gives the
// texture's edge (mirrored layers the opposite one), to within the rasteriser's 1/256 pixel
// grid the rectangle is snapped to.
TEST(BandTerms, PlaceLayerMapsTheRectanglesEdgesToTheTexturesEdges) {
    struct Case {
        const char* name;
        BandLayer layer;
        int width, height;
    };
    const Case cases[] = {
        {"the band exactly", {0, 1.0f, 0, 0, 1.0f, 1.0f}, 640, 480},
        {"a corner copy", {3, 0.02f, 24.5f, -16.25f, 1.25f, 1.25f}, 640, 480},
        {"mirrored both ways, 1280 x 960", {5, 0.1f, -7, 3, -1.25f, -2.5f}, 1280, 960},
        {"a narrow title layer", {1, 0.3f, 40, 0, 0.55f, 0.2f}, 640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const render::LayerPlacement p = render::placeLayer(c.layer, c.width, c.height);
        ASSERT_LT(p.rect.left, p.rect.right);
        ASSERT_LT(p.rect.bottom, p.rect.top);
        const bool mirroredX = c.layer.scaleX < 0, mirroredY = c.layer.scaleY < 0;
        // One grid step of the snapped edge, in texture units.
        const double sStep = std::abs(p.map.sScale) / 256 * 1.01, tStep = std::abs(p.map.tScale) / 256 * 1.01;
        EXPECT_NEAR(p.map.s(p.rect.left), mirroredX ? 1.0 : 0.0, sStep);
        EXPECT_NEAR(p.map.s(p.rect.right), mirroredX ? 0.0 : 1.0, sStep);
        EXPECT_NEAR(p.map.t(p.rect.bottom), mirroredY ? 1.0 : 0.0, tStep);
        EXPECT_NEAR(p.map.t(p.rect.top), mirroredY ? 0.0 : 1.0, tStep);
    }
    const render::WindowRect band = render::placeLayer({0, 1.0f, 0, 0, 1.0f, 1.0f}, 640, 480).rect;
    EXPECT_EQ(band.left, 0.0f);
    EXPECT_EQ(band.right, 640.0f);
    EXPECT_EQ(band.bottom, 104.0f);
    EXPECT_EQ(band.top, 376.0f);
}

// Placements are told apart by their bits, as the terms' samples are: an edge snapped to -0 is
// not one snapped to +0, though they compare equal as numbers.
TEST(BandTerms, SameBitsTellsMinusZeroFromZero) {
    const render::WindowRect plus{0.0f, 8.0f, 104.0f, 120.0f};
    render::WindowRect minus = plus;
    minus.left = -0.0f;
    EXPECT_TRUE(render::sameBits(plus, plus));
    EXPECT_FALSE(render::sameBits(plus, minus));
    const render::TextureMap map{0.5f, 0.0f, 0.25f, 1.0f};
    render::TextureMap minusMap = map;
    minusMap.sOffset = -0.0f;
    EXPECT_FALSE(render::sameBits(map, minusMap));
    render::TextureMap other = map;
    other.tOffset = 0.75f;
    EXPECT_FALSE(render::sameBits(map, other));
}

// How a frame's layers become terms: centred layers share an exact draw per scale, a level of
// three alphas overflows to a placed term, offset layers of one level, placement and alpha share a
// placed term, and layers that add nothing leave only their alpha channel's part.
TEST(BandTerms, PlanTermsGathersLayersIntoTerms) {
    const std::vector<BandLayer> layers = {
        {0, 0.5f, 0, 0, 1.25f, 1.25f},      // exact draw 0, level 0, first class
        {0, 0.02f, 0, 0, 1.25f, 1.25f},     // the same term, second class
        {0, 0.03f, 0, 0, 1.25f, 1.25f},     // a third alpha: a placed term
        {2, 0.4f, 0, 0, 2.5f, 0.25f},       // a streak: exact draw 1
        {3, 0.02f, 24, -16, 1.25f, 1.25f},  // a corner copy
        {3, 0.02f, 24, -16, 1.25f, 1.25f},  // the same again: counted twice
        {3, 0.025f, 24, -16, 1.25f, 1.25f}, // another alpha: a term of its own
        {4, 0.001f, 24, 16, 1.25f, 1.25f},  // alpha level 0: nothing at all
    };
    const TermPlan plan = render::planTerms(layers, 640, 480, peaksOf(255));
    ASSERT_EQ(plan.exact.size(), 2u);
    EXPECT_EQ(plan.exact[0].levels[0].count, 1.0f);
    EXPECT_EQ(plan.exact[0].levels[0].otherCount, 1.0f);
    EXPECT_FALSE(plan.exact[0].levels[1].any());
    EXPECT_EQ(plan.exact[1].levels[2].alpha, 0.4f);
    ASSERT_EQ(plan.placed.size(), 3u);
    EXPECT_EQ(plan.placed[0].level, 0);
    EXPECT_EQ(plan.placed[0].alpha, 0.03f);
    EXPECT_EQ(plan.placed[1].count, 2);
    EXPECT_EQ(plan.placed[2].count, 1);
    EXPECT_TRUE(plan.alphaOnly.empty());

    // The terms are numbered level by level for each exact draw, then the placed ones.
    const std::vector<render::TermReach> reach = render::termReach(plan, 640, 480);
    ASSERT_EQ(reach.size(), plan.termCount());
    EXPECT_EQ(plan.firstPlaced(), 2u * render::kBandLevelCount);
    EXPECT_EQ(reach[0].level, 0);
    EXPECT_EQ(reach[0].alpha, 128);
    EXPECT_EQ(reach[0].counts[1], 1);
    EXPECT_EQ(reach[1].level, -1);
    EXPECT_EQ(reach[render::kBandLevelCount + 2].level, 2);
    EXPECT_EQ(reach[plan.firstPlaced() + 1].level, 3);
    EXPECT_EQ(reach[plan.firstPlaced() + 1].counts[0], 2);
    EXPECT_TRUE(render::sampledBy(reach, 3));
    EXPECT_FALSE(render::sampledBy(reach, 4));

    // Black levels: no term samples, every layer leaves its alpha channel's part, one flat quad
    // a placement (the alpha 0.5 layer brings round(128 * 128 / 255) = 64; 0.4, level 102, 41;
    // the corner copies' levels 5 and 6 nothing).
    const TermPlan dark = render::planTerms(layers, 640, 480, peaksOf(0));
    EXPECT_TRUE(dark.exact.empty());
    EXPECT_TRUE(dark.placed.empty());
    ASSERT_EQ(dark.alphaOnly.size(), 2u);
    EXPECT_EQ(dark.alphaOnly[0].alphaTerm, 64);
    EXPECT_EQ(dark.alphaOnly[1].alphaTerm, 41);
}

// The alpha channel's part of every placed term and of the layers that add nothing, one flat
// quad a placement: alpha 0.3 is level 77, whose part is round(77 * 77 / 255) = 23.
TEST(BandTerms, AlphaChannelLayersSumEveryPartOfAPlacement) {
    std::array<int, render::kBandLevelCount> peaks = peaksOf(255);
    peaks[5] = 0;
    const std::vector<BandLayer> layers = {
        {1, 0.3f, 24, -16, 1.25f, 1.25f}, {1, 0.3f, 24, -16, 1.25f, 1.25f},  // one term, counted twice
        {3, 0.3f, 24, -16, 1.25f, 1.25f},                                    // another term
        {5, 0.3f, 24, -16, 1.25f, 1.25f},                                    // a black level: alpha only
        {1, 0.3f, -24, 16, 1.25f, 1.25f},                                    // another placement
    };
    const TermPlan plan = render::planTerms(layers, 640, 480, peaks);
    ASSERT_EQ(plan.placed.size(), 3u);
    ASSERT_EQ(plan.alphaOnly.size(), 1u);
    const std::vector<render::FlatLayer> alpha = render::alphaChannelLayers(plan);
    ASSERT_EQ(alpha.size(), 2u);
    EXPECT_EQ(alpha[0].placement.offsetX, 24.0f);
    EXPECT_EQ(alpha[0].alphaTerm, 4 * 23);
    EXPECT_EQ(alpha[1].placement.offsetX, -24.0f);
    EXPECT_EQ(alpha[1].alphaTerm, 23);
    for (const render::FlatLayer& f : alpha) EXPECT_EQ(f.colour[0] + f.colour[1] + f.colour[2], 0);
}

}  // namespace
