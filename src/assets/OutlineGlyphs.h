#pragma once
// Extruded outline text as triangles in memory, no GL: for each character 32 (space) to 127 the
// glyph's filled outline extruded along -z (front face at z = 0 facing +z, back face at
// z = -extrusion, side walls), each corner with its normal, and the glyph's metrics. All lengths
// are in em units (the em square is 1.0 high; the baseline is y = 0). The GL 1.1 outline font
// (assets/OutlineFont.h) compiles these into display lists.
//
// The face is found by name among the system's fonts at heavy weight (platform::systemFont: the
// closest match installed, e.g. Liberation Sans Bold for "arial" under fontconfig, the font file
// the web content carries in the browser) and read with FreeType; curves are flattened to a
// deviation of 0.015 em and the faces tessellated with GLU's tessellator (which needs no GL
// context). Nothing is reported: a face that cannot be read gives empty glyphs with zero metrics.
#include <string>
#include <vector>

namespace assets {

constexpr int kOutlineFirstChar = 32;
constexpr int kOutlineGlyphCount = 96;

// One glyph's metrics, laid out and named like the platform's GLYPHMETRICSFLOAT (em units).
struct GlyphMetricsFloat {
    float gmfBlackBoxX = 0.0f;   // width of the glyph's ink box
    float gmfBlackBoxY = 0.0f;   // height of the glyph's ink box
    struct {
        float x = 0.0f;          // upper-left corner of the ink box relative to the origin
        float y = 0.0f;
    } gmfptGlyphOrigin;
    float gmfCellIncX = 0.0f;    // the advance
    float gmfCellIncY = 0.0f;
};

struct GlyphVertex {
    double position[3];
    double normal[3];  // unit length; +z on the front face, -z on the back, in the xy plane on walls
};

struct OutlineGlyph {
    GlyphMetricsFloat metrics;
    std::vector<GlyphVertex> triangles;  // three corners a triangle, counter-clockwise seen from outside
};

// The 96 glyphs of the face faceName (e.g. "arial"), glyph k being character 32 + k; extrusion:
// the depth of the glyphs in em units (0: front faces only).
std::vector<OutlineGlyph> buildOutlineGlyphs(const std::string& faceName, float extrusion);

}  // namespace assets
