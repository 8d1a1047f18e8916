#pragma once
// The particle swarm of the fast GL 1.1 renderer as one batch of triangles.
#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "render/GlMatrix.h"
#include "render/gl11/SpriteFog.h"
#include "render/gl11/SpriteQuads.h"

namespace render {

// Unit quads already carried through the model-view and projection matrices the GL would have
// used for each (composed with the GL's own arithmetic, above), drawn with both matrices the
// identity and each vertex's eye depth given as its fog coordinate: the GL then takes the same
// clip coordinates and fog distances to the bit and, with the triangles it makes of an
// immediate-mode quad (corners 0 1 2 and 0 2 3), draws the same pixels. A quad the GL has to clip
// is split into other triangles (corners 0 1 3 and 1 2 3) before it is clipped: quads that cross
// the view volume's border go in as those, and the clipper, fed the same triangles with the same
// corners first, cuts them to the same pixels. Quads wholly outside are left out. Needs GL 1.4's
// fog coordinates.
// Folding, a quad whose corners all lie inside the range of a foldable fog (SpriteFog.h) takes
// its colour times each corner's fog factor as its corner colours instead and is drawn with the
// GL's fog off: the GL's fragment code then neither interpolates a fog coordinate nor fogs each
// pixel (docs/perf-notes.md), and the pixels stay within a level of the GL's fog (on llvmpipe
// the same). Without a foldable fog every quad is drawn as
// above.
class ParticleBatch {
public:
    using Colour = std::array<float, 4>;

    // A batch drawn through the GL's model-view `modelView` and projection `projection` (as the
    // GL holds them when the batch is drawn), folding `fog` where it can (none: every quad is
    // fogged by the GL). fogCoordPointer is GL 1.4's glFogCoordPointer.
    ParticleBatch(PFNGLFOGCOORDPOINTERPROC fogCoordPointer, const Matrix& modelView, const Matrix& projection,
                  std::optional<LinearFog> fog)
        : fogCoordPointer_(fogCoordPointer), modelView_(modelView), projection_(projection), fog_(fog) {}

    // The unit quad under the model-view `modelView`, left out when it lies wholly outside one of
    // the view volume's planes (the GL draws nothing of it).
    void add(const Matrix& modelView, const Colour& colour) {
        const Matrix clip = multiply(projection_, modelView);
        Vertex quad[4];
        unsigned outsideAll = ~0u, outsideAny = 0;
        for (int k = 0; k < 4; ++k) {
            const float x = kQuadCorners[k][0], y = kQuadCorners[k][1];
            Vertex& v = quad[k];
            v = {kQuadTexCoords[k][0], kQuadTexCoords[k][1], colour[0], colour[1], colour[2], colour[3],
                 std::fabs(transformedRow(modelView, 2, x, y, 0.0f)), transformedRow(clip, 0, x, y, 0.0f),
                 transformedRow(clip, 1, x, y, 0.0f), transformedRow(clip, 2, x, y, 0.0f), transformedRow(clip, 3, x, y, 0.0f)};
            // The planes the corner lies beyond, -w <= x, y, z <= w.
            const unsigned outside = (v.x < -v.w) | (v.x > v.w) << 1 | (v.y < -v.w) << 2 | (v.y > v.w) << 3 |
                                     (v.z < -v.w) << 4 | (v.z > v.w) << 5;
            outsideAll &= outside;
            outsideAny |= outside;
        }
        if (outsideAll != 0) return;
        Pass* pass = &fogged_;
        if (fog_) {
            if (const auto colours = foldFog(*fog_, colour, {quad[0].fog, quad[1].fog, quad[2].fog, quad[3].fog})) {
                for (int k = 0; k < 4; ++k) {
                    quad[k].r = (*colours)[k][0];
                    quad[k].g = (*colours)[k][1];
                    quad[k].b = (*colours)[k][2];
                    quad[k].a = (*colours)[k][3];
                }
                pass = &folded_;
            }
        }
        if (outsideAny != 0)
            pass->crossing.add(quad, kClippedTriangles);
        else
            pass->inside.add(quad, kTriangles);
    }

    const Matrix& modelView() const { return modelView_; }

    // Draws the quads added, in order, those fogged by the GL first and of each pass those inside
    // the view volume first, and puts back the matrices, the fog source (the fragment depth, the
    // only one the show uses), the fog (on, as folding found it) and the client arrays (all off).
    void draw() {
        if (fogged_.empty() && folded_.empty()) return;
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glFogi(GL_FOG_COORDINATE_SOURCE, GL_FOG_COORDINATE);
        for (GLenum array : kArrays) glEnableClientState(array);
        fogged_.draw(fogCoordPointer_);
        if (!folded_.empty()) {
            glDisable(GL_FOG);
            folded_.draw(fogCoordPointer_);
            glEnable(GL_FOG);
        }
        for (GLenum array : kArrays) glDisableClientState(array);
        glFogi(GL_FOG_COORDINATE_SOURCE, GL_FRAGMENT_DEPTH);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }

private:
    struct Vertex {
        float s, t, r, g, b, a, fog, x, y, z, w;
    };
    static constexpr GLenum kArrays[] = {GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY, GL_FOG_COORDINATE_ARRAY,
                                         GL_VERTEX_ARRAY};
    // The triangles of a quad's corners: as the GL draws a quad it need not clip, and as it
    // splits one it clips.
    static constexpr GLuint kTriangles[] = {0, 1, 2, 0, 2, 3};
    static constexpr GLuint kClippedTriangles[] = {0, 1, 3, 1, 2, 3};

    // Quads and the triangles drawn of them. The GL sends a draw with any triangle to clip down
    // a slower path, so the quads that cross the view volume's border are drawn apart from the
    // rest (the blend adds, the depth is not written: the order of the quads changes no pixel).
    struct Quads {
        std::vector<Vertex> vertices;
        std::vector<GLuint> indices;

        void add(const Vertex (&quad)[4], const GLuint (&triangles)[6]) {
            const auto first = static_cast<GLuint>(vertices.size());
            for (GLuint corner : triangles) indices.push_back(first + corner);
            vertices.insert(vertices.end(), quad, quad + 4);
        }

        // Draws the triangles, the client arrays on, and empties the lists.
        void draw(PFNGLFOGCOORDPOINTERPROC fogCoordPointer) {
            if (vertices.empty()) return;
            constexpr GLsizei stride = sizeof(Vertex);
            glTexCoordPointer(2, GL_FLOAT, stride, &vertices[0].s);
            glColorPointer(4, GL_FLOAT, stride, &vertices[0].r);
            fogCoordPointer(GL_FLOAT, stride, &vertices[0].fog);
            glVertexPointer(4, GL_FLOAT, stride, &vertices[0].x);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
            vertices.clear();
            indices.clear();
        }
    };

    // The quads drawn under one fog state: inside the view volume, then those crossing its border.
    struct Pass {
        Quads inside, crossing;

        bool empty() const { return inside.vertices.empty() && crossing.vertices.empty(); }

        void draw(PFNGLFOGCOORDPOINTERPROC fogCoordPointer) {
            for (Quads* quads : {&inside, &crossing}) quads->draw(fogCoordPointer);
        }
    };

    PFNGLFOGCOORDPOINTERPROC fogCoordPointer_;
    Matrix modelView_, projection_;
    std::optional<LinearFog> fog_;  // the fog folded into colours; none: every quad fogged by the GL
    Pass fogged_, folded_;
};

}  // namespace render
