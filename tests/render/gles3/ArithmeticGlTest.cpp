// The shader renderer's CPU arithmetic against the GL's own, in the test's compatibility context:
// its matrices against the ones the GL and GLU build, its mipmaps against GLU's.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdint>
#include <random>
#include <vector>

#include "render/GlMatrix.h"
#include "render/gles3/Mipmaps.h"
#include "support/GlTestContext.h"

namespace {

using render::Matrix;

// Adds nothing to testsupport::GlTest; running the tests through it with TEST_F gives them the GL
// context the base sets up, which every gl and glu call here needs.
class Gles3Arithmetic : public testsupport::GlTest {};

// Reads the current modelview matrix: glGetFloatv writes all 16 floats into m in the GL's
// column-major order, so it compares element for element with the CPU one.
Matrix glModelView() {
    Matrix m{};
    glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
    return m;
}

// Bit for bit: the renderer's vertices land where the faithful renderer's do.
TEST_F(Gles3Arithmetic, MatricesAreTheGlsToTheBit) {
    // glLoadIdentity, glRotatef and the GLU calls act on the current matrix mode, and glModelView
    // reads the modelview one, so the two must agree.
    glMatrixMode(GL_MODELVIEW);
    struct Case {
        const char* name;
        // Applies the case to the current GL matrix; the lambdas capture nothing, so they convert
        // to these plain function pointers.
        void (*gl)();
        void (*cpu)(Matrix&);
    };
    const Case cases[] = {
        {"perspective", [] { gluPerspective(175.2, 640.0 / 272.0, 0.1, 30000.0); },
         [](Matrix& m) { render::perspective(m, 175.2, 640.0 / 272.0, 0.1, 30000.0); }},
        {"look-at", [] { gluLookAt(-123.25, -456.5, 1000.125, 0, 0, -150, 0, 1, 0); },
         [](Matrix& m) { render::lookAt(m, -123.25, -456.5, 1000.125, 0, 0, -150, 0, 1, 0); }},
        {"rotate about a skew axis", [] { glRotatef(-137.3f, 1.0f, 0.5f, 0.0f); },
         [](Matrix& m) { render::rotate(m, -137.3f, 1.0f, 0.5f, 0.0f); }},
        {"rotate about -z", [] { glRotatef(33.3f, 0.0f, 0.0f, -1.0f); },
         [](Matrix& m) { render::rotate(m, 33.3f, 0.0f, 0.0f, -1.0f); }},
        {"rotate about x", [] { glRotatef(90.0f, 1.0f, 0.0f, 0.0f); },
         [](Matrix& m) { render::rotate(m, 90.0f, 1.0f, 0.0f, 0.0f); }},
        {"ortho", [] { glOrtho(0.0, 640.0, 480.0, 0.0, -1.0, 1.0); },
         [](Matrix& m) { render::ortho(m, 0.0f, 640.0f, 480.0f, 0.0f, -1.0f, 1.0f); }},
        {"translate and scale", [] {
             // Each call multiplies on the right, so the CPU side below must translate and then
             // scale in the same order for the bits to match.
             glTranslatef(0.1f, -3.7f, 2.5f);
             glScalef(1.7f, -0.3f, 11.0f);
         },
         [](Matrix& m) {
             render::translate(m, 0.1f, -3.7f, 2.5f);
             render::scale(m, 1.7f, -0.3f, 11.0f);
         }},
    };
    for (const Case& c : cases) {
        // Each onto a matrix that is not the identity, as the scenes compose them.
        glLoadIdentity();
        glRotatef(21.0f, 0.3f, -0.8f, 0.2f);
        glTranslatef(1.25f, -7.5f, 3.0f);
        // Copying the GL's own start matrix means any difference after the case comes from the
        // case alone.
        Matrix cpu = glModelView();
        c.gl();
        c.cpu(cpu);
        // Exact equality: a difference in the last bit of any element fails the case.
        EXPECT_EQ(glModelView(), cpu) << c.name;
    }
    expectNoGlError("matrices");
}

// Sides down to a single row and column, in RGB (the pictures) and RGBA.
TEST_F(Gles3Arithmetic, MipmapsAreGlusToTheByte) {
    std::mt19937 random(7);
    for (const auto& [width, height, channels] : {std::tuple{16, 4, 3}, std::tuple{8, 32, 3}, std::tuple{32, 32, 4}}) {
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * channels);
        for (unsigned char& p : pixels) p = static_cast<unsigned char>(random());
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Byte alignment, because RGB levels such as 2x1 have rows of 6 bytes; with the default of
        // 4 the GL would pad rows on upload and read-back, and the tightly packed CPU buffers
        // would not line up.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        const GLenum format = channels == 4 ? GL_RGBA : GL_RGB;
        gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(format), width, height, format, GL_UNSIGNED_BYTE,
                          pixels.data());
        // The CPU levels start below the base, so levels[k] is GL level k + 1; for GLU's to match,
        // a 16x4 picture must give 8x2, 4x1, 2x1 and 1x1, each side halving until it stops at 1.
        const std::vector<render::gles3::MipLevel> levels =
            render::gles3::boxFilterMipmaps(pixels.data(), width, height, channels);
        ASSERT_FALSE(levels.empty());
        EXPECT_EQ(levels.back().width, 1);
        EXPECT_EQ(levels.back().height, 1);
        for (size_t k = 0; k < levels.size(); ++k) {
            std::vector<unsigned char> gl(levels[k].pixels.size());
            glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(k + 1), format, GL_UNSIGNED_BYTE, gl.data());
            EXPECT_EQ(gl, levels[k].pixels) << width << "x" << height << " level " << k + 1;
        }
        // Back to the GL's default alignment of 4, so later uploads in the context see the usual
        // state.
        glDeleteTextures(1, &texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
    }
    expectNoGlError("mipmaps");
}

}  // namespace
