#pragma once
// Today's fast GL 1.1 renderer: the faithful renderer's picture (every frame within 2 levels of
// it, checked by the picture gate, tools/picturegate) with fewer calls. Draws that add nothing
// are skipped (keeping the state they would leave), the star sphere is replayed from its display
// list, the particle swarm goes to the GL as one batch, the large sprites take the fog folded
// into their corner colours, the glow chain's six small levels are drawn side by side and copied
// after one flush, the lens warp merges the cells it leaves alone, and the band is summed by GLSL
// programs (BandPass) where the GL offers GLSL.
//
// The matrices the GL holds and the fog the frame sets are known here from the plan, not read
// back: the swarm batch and the sprites' fog folding compose them as the GL does
// (render/GlMatrix.h).
#include <GL/gl.h>
#include <GL/glext.h>  // PFNGLFOGCOORDPOINTERPROC: Windows' gl.h stops at GL 1.1

#include <memory>
#include <optional>

#include "render/gl11/BandPass.h"
#include "render/gl11/FaithfulRenderer.h"
#include "render/GlMatrix.h"
#include "render/gl11/SpriteFog.h"

namespace render {

struct GlCapabilities;

class FastRenderer : public FaithfulRenderer {
public:
    // bandPrograms false: the band's layers drawn by the fixed-function pipeline whatever the GL
    // offers (the "fast-fixed" renderer, for checking that fallback).
    FastRenderer(const content::DemoContent& content, platform::DrawingSurface& window,
                 const GlCapabilities& capabilities, bool bandPrograms = true);
    ~FastRenderer() override;

    const char* name() const override { return bandPrograms_ ? "fast" : "fast-fixed"; }

    void beginFrame(const content::FramePlan& plan) override;
    void buildGlowChain(const content::FramePlan& plan) override;
    void composeBand(const content::FramePlan& plan) override;

    // Whether the band is summed by GLSL programs (the GL offers them and they built).
    bool bandOnPrograms() const { return bandPass_ != nullptr; }

protected:
    void clearWorkingArea() override;
    void drawStarSphereMesh() override;
    void drawRingBand(const content::RingBandPlan& band) override;
    void drawSpriteFamily(const content::SpriteFamilyPlan& family, assets::Texture& texture, bool scaled) override;
    void drawSwarm(const content::SwarmPlan& swarm, assets::Texture& texture) override;
    void drawSceneLayer(const content::ScreenLayerPlan& layer, assets::Texture& texture) override;
    void drawLens(const content::LensWarpPlan& warp) override;
    void drawTitle(const content::ScreenLayerPlan& layer, assets::Texture& texture) override;

private:
    // The model-view the GL holds in a sprite family of the core scene: the orbit camera, and the
    // overall scale for the families inside it.
    Matrix familyModelView(bool scaled) const;

    const bool bandPrograms_;
    std::unique_ptr<BandPass> bandPass_;
    PFNGLFOGCOORDPOINTERPROC fogCoordPointer_ = nullptr;  // null: no swarm batch

    // Known for the frame being drawn (beginFrame).
    LayerFog layerFog_;                    // the fog on the layers
    std::optional<LinearFog> foldableFog_;  // the fog the sprites can take in their colours
    Matrix projection_{};                 // the star sphere's projection
    Matrix camera_{};                     // the orbit camera's model-view
    float overallScale_ = 1.0f;
};

}  // namespace render
