// The faithful renderer's resources and its five passes over a frame:
//   1. the scenes into the 512 x 256 working area, plus the flash and swell layers;
//   2. the working area copied into the glow chain (512 x 256, 256 x 256, 128 .. 4 squares);
//   3. the chain added back, level by level, into the letterbox band as a glow;
//   4. the band copied and redrawn through the lens warp;
//   5. the logo and the credits added on top.
// Nothing is kept between frames except render-target pixels, each overwritten before it is read.
#include "render/gl11/FaithfulRenderer.h"

#include <GL/gl.h>

#include <cmath>

#include "effects/ScreenLayers.h"
#include "render/gl11/LensWarp.h"

namespace render {

namespace {

// Every picture of the show is loaded linear and mipmapped.
constexpr int kImageFilterQuality = 3;

FaithfulRenderer::TexturePtr makeTexture(const content::DemoContent::ImagePtr& image) {
    if (!image) return nullptr;
    return std::make_unique<assets::Texture>(*image, kImageFilterQuality);
}

FaithfulRenderer::TexturePtr makeTarget(int width, int height) {
    return std::make_unique<assets::Texture>(width, height);
}

}  // namespace

FaithfulRenderer::FaithfulRenderer(const content::DemoContent& content, platform::DrawingSurface& window)
    : window(&window) {
    using content::ballObject;
    using content::invsphereObject;
    if (ballObject.loaded) ballObject.buildDisplayList();
    if (invsphereObject.loaded) invsphereObject.buildDisplayList();
    content::outlineFont = std::make_unique<assets::OutlineFont>(content.outlineGlyphs);

    valo2cTexture = makeTexture(content.valo2cImage);
    darkpartTexture = makeTexture(content.darkpartImage);
    valo2cTexture2 = makeTexture(content.valo2cImage2);
    fireTexture = makeTexture(content.fireImage);
    fire2d2bTexture = makeTexture(content.fire2d2bImage);
    firetwirlTexture = makeTexture(content.firetwirlImage);
    darkpartTexture2 = makeTexture(content.darkpartImage2);
    logoTexture = makeTexture(content.logoImage);
    partiTexture = makeTexture(content.partiImage);
    starsTexture = makeTexture(content.starsImage);
    valo4Texture = makeTexture(content.valo4Image);
    blueshiftTexture = makeTexture(content.blueshiftImage);
    rotiTexture = makeTexture(content.rotiImage);
    creditsTexture = makeTexture(content.creditsImage);

    for (int level = 0; level < content::kGlowLevelCount; ++level)
        glowLevels[level] = makeTarget(content::glowLevelWidth(level), content::glowLevelHeight(level));
    auxTargetA = makeTarget(content::kWorkWidth, content::kWorkHeight);
    auxTargetA->setRepeat(false);
    screenTarget = makeTarget(content::kBandCopyTextureWidth, content::kBandCopyTextureHeight);  // keeps repeat
    auxTargetB = makeTarget(content::kWorkWidth, content::kWorkHeight);
    auxTargetB->setRepeat(false);
    for (TexturePtr& level : glowLevels) level->setRepeat(false);
}

// The textures go with the renderer; the meshes and the font are program-wide and stay.
FaithfulRenderer::~FaithfulRenderer() = default;

assets::Texture* FaithfulRenderer::texture(content::ImageId id) const {
    using content::ImageId;
    switch (id) {
    case ImageId::Fire2d2b: return fire2d2bTexture.get();
    case ImageId::Firetwirl: return firetwirlTexture.get();
    case ImageId::Darkpart2: return darkpartTexture2.get();
    case ImageId::Logo: return logoTexture.get();
    case ImageId::Parti: return partiTexture.get();
    case ImageId::Stars: return starsTexture.get();
    case ImageId::Valo4: return valo4Texture.get();
    case ImageId::Blueshift: return blueshiftTexture.get();
    case ImageId::Roti: return rotiTexture.get();
    case ImageId::Credits: return creditsTexture.get();
    }
    return nullptr;
}

void FaithfulRenderer::beginFrame(const content::FramePlan&) {}

void FaithfulRenderer::endFrame(const content::FramePlan&) {}

void FaithfulRenderer::drawScenes(const content::FramePlan& plan) {
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glViewport(0, 0, content::kWorkWidth, content::kWorkHeight);
    clearWorkingArea();

    glPushMatrix();
    drawStarSphere(plan);
    glPopMatrix();

    if (plan.core) {
        glPushMatrix();
        drawCoreScene(*plan.core, plan.camera);
        glPopMatrix();
    }

    // Flash and swell glow: with a 128-high layer the band would be negative, so the working
    // area's viewport stays and each layer covers it, flipped and stretched to twice the height.
    glPushMatrix();
    if (blueshiftTexture) {
        for (const content::ScreenLayerPlan& layer : plan.sceneLayers) drawSceneLayer(layer, *blueshiftTexture);
    }
    glPopMatrix();

    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
}

void FaithfulRenderer::clearWorkingArea() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

void FaithfulRenderer::drawSceneLayer(const content::ScreenLayerPlan& l, assets::Texture& texture) {
    effects::drawLetterboxLayer(l.alpha, l.angle, l.offsetX, l.offsetY, l.scaleX, l.scaleY, l.width, l.height,
                                texture);
}

void FaithfulRenderer::buildGlowChain(const content::FramePlan&) {
    glowLevels[0]->copyFromFrameBuffer();

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, 256, 256);
    effects::drawScreenQuad(256, 256, *glowLevels[0]);
    glowLevels[1]->copyFromFrameBuffer();

    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    // Levels 2 to 7 all come from level 1; level 8 (2 x 2) is never filled and stays black.
    for (int i = 4; i <= 9; ++i) {
        const int side = static_cast<int>(std::pow(2.0, 11 - i));
        effects::drawScreenQuad(side, side, *glowLevels[1]);
        glowLevels[i - 2]->copyFromFrameBuffer();
    }
}

