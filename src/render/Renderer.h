#pragma once
// The back end of the frame: draws a content::FramePlan into the window, one method a pass.
//
// A renderer makes its own GL objects from the content's plain resources when it is made (the
// window's context current) and sets every state it needs: nothing is inherited from another
// renderer, and nothing is read back from the GL (glGet*, glIsEnabled) during a frame. What one
// pass hands to the next goes through the plan or the renderer's own members. Reading back
// pixels it drew is a renderer's own measurement and allowed.
//
// The passes run in this order for every frame (render/FrameComposer.h), all with the window's
// context current on the calling thread:
//   beginFrame, drawScenes, buildGlowChain, composeBand, warpBand, overlayTitles, endFrame.
#include "content/FramePlan.h"

namespace render {

class Renderer {
public:
    virtual ~Renderer() = default;

    // The renderer's name as --renderer takes it ("faithful", "fast", ...).
    virtual const char* name() const = 0;

    virtual void beginFrame(const content::FramePlan& plan) = 0;
    // Pass 1: the star sphere, the core scene and the flash and swell layers into the 512 x 256
    // working area.
    virtual void drawScenes(const content::FramePlan& plan) = 0;
    // Pass 2: the working area copied into the glow levels.
    virtual void buildGlowChain(const content::FramePlan& plan) = 0;
    // Pass 3: the glow levels summed into the letterbox band.
    virtual void composeBand(const content::FramePlan& plan) = 0;
    // Pass 4: the band copied and redrawn through the lens.
    virtual void warpBand(const content::FramePlan& plan) = 0;
    // Pass 5: logo and credits.
    virtual void overlayTitles(const content::FramePlan& plan) = 0;
    // After the last pass, before the window presents the frame.
    virtual void endFrame(const content::FramePlan& plan) = 0;
};

}  // namespace render
