#include "render/gl11/FastRenderer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>

#include "effects/SceneSetup.h"
#include "effects/ScreenLayers.h"
#include "render/GlCapabilities.h"
#include "render/gl11/LensWarp.h"
#include "render/gl11/ParticleBatch.h"
#include "render/gl11/SpriteQuads.h"

namespace render {

namespace {

// How a family's sprites take the fog and their colour. A sprite whose corners all lie inside the
// range of a foldable fog has the fog folded into its corner colours and is drawn with the GL's
// fog off (SpriteFog.h: the same pixels but for a rare level, fewer operations for each); any
// other sprite is drawn with the GL's fog and the colour set, call for call as the faithful
// renderer draws it (these sprites are most of the swell's fill: docs/perf-notes.md). Ending, it
// turns the GL's fog back on if it turned it off.
class SpriteFogFolding {
public:
    explicit SpriteFogFolding(std::optional<LinearFog> fog) : fog_(fog) {}
    ~SpriteFogFolding() { setGlFog(true); }
    SpriteFogFolding(const SpriteFogFolding&) = delete;
    SpriteFogFolding& operator=(const SpriteFogFolding&) = delete;

    // glColor4f, remembered for the folded corners.
    void setColour(const content::Rgba& c) {
        glColor4f(c.r, c.g, c.b, c.a);
        colour_ = {c.r, c.g, c.b, c.a};
    }

    // The unit quad under the model-view `modelView` (the GL's, current); the colour set stays
    // current.
    void drawQuad(const Matrix& modelView) {
        if (fog_) {
            std::array<float, 4> eyeZ{};
            for (int k = 0; k < 4; ++k) eyeZ[k] = transformedRow(modelView, 2, kQuadCorners[k][0], kQuadCorners[k][1], 0.0f);
            if (const auto colours = foldFog(*fog_, colour_, eyeZ)) {
                setGlFog(false);
                drawUnitQuad(*colours);
                glColor4f(colour_[0], colour_[1], colour_[2], colour_[3]);
                return;
            }
        }
        setGlFog(true);
        drawUnitQuad();
    }

private:
    void setGlFog(bool on) {
        if (on == glFogOn_) return;
        if (on)
            glEnable(GL_FOG);
        else
            glDisable(GL_FOG);
        glFogOn_ = on;
    }

