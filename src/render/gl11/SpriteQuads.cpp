/*
 * Issues the sprite quad in immediate mode, plain or with a colour per corner, and sets and clears
 * the blend state around a sprite family.
 */
#include "render/gl11/SpriteQuads.h"

#include <GL/gl.h>

#include "effects/ScreenLayers.h"

namespace render {

void drawUnitQuad() {
    glBegin(GL_QUADS);
    glNormal3f(0.0f, 0.0f, 10.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(1.0f, 0.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(1.0f, 1.0f, 0.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(0.0f, 1.0f, 0.0f);
    glEnd();
}

void drawUnitQuad(const CornerColours& colours) {
    glBegin(GL_QUADS);
    glNormal3f(0.0f, 0.0f, 10.0f);
    for (int k = 0; k < 4; ++k) {
        // Each corner's colour must come before its vertex, since glVertex takes the current
        // colour.
        glColor4fv(colours[k].data());
        glTexCoord2f(kQuadTexCoords[k][0], kQuadTexCoords[k][1]);
        glVertex3f(kQuadCorners[k][0], kQuadCorners[k][1], 0.0f);
    }
    glEnd();
}

void beginSpriteFamily(assets::Texture& texture) {
    effects::beginTranslucentGeometry(texture);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
}

void endSpriteFamily() {
    // Pops the matrix push the family's sprites were drawn inside.
    glPopMatrix();
    glDisable(GL_BLEND);
}

}  // namespace render
