#pragma once
// Extruded outline text in GL 1.1: 96 display lists, one per character 32 (space) to 127, each
// holding the glyph's triangles with their normals (assets/OutlineGlyphs.h: the glyphs, their
// geometry and the face's lookup) and ending with glTranslatef(advance, 0, 0) so that
// consecutive list calls set glyphs side by side. All lengths are in em units.
#include <GL/gl.h>

#include <string>
#include <vector>

#include "assets/OutlineGlyphs.h"

namespace assets {

class OutlineFont {
public:
    static constexpr int kFirstChar = kOutlineFirstChar;
    static constexpr int kCharCount = kOutlineGlyphCount;

    // Builds the lists with the GL context current. faceName: a family name such as "arial";
    // extrusion: the depth of the glyphs in em units.
    OutlineFont(const std::string& faceName, float extrusion);
    // The lists of glyphs already built (glyph k: character 32 + k; missing ones empty).
    explicit OutlineFont(const std::vector<OutlineGlyph>& glyphs);
    OutlineFont(const OutlineFont&) = delete;
    OutlineFont& operator=(const OutlineFont&) = delete;

    // printf-style; nothing for a null format. The text is cut to 255 characters, then drawn as
    // one glCallLists run with the list base at listBase - 32 (GL_LIST_BIT pushed and popped,
    // list base 0 set before the pop). Characters outside 32..127 call names outside the font.
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Draws c scaled by (scaleX, scaleY) and turned by angle degrees about the point half its
    // advance across and half its box height up, then moves the modelview matrix on by
    // (spacing + 1) advances (this translation stays). Returns the advance; for a character
    // outside 32..127 draws nothing, moves nothing and returns 0.
    float drawGlyph(char c, float scaleX, float scaleY, float angle, float spacing);

    // printf-style, cut to 255 characters; nothing for a null format. Within a push/pop of the
    // modelview matrix: translate (x, y), rotate by angle, scale (size, -size) (text mirrored
    // top to bottom), then drawGlyph for each character. The matrix is unchanged afterwards.
    void printTransformed(float x, float y, float size, float angle, float glyphScaleX,
                          float glyphScaleY, float glyphAngle, float spacing, const char* format, ...)
        __attribute__((format(printf, 10, 11)));

    // Deletes the 96 lists.
    void release();

    GlyphMetricsFloat glyphMetrics[kCharCount];  // record k belongs to character 32 + k
    GLint listBase = 0;                          // list listBase + k draws character 32 + k
};

}  // namespace assets
