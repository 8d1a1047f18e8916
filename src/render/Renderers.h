#pragma once
// Making the renderer a render path names, for the context the window made for it.
#include <memory>
#include <optional>
#include <string>

#include "content/DemoContent.h"
#include "platform/DrawingSurface.h"
#include "render/GlCapabilities.h"
#include "render/FrameComposer.h"
#include "render/RenderPath.h"
#include "render/Renderer.h"

namespace render {

// The path drawn when nothing asks for one: fast where the GL 1.1 renderers are built, gles3 where
// they are not (the browser's WebGL 2).
RenderPath defaultRenderPath();

// chooseRenderPath (render/RenderPath.h) with the process's VX_RENDER_PATH and the build's default;
// a warning goes to standard error as "<program>: <reason>". Call it once at start-up, before the
// window is made (its context kind depends on the path).
RenderPath renderPathAtStartUp(std::optional<RenderPath> requested, const char* program);

// The path that can draw on a context with `capabilities`: `path` itself, or the faithful path
// with the reason in *why when the context lacks what `path` needs; in a build without the GL 1.1
// renderers, gles3 for every path (with the reason for the others).
RenderPath confirmRenderPath(RenderPath path, const GlCapabilities& capabilities, std::string* why);

// The renderer for `path` (confirmed for this context), its GL objects made from `content` now;
// the context must be current and stay so whenever the renderer draws.
std::unique_ptr<Renderer> makeRenderer(RenderPath path, const content::DemoContent& content,
                                       platform::DrawingSurface& window, const GlCapabilities& capabilities);

// Everything that draws the show into a window: the content's resources, the capabilities of
// the window's context and the frame composer with the renderer of the confirmed path.
struct ShowSetUp {
    std::unique_ptr<content::DemoContent> content;
    GlCapabilities capabilities;
    RenderPath path = RenderPath::Faithful;  // the path drawn
    std::string note;                        // why `path` is not the one asked for; empty when it is
    std::unique_ptr<FrameComposer> composer;  // null when no renderer could be made (reported)
};

// Loads the content, reads the window's context (current on this thread) and makes the renderer
// of `requested`, or of the faithful path when the context cannot draw it.
ShowSetUp setUpShow(RenderPath requested, platform::DrawingSurface& window);

}  // namespace render
