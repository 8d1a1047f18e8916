#pragma once
// The reference renderer: the show's GL 1.1 fixed-function drawing, call for call, from a frame
// plan. Every frame the faster renderers draw is judged against this one's (tools/picturegate).
//
// Made with the window's GL context current, it makes its GL objects from the content in the
// show's order: the meshes' display lists, the outline font, fourteen textures and twelve render
// targets. Afterwards only the render targets' pixels change (frame-buffer copies, every frame).
// A texture whose picture failed to load stays empty (null) and every draw that would use it is
// skipped.
//
// The passes rely on the state the pass before leaves, as the show's calls do: fog, set by the
// star sphere for the whole frame, stays on for every layer; the layers lie at eye distance 0, so
// they are untouched while the fog end is above 1 and take the fog colour when it is below 1
// (the black opening frames, the white section from t = 544 to 576).
#include <array>
#include <memory>

#include "assets/Texture.h"
#include "content/DemoContent.h"
#include "platform/DrawingSurface.h"
#include "render/Renderer.h"

namespace render {

class FaithfulRenderer : public Renderer {
public:
    FaithfulRenderer(const content::DemoContent& content, platform::DrawingSurface& window);
    ~FaithfulRenderer() override;
    FaithfulRenderer(const FaithfulRenderer&) = delete;
    FaithfulRenderer& operator=(const FaithfulRenderer&) = delete;

    const char* name() const override { return "faithful"; }

    void beginFrame(const content::FramePlan& plan) override;
    // Into the working area: leaves blending and depth test off.
    void drawScenes(const content::FramePlan& plan) override;
    void buildGlowChain(const content::FramePlan& plan) override;
    void composeBand(const content::FramePlan& plan) override;
    void warpBand(const content::FramePlan& plan) override;
    // Leaves blending on (source alpha, one), the letterbox viewport, depth test and writes off
    // and the last layer's colour.
    void overlayTitles(const content::FramePlan& plan) override;
    void endFrame(const content::FramePlan& plan) override;

    // Backdrop: clears to the plan's grey, sets the frame's fog and draws the star sphere from
    // inside. Leaves its projection, an identity model-view, fog on, depth test and culling on,
    // blending off, texture unit 0 active with texturing off.
    void drawStarSphere(const content::FramePlan& plan);
    // The star sphere's perspective and render state; binds starsTexture on unit 0.
    void setStarSphereView(const content::FramePlan& plan);
    // Foreground: ball, ring bands, sprite families and the particle swarm, through the orbiting
    // camera and the projection the star sphere left. Leaves blending off, depth test on, depth
    // writes off, culling off, the model-view stack at its entry depth.
    void drawCoreScene(const content::CoreScenePlan& core, const content::OrbitCameraPlan& camera);

    // Set-up shared by the scenes (effects/SceneSetup.h has the state each leaves).
    void setPerspective(float fov, float zNear, float zFar);
    void setFog(const float* colour, float end);
    void resetTextureState();
    void orbitCamera(const content::OrbitCameraPlan& camera);

    using TexturePtr = std::unique_ptr<assets::Texture>;

    // Declaration order is the show's field order.
    TexturePtr valo2cTexture;    // loaded, not drawn
    TexturePtr darkpartTexture;  // loaded, not drawn
    // Level 0 is 512 x 256, levels 1 to 8 squares of 256 down to 2 (level 8 is never filled).
    std::array<TexturePtr, content::kGlowLevelCount> glowLevels;
    TexturePtr valo2cTexture2;   // a second texture of the same file; not drawn
    TexturePtr auxTargetA;       // 512 x 256 render target; not drawn
    TexturePtr fireTexture;      // not drawn
    TexturePtr fire2d2bTexture;
    TexturePtr firetwirlTexture;
    TexturePtr darkpartTexture2;
    TexturePtr logoTexture;
    TexturePtr partiTexture;
    TexturePtr starsTexture;
    TexturePtr valo4Texture;
    TexturePtr blueshiftTexture;
    TexturePtr rotiTexture;
    TexturePtr creditsTexture;
    TexturePtr screenTarget;     // 1024 x 512, repeating; holds the 640 x 272 band at its lower left
    TexturePtr auxTargetB;       // 512 x 256 render target; not drawn
    platform::DrawingSurface* const window;  // borrowed: the window drawn into

protected:
    // The texture of a plan's picture; null when it failed to load.
    assets::Texture* texture(content::ImageId id) const;

    // The steps a faster GL 1.1 renderer draws its own way, each drawing the same pixels and
    // leaving the same state as the step here.
    // Pass 1's clear of the working area (the star sphere clears again first thing).
    virtual void clearWorkingArea();
    // The star sphere's mesh, under its matrices.
    virtual void drawStarSphereMesh();
    virtual void drawRingBand(const content::RingBandPlan& band);
    // A family's sprites with their texture, inside one matrix push.
    // scaled: the family is inside the core scene's overall scale.
    virtual void drawSpriteFamily(const content::SpriteFamilyPlan& family, assets::Texture& texture, bool scaled);
    virtual void drawSwarm(const content::SwarmPlan& swarm, assets::Texture& texture);
    // The flash and swell layers, blueshift over the working area.
    virtual void drawSceneLayer(const content::ScreenLayerPlan& layer, assets::Texture& texture);
    // The band's layers into the cleared band (inside a matrix push).
    virtual void drawBandLayers(const content::FramePlan& plan);
    virtual void drawLens(const content::LensWarpPlan& warp);
    virtual void drawTitle(const content::ScreenLayerPlan& layer, assets::Texture& texture);

    // Pass 3's clear and viewport: depth writes and test on, black, the letterbox band.
    void clearBand(const content::FramePlan& plan);
};

}  // namespace render
