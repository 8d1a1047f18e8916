/*
 * Checks that render's matrix helpers (translate, rotate, perspective, lookAt) produce exactly the
 * floats the GL leaves on its own matrix stacks in the test GL context. The first test composes a
 * translation and a rotation over many axes and angles. The second test sets the star sphere's
 * projection and the orbit camera through the scene setup calls, using frame plans at several show
 * times and two window sizes. It then rebuilds both matrices by hand from the same plan values.
 */
#include "render/GlMatrix.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <gtest/gtest.h>

#include "content/FramePlan.h"
#include "effects/SceneSetup.h"
#include "support/GlTestContext.h"

namespace {

using namespace render;

class GlMatrixTest : public testsupport::GlTest {};

// glGetFloatv writes the 16 floats of the chosen matrix, column by column, straight into m.
Matrix glMatrix(GLenum which) {
    Matrix m{};
    glGetFloatv(which, m.data());
    return m;
}

// Bit for bit: the renderers give these matrices to the GL in place of its own.
void expectSameBits(const Matrix& ours, const Matrix& gl, const std::string& what) {
    // EXPECT_EQ on floats is exact, so a difference in the last bit of any element fails.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(ours[k], gl[k]) << what << ", element " << k;
}

TEST_F(GlMatrixTest, RotationsAsTheGlComposesThem) {
    // The axes alone (the GL's shortcuts, either sign) and the tilted axes the scenes turn about.
    const float axes[][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0},
                             {1, 0.5f, 0}, {-1, -0.5f, 0}, {0.3f, 0.2f, 0.9f}};
    // The angles include zero, a value just short of a full turn and a tiny negative one, so sign
    // and wrap handling are both exercised.
    const float angles[] = {90.0f, -147.83f, 12.5f, 0.0f, 359.9f, -1e-3f};
    for (const auto& axis : axes) {
        for (float angle : angles) {
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            // The translation comes first, so rotate must multiply onto a matrix that is not the
            // identity, in the same order glRotatef does.
            glTranslatef(1.5f, -2.0f, 7.25f);
            glRotatef(angle, axis[0], axis[1], axis[2]);
            Matrix ours = kIdentity;
            translate(ours, 1.5f, -2.0f, 7.25f);
            rotate(ours, angle, axis[0], axis[1], axis[2]);
            expectSameBits(ours, glMatrix(GL_MODELVIEW_MATRIX),
                           "rotation " + std::to_string(angle) + " about " + std::to_string(axis[0]) + ", " +
                               std::to_string(axis[1]) + ", " + std::to_string(axis[2]));
        }
    }
}

TEST_F(GlMatrixTest, PerspectiveAndOrbitCameraAsTheScenesSetThem) {
    // The star sphere's projection and the orbit camera at times across the show, both window
    // sizes.
    for (int ms : {0, 52000, 107586, 146069, 175034, 228000, 240414}) {
        for (const auto& size : {std::pair<int, int>{640, 480}, {1280, 960}}) {
            const content::FramePlan plan = content::planFrame(ms, size.first, size.second);
            const content::StarSpherePlan& sky = plan.starSphere;
            effects::setLetterboxPerspective(sky.fov, sky.zNear, sky.zFar, size.first, size.second);
            effects::applyOrbitCamera(plan.camera.eye, plan.camera.tilt);

            Matrix projection = kIdentity;
            // The aspect comes from letterboxAspect, not from width / height, to match the
            // letterboxed projection setLetterboxPerspective sets.
            perspective(projection, sky.fov, effects::letterboxAspect(size.first, size.second), sky.zNear,
                              sky.zFar);
            Matrix camera = kIdentity;
            // The eye looks at (0, 0, -150) with y up. The tilt is then applied about the axis (1,
            // 0.5, 0), the sequence the GL's modelview matrix is expected to hold after
            // applyOrbitCamera.
            lookAt(camera, plan.camera.eye.x, plan.camera.eye.y, plan.camera.eye.z, 0.0, 0.0, -150.0, 0.0, 1.0,
                         0.0);
            rotate(camera, plan.camera.tilt, 1.0f, 0.5f, 0.0f);
            const std::string when = "ms " + std::to_string(ms) + " at " + std::to_string(size.first);
            expectSameBits(projection, glMatrix(GL_PROJECTION_MATRIX), "projection, " + when);
            expectSameBits(camera, glMatrix(GL_MODELVIEW_MATRIX), "camera, " + when);
        }
    }
}

}  // namespace
