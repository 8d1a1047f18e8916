// The outline font's glyphs as triangles in memory, built with no GL context (as the browser's
// build makes them): faces, holes, walls and normals of plain and holed glyphs, per extrusion.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "assets/OutlineGlyphs.h"

namespace {

using assets::GlyphVertex;
using assets::OutlineGlyph;

struct Areas {
    double front = 0.0;  // signed xy area of the triangles at z = 0 (counter-clockwise positive)
    double back = 0.0;   // the same at z = -depth
    int walls = 0;       // triangles not parallel to the xy plane
};

Areas areasOf(const OutlineGlyph& glyph, double depth) {
    Areas a;
    const std::vector<GlyphVertex>& t = glyph.triangles;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        const double* p = t[i].position;
        const double* q = t[i + 1].position;
        const double* r = t[i + 2].position;
        const double area = 0.5 * ((q[0] - p[0]) * (r[1] - p[1]) - (r[0] - p[0]) * (q[1] - p[1]));
        if (p[2] != q[2] || p[2] != r[2]) {
            ++a.walls;
            for (int k = 0; k < 3; ++k) {
                const double* n = t[i + k].normal;
                EXPECT_EQ(n[2], 0.0);
                EXPECT_NEAR(n[0] * n[0] + n[1] * n[1], 1.0, 1e-12);
            }
        } else if (p[2] == 0.0) {
            a.front += area;
            for (int k = 0; k < 3; ++k) EXPECT_EQ(t[i + k].normal[2], 1.0);
        } else {
            EXPECT_EQ(p[2], -depth);
            a.back += area;
            for (int k = 0; k < 3; ++k) EXPECT_EQ(t[i + k].normal[2], -1.0);
        }
    }
    return a;
}

TEST(OutlineGlyphsTest, FacesHolesAndWallsWithoutAContext) {
    struct Case {
        float depth;
        char c;
        double minFill;  // front area over ink box area, bounds
        double maxFill;
    };
    const Case cases[] = {
        {0.25f, 'l', 0.999, 1.001},  // one plain bar: covers its ink box exactly once
        {0.25f, 'o', 0.1, 0.6},      // a ring: the hole stays open
        {0.0f, 'l', 0.999, 1.001},   // no extrusion: front faces only
    };
    for (const Case& c : cases) {
        const std::vector<OutlineGlyph> glyphs = assets::buildOutlineGlyphs("arial", c.depth);
        ASSERT_EQ(glyphs.size(), 96u);
        const OutlineGlyph& g = glyphs[c.c - 32];
        const double box = static_cast<double>(g.metrics.gmfBlackBoxX) * g.metrics.gmfBlackBoxY;
        ASSERT_GT(box, 0.0) << c.c;
        ASSERT_EQ(g.triangles.size() % 3, 0u);
        const Areas a = areasOf(g, c.depth);
        EXPECT_GE(a.front, c.minFill * box) << c.c << " depth " << c.depth;
        EXPECT_LE(a.front, c.maxFill * box) << c.c << " depth " << c.depth;
        if (c.depth == 0.0f) {
            EXPECT_EQ(a.back, 0.0) << c.c;
            EXPECT_EQ(a.walls, 0) << c.c;
        } else {
            EXPECT_NEAR(a.back, -a.front, 1e-9) << c.c << ": the back face turned the other way";
            EXPECT_GT(a.walls, 0) << c.c;
        }
        EXPECT_GT(g.metrics.gmfCellIncX, g.metrics.gmfBlackBoxX) << c.c;
        EXPECT_TRUE(glyphs[0].triangles.empty()) << "the space has no ink";
        EXPECT_GT(glyphs[0].metrics.gmfCellIncX, 0.0f) << "but an advance";
    }
}

}  // namespace