    std::optional<LinearFog> fog_;
    std::array<float, 4> colour_{};
    bool glFogOn_ = true;  // as far as this family's sprites are concerned
};

}  // namespace

FastRenderer::FastRenderer(const content::DemoContent& content, platform::DrawingSurface& window,
                           const GlCapabilities& capabilities, bool bandPrograms)
    : FaithfulRenderer(content, window), bandPrograms_(bandPrograms) {
    if (bandPrograms_) bandPass_ = BandPass::create(capabilities);
    // The swarm batch gives each vertex its fog distance: GL 1.4's fog coordinates.
    if (capabilities.version.atLeast(1, 4))
        fogCoordPointer_ = reinterpret_cast<PFNGLFOGCOORDPOINTERPROC>(capabilities.entryPoint("glFogCoordPointer"));
}

FastRenderer::~FastRenderer() = default;

void FastRenderer::beginFrame(const content::FramePlan& plan) {
    layerFog_ = layerFogOf(plan.starSphere);
    foldableFog_ = foldableFogOf(plan.starSphere);
    projection_ = kIdentity;
    perspective(projection_, plan.starSphere.fov, effects::letterboxAspect(plan.width, plan.height),
                      plan.starSphere.zNear, plan.starSphere.zFar);
    camera_ = kIdentity;
    const effects::Vec3d& eye = plan.camera.eye;
    lookAt(camera_, eye.x, eye.y, eye.z, content::kOrbitTarget.x, content::kOrbitTarget.y,
                 content::kOrbitTarget.z, 0.0, 1.0, 0.0);
    rotate(camera_, plan.camera.tilt, 1.0f, 0.5f, 0.0f);
    overallScale_ = plan.core ? plan.core->overallScale : 1.0f;
}

Matrix FastRenderer::familyModelView(bool scaled) const {
    Matrix m = camera_;
    if (scaled) scale(m, overallScale_, overallScale_, overallScale_);
    return m;
}

// The star sphere clears the whole frame buffer again first thing.
void FastRenderer::clearWorkingArea() {}

// The list compiled at start: the same vertices, without the per-vertex calls of immediate mode.
void FastRenderer::drawStarSphereMesh() { content::invsphereObject.callDisplayList(); }

// A band whose alpha rounds to 0 (the first) adds nothing.
void FastRenderer::drawRingBand(const content::RingBandPlan& band) {
    if (frameBufferLevel(static_cast<float>(band.alpha)) == 0) return;
    FaithfulRenderer::drawRingBand(band);
}

// Sprites whose alpha rounds to 0 are left out; the fog is folded where it can be.
void FastRenderer::drawSpriteFamily(const content::SpriteFamilyPlan& family, assets::Texture& texture,
                                    bool scaled) {
    beginSpriteFamily(texture);
    SpriteFogFolding fog(foldableFog_);
    if (family.oneColour && !family.sprites.empty()) fog.setColour(family.sprites.front().colour);
    glPushMatrix();
    const Matrix base = familyModelView(scaled);
    for (const content::SpritePlan& s : family.sprites) {
        if (!family.oneColour) fog.setColour(s.colour);
        if (frameBufferLevel(s.colour.a) == 0) continue;
        Matrix modelView = base;
        rotate(modelView, s.angle, 0.0f, 0.0f, 1.0f);
        translate(modelView, s.x, s.y, s.z);
        scale(modelView, s.size, s.size, 1.0f);
        if (family.centred) translate(modelView, -0.5f, -0.5f, 0.0f);
        glPushMatrix();
        glRotatef(s.angle, 0.0f, 0.0f, 1.0f);
        glTranslatef(s.x, s.y, s.z);
        glScalef(s.size, s.size, 1.0f);
        if (family.centred) glTranslatef(-0.5f, -0.5f, 0.0f);
        fog.drawQuad(modelView);
        glPopMatrix();
    }
    endSpriteFamily();
}

// As one batch where the GL has fog coordinates (the same pixels, see ParticleBatch), the fog
// folded into the colours of the particles it can be.
void FastRenderer::drawSwarm(const content::SwarmPlan& swarm, assets::Texture& texture) {
    if (!fogCoordPointer_) {
        FaithfulRenderer::drawSwarm(swarm, texture);
        return;
    }
    beginSpriteFamily(texture);
    glPushMatrix();
    ParticleBatch batch(fogCoordPointer_, familyModelView(true), projection_, foldableFog_);
    Matrix turn = kIdentity;
    rotate(turn, swarm.untilt, -1.0f, -0.5f, 0.0f);
    ParticleBatch::Colour colour{};
    for (const content::ParticlePlan& p : swarm.particles) {
        colour = {swarm.brightness, swarm.brightness, 1.0f, p.alpha};
        Matrix modelView = batch.modelView();
        translate(modelView, p.orbitX, p.orbitY, 0.0f);
        translate(modelView, p.spiralX, p.spiralY, 0.0f);
        scale(modelView, p.size, p.size, p.size);
        modelView = multiply(modelView, turn);
        translate(modelView, -0.5f, -0.5f, 0.0f);
        batch.add(modelView, colour);
    }
    batch.draw();
    // What the last particle's calls leave current.
    glColor4f(colour[0], colour[1], colour[2], colour[3]);
    glNormal3f(0.0f, 0.0f, 10.0f);
    glTexCoord2f(kQuadTexCoords[3][0], kQuadTexCoords[3][1]);
    endSpriteFamily();
}

// A layer that adds nothing to any pixel (the swell layer for most of the show: its alpha, a few
// millionths, rounds to 0 in the blend) only sets its state: the glow chain's screen quads draw
// with the colour it leaves.
void FastRenderer::drawSceneLayer(const content::ScreenLayerPlan& l, assets::Texture& texture) {
    if (layerAddsNothing(l.alpha, 255, layerFog_))
        effects::setLetterboxLayerState(l.alpha, l.width, l.height, texture);
    else
        FaithfulRenderer::drawSceneLayer(l, texture);
}

// The six squares of levels 2 to 7 drawn side by side, the square of side s at x = s - 4 (the
// last, 4 x 4, at the corner as before), then copied all together: the rasterizer is flushed once
// instead of six times. Offsets and sides are powers of two or sums of them, so every texel is
// interpolated as at the corner. The clear before level 1 is left out: every pixel a level is
// copied from is first overwritten by an opaque quad, and the band clears again before it reads
// anything.
void FastRenderer::buildGlowChain(const content::FramePlan&) {
    glowLevels[0]->copyFromFrameBuffer();

    glViewport(0, 0, content::glowLevelWidth(1), content::glowLevelHeight(1));
    effects::drawScreenQuad(content::glowLevelWidth(1), content::glowLevelHeight(1), *glowLevels[0]);
    glowLevels[1]->copyFromFrameBuffer();

    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    for (int level = 2; level < content::kFilledGlowLevels; ++level) {
        const int side = content::glowLevelWidth(level);
        effects::drawScreenQuadAt(side - 4, 0, side, side, *glowLevels[1]);
    }
    for (int level = 2; level < content::kFilledGlowLevels; ++level) {
        const int side = content::glowLevelWidth(level);
        glowLevels[level]->copyFromFrameBufferCentred(side - 4 + side / 2, side / 2);
    }
}

void FastRenderer::composeBand(const content::FramePlan& plan) {
    // The largest component any texel of a level can hold: the last level is never filled.
    std::array<int, content::kGlowLevelCount> peaks;
    peaks.fill(255);
    peaks[content::kGlowLevelCount - 1] = 0;
    std::array<assets::Texture*, content::kGlowLevelCount> levels{};
    for (int i = 0; i < content::kGlowLevelCount; ++i) levels[i] = glowLevels[i].get();
    // The band pass reads the levels back before the clear is queued, so that the read-back does
    // not wait for the rasterizers to clear the frame buffer.
    if (bandPass_) bandPass_->readAhead(plan.bandLayers, levels, plan.width, plan.height, peaks, layerFog_);

    clearBand(plan);

    // With GLSL: the same layers summed in a few draws, each term rounded as the 8-bit blend
    // rounds it.
    if (bandPass_) {
        glPushMatrix();
        const bool drawn = bandPass_->compose(plan.bandLayers, levels, plan.width, plan.height, peaks, layerFog_);
        glPopMatrix();
        if (drawn) return;
    }

    // The layers that add nothing (alpha <= 0, about a third of them, and the black last level's)
    // are skipped, keeping their state.
    glPushMatrix();
    for (const content::BandLayer& l : plan.bandLayers) {
        assets::Texture& level = *glowLevels[l.level];
        if (layerAddsNothing(l.alpha, peaks[l.level], layerFog_))
            effects::setLetterboxLayerState(l.alpha, plan.width, plan.height, level);
        else
            effects::addLetterboxLayer(l.alpha, 0, l.offsetX, l.offsetY, l.scaleX, l.scaleY, plan.width, plan.height,
                                       level);
    }
    glPopMatrix();
}

// The cells the lens leaves alone (all of them outside the swell) as a few large quads.
void FastRenderer::drawLens(const content::LensWarpPlan& warp) {
    drawLensWarpMerged(warp.grid, warp.width, warp.height, *screenTarget);
}

void FastRenderer::drawTitle(const content::ScreenLayerPlan& l, assets::Texture& texture) {
    effects::addLetterboxLayer(l.alpha, l.angle, l.offsetX, l.offsetY, l.scaleX, l.scaleY, l.width, l.height,
                               texture);
}

}  // namespace render
