// The faithful renderer's two 3D scenes: the star sphere (backdrop, clear colour and the frame's
// fog) and the core scene (the ball, twenty ring bands, six families of large turning sprites and
// the 5,519-particle swarm, all additive except the ball, all through the orbiting camera).
// Everything is sent in immediate mode (5,566 sprite quads, 100 band quads and the ball's
// triangles per frame); the translucent geometry is not sorted.
#include <GL/gl.h>
#include <GL/glext.h>

#include "effects/SceneSetup.h"
#include "effects/ScreenLayers.h"
#include "render/gl11/FaithfulRenderer.h"
#include "render/gl11/SpriteQuads.h"

namespace render {

void FaithfulRenderer::drawStarSphere(const content::FramePlan& plan) {
    const content::StarSpherePlan& sky = plan.starSphere;

    // Grey 16 (the white section) is clamped to white by GL.
    glClearColor(sky.clearGrey, sky.clearGrey, sky.clearGrey, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    setFog(sky.fogColour.data(), sky.fogEnd);

    setStarSphereView(plan);

    glPushMatrix();
    orbitCamera(plan.camera);
    if (sky.sphereDrawn && starsTexture) {
        glPushMatrix();
        glScalef(50.0f, 50.0f, 50.0f);
        glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
        drawStarSphereMesh();
        glPopMatrix();
    }
    glPopMatrix();

    resetTextureState();
}

void FaithfulRenderer::drawStarSphereMesh() { content::invsphereObject.draw(); }

void FaithfulRenderer::setStarSphereView(const content::FramePlan& plan) {
    setPerspective(plan.starSphere.fov, plan.starSphere.zNear, plan.starSphere.zFar);

    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_LIGHTING);

    if (window->glActiveTextureARB) window->glActiveTextureARB(GL_TEXTURE0_ARB);
    if (starsTexture) starsTexture->bind();
}

void FaithfulRenderer::drawCoreScene(const content::CoreScenePlan& core, const content::OrbitCameraPlan& camera) {
    orbitCamera(camera);

    glPushMatrix();  // the overall scale: the ball, the bands, families 1 to 4
    glScalef(core.overallScale, core.overallScale, core.overallScale);

    // The ball, drawn with the star sphere's state: depth test and writes on, culling on,
    // blending and lighting off, the texture modulated by white.
    if (valo4Texture) {
        glPushMatrix();
        glScalef(core.ballScale, core.ballScale, core.ballScale);
        glPushMatrix();
        glScalef(content::kBallObjectScale, content::kBallObjectScale, content::kBallObjectScale);
        glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
        valo4Texture->bind();
        content::ballObject.draw();
        glPopMatrix();
        glPopMatrix();
    }

    glPushMatrix();
    for (const content::RingBandPlan& band : core.ringBands) drawRingBand(band);
    glPopMatrix();

    for (const content::SpriteFamilyPlan& family : core.scaledFamilies) {
        if (assets::Texture* t = texture(family.image)) drawSpriteFamily(family, *t, true);
    }
    if (assets::Texture* t = texture(core.swarm.image)) drawSwarm(core.swarm, *t);
    glPopMatrix();

    for (const content::SpriteFamilyPlan& family : core.unscaledFamilies) {
        if (assets::Texture* t = texture(family.image)) drawSpriteFamily(family, *t, false);
    }
}

void FaithfulRenderer::drawRingBand(const content::RingBandPlan& b) {
    if (assets::Texture* t = texture(b.image))
        effects::drawRingBand(b.segments, b.phase, b.alpha, b.radius, b.zFrom, b.zTo, b.uFrom, b.uTo, b.vFrom, b.vTo,
                              *t);
}

// Each sprite: turned about z, moved, scaled, optionally centred, inside a push of its own.
void FaithfulRenderer::drawSpriteFamily(const content::SpriteFamilyPlan& family, assets::Texture& texture, bool) {
    beginSpriteFamily(texture);
    if (family.oneColour && !family.sprites.empty()) {
        const content::Rgba& c = family.sprites.front().colour;
        glColor4f(c.r, c.g, c.b, c.a);
    }
    glPushMatrix();
    for (const content::SpritePlan& s : family.sprites) {
        if (!family.oneColour) glColor4f(s.colour.r, s.colour.g, s.colour.b, s.colour.a);
        glPushMatrix();
        glRotatef(s.angle, 0.0f, 0.0f, 1.0f);
        glTranslatef(s.x, s.y, s.z);
        glScalef(s.size, s.size, 1.0f);
        if (family.centred) glTranslatef(-0.5f, -0.5f, 0.0f);
        drawUnitQuad();
        glPopMatrix();
    }
    endSpriteFamily();
}

// Every particle turned back to face the view (the camera's tilt undone about the negated axis).
void FaithfulRenderer::drawSwarm(const content::SwarmPlan& swarm, assets::Texture& texture) {
    beginSpriteFamily(texture);
    glPushMatrix();
    for (const content::ParticlePlan& p : swarm.particles) {
        glColor4f(swarm.brightness, swarm.brightness, 1.0f, p.alpha);
        glPushMatrix();
        glTranslatef(p.orbitX, p.orbitY, 0.0f);
        glTranslatef(p.spiralX, p.spiralY, 0.0f);
        glPushMatrix();
        glScalef(p.size, p.size, p.size);
        glPushMatrix();
        glRotatef(swarm.untilt, -1.0f, -0.5f, 0.0f);
        glTranslatef(-0.5f, -0.5f, 0.0f);
        drawUnitQuad();
        glPopMatrix();
        glPopMatrix();
        glPopMatrix();
    }
    endSpriteFamily();
}

void FaithfulRenderer::setPerspective(float fov, float zNear, float zFar) {
    effects::setLetterboxPerspective(fov, zNear, zFar, window->width, window->height);
}

void FaithfulRenderer::setFog(const float* colour, float end) { effects::setLinearFog(colour, end); }

void FaithfulRenderer::resetTextureState() { effects::resetTextureUnits(window->glActiveTextureARB); }

void FaithfulRenderer::orbitCamera(const content::OrbitCameraPlan& camera) {
    effects::applyOrbitCamera(camera.eye, camera.tilt);
}

}  // namespace render
