/*
 * Compiles one display list per character from outline glyph triangles and keeps each glyph's
 * metrics. The glyphs are built from a face name by buildOutlineGlyphs, or passed in directly.
 * print draws formatted text as a single glCallLists run relying on each list's built-in advance.
 * printTransformed instead places each glyph with its own matrix through drawGlyph. release
 * deletes the lists that the constructor generated.
 */
#include "assets/OutlineFont.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace assets {

namespace {

// Formatted text is cut to this many characters.
constexpr std::size_t kTextCapacity = 256;

// The formatted text, cut to 255 characters (the capacity of a 256-character buffer).
std::string formatText(const char* format, std::va_list args) {
    char buffer[kTextCapacity];
    // A 300-character result keeps its first 255 characters. A negative return (formatting error)
    // yields empty text.
    if (std::vsnprintf(buffer, kTextCapacity, format, args) < 0) return {};
    return buffer;
}

}  // namespace

OutlineFont::OutlineFont(const std::string& faceName, float extrusion)
    : OutlineFont(buildOutlineGlyphs(faceName, extrusion)) {}

OutlineFont::OutlineFont(const std::vector<OutlineGlyph>& glyphs) {
    listBase = static_cast<GLint>(glGenLists(kCharCount));
    // All 96 lists are compiled even when glyphs is shorter. Missing glyphs get zero metrics and a
    // list whose advance is 0.
    for (int k = 0; k < kCharCount; ++k) {
        GlyphMetricsFloat& m = glyphMetrics[k];
        m = GlyphMetricsFloat{};
        const std::vector<GlyphVertex>* triangles = nullptr;
        if (static_cast<std::size_t>(k) < glyphs.size()) {
            m = glyphs[k].metrics;
            triangles = &glyphs[k].triangles;
        }
        glNewList(static_cast<GLuint>(listBase + k), GL_COMPILE);
        if (triangles && !triangles->empty()) {
            glBegin(GL_TRIANGLES);
            for (const GlyphVertex& v : *triangles) {
                glNormal3dv(v.normal);
                glVertex3dv(v.position);
            }
            glEnd();
        }
        // The advance inside the list lets consecutive calls in print set glyphs side by side.
        glTranslatef(m.gmfCellIncX, 0.0f, 0.0f);
        glEndList();
    }
}

void OutlineFont::print(const char* format, ...) {
    if (format == nullptr) return;
    std::va_list args;
    va_start(args, format);
    const std::string text = formatText(format, args);
    va_end(args);
    glPushAttrib(GL_LIST_BIT);
    // The offset makes byte c call list listBase + c - 32, so 'A' (65) calls listBase + 33.
    glListBase(static_cast<GLuint>(listBase - kFirstChar));
    glCallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.data());
    glListBase(0);
    glPopAttrib();
}

float OutlineFont::drawGlyph(char c, float scaleX, float scaleY, float angle, float spacing) {
    // A newline (10) gives -22 and is refused. Byte 200 gives 168, which wraps to -88 as a signed
    // char and is refused too.
    const int k = static_cast<signed char>(static_cast<unsigned char>(c) - kFirstChar);
    if (k < 0 || k >= kCharCount) return 0.0f;
    const float w = glyphMetrics[k].gmfCellIncX;
    const float h = glyphMetrics[k].gmfBlackBoxY;
    glPushMatrix();
    glTranslatef(w / 2, h / 2, 0.0f);
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    glScalef(scaleX, scaleY, 1.0f);
    glTranslatef(-w / 2, -h / 2, 0.0f);
    glCallList(static_cast<GLuint>(listBase + k));
    glPopMatrix();
    // A spacing of 0.1 moves on 1.1 advances; this move happens outside the push and pop, so it
    // stays.
    glTranslatef((spacing + 1.0f) * w, 0.0f, 0.0f);
    return w;
}

void OutlineFont::printTransformed(float x, float y, float size, float angle, float glyphScaleX, float glyphScaleY,
                                   float glyphAngle, float spacing, const char* format, ...) {
    if (format == nullptr) return;
    std::va_list args;
    va_start(args, format);
    const std::string text = formatText(format, args);
    va_end(args);
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    // The negative y scale flips the em-unit glyphs top to bottom, as for a y-down screen.
    glScalef(size, -size, 1.0f);
    for (char c : text) drawGlyph(c, glyphScaleX, glyphScaleY, glyphAngle, spacing);
    glPopMatrix();
}

void OutlineFont::release() { glDeleteLists(static_cast<GLuint>(listBase), kCharCount); }

}  // namespace assets