void FaithfulRenderer::clearBand(const content::FramePlan& plan) {
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    effects::setBandViewport(plan.width, plan.height);
}

void FaithfulRenderer::composeBand(const content::FramePlan& plan) {
    clearBand(plan);
    glPushMatrix();
    drawBandLayers(plan);
    glPopMatrix();
}

void FaithfulRenderer::drawBandLayers(const content::FramePlan& plan) {
    for (const content::BandLayer& l : plan.bandLayers) {
        effects::drawLetterboxLayer(l.alpha, 0, l.offsetX, l.offsetY, l.scaleX, l.scaleY, plan.width, plan.height,
                                    *glowLevels[l.level]);
    }
}

void FaithfulRenderer::warpBand(const content::FramePlan& plan) {
    glPushMatrix();
    screenTarget->bind();
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, content::kBandCopyBottom, content::kBandCopyWidth,
                        content::kBandCopyHeight);
    effects::setBandViewport(plan.width, plan.height);
    drawLens(plan.lensWarp);
    glPopMatrix();
}

void FaithfulRenderer::drawLens(const content::LensWarpPlan& warp) {
    drawLensWarp(warp.grid, warp.width, warp.height, *screenTarget);
}

void FaithfulRenderer::overlayTitles(const content::FramePlan& plan) {
    glPushMatrix();
    for (const content::ScreenLayerPlan& layer : plan.titles) {
        if (assets::Texture* strip = texture(*layer.image)) drawTitle(layer, *strip);
    }
    glPopMatrix();
}

void FaithfulRenderer::drawTitle(const content::ScreenLayerPlan& l, assets::Texture& texture) {
    effects::drawLetterboxLayer(l.alpha, l.angle, l.offsetX, l.offsetY, l.scaleX, l.scaleY, l.width, l.height,
                                texture);
}

}  // namespace render
