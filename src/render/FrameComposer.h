#pragma once
// The frame composer: one complete frame from the music time, planned (content::planFrame) and
// then drawn by a renderer pass by pass.
#include <functional>
#include <memory>

#include "content/FramePlan.h"
#include "platform/DrawingSurface.h"
#include "render/Renderer.h"

namespace render {

class FrameComposer {
public:
    // Draws with `renderer` into `window` (borrowed: its size is read at every frame).
    FrameComposer(std::unique_ptr<Renderer> renderer, const platform::DrawingSurface& window);

    // Draws the complete frame for music time ms (milliseconds, may be negative) at the window's
    // size, with the renderer's context current on this thread.
    void drawFrame(int ms);

    Renderer& renderer() const { return *renderer_; }
    // The plan of the last frame drawn.
    const content::FramePlan& plan() const { return plan_; }

    // Called after each of the frame's five passes with its number (1 to 5); empty in the show.
    // The frame-time benchmark times the passes with it.
    std::function<void(int pass)> passDone;

private:
    std::unique_ptr<Renderer> renderer_;
    const platform::DrawingSurface& window_;
    content::FramePlan plan_;  // reused from frame to frame
};

}  // namespace render
