#include "render/FrameComposer.h"

namespace render {

FrameComposer::FrameComposer(std::unique_ptr<Renderer> renderer, const platform::DrawingSurface& window)
    : renderer_(std::move(renderer)), window_(window) {}

void FrameComposer::drawFrame(int ms) {
    content::planFrame(ms, window_.width, window_.height, plan_);
    auto done = [this](int pass) {
        if (passDone) passDone(pass);
    };
    Renderer& r = *renderer_;
    r.beginFrame(plan_);
    r.drawScenes(plan_);      // the picture, into the working area
    done(1);
    r.buildGlowChain(plan_);  // ever smaller copies of it
    done(2);
    r.composeBand(plan_);     // sharp and blurred copies summed into the band
    done(3);
    r.warpBand(plan_);        // the band through the lens
    done(4);
    r.overlayTitles(plan_);   // logo and credits on top
    done(5);
    r.endFrame(plan_);
}

}  // namespace render
