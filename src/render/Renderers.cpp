#include "render/Renderers.h"

#include "render/gl11/FaithfulRenderer.h"
#include "render/gl11/FastRenderer.h"

namespace render {

RenderPath confirmRenderPath(RenderPath path, const GlCapabilities& capabilities, std::string* why) {
    // The GL 1.1 renderers check what else they can use themselves and fall back inside.
    (void)capabilities;
    (void)why;
    return path;
}

std::unique_ptr<Renderer> makeRenderer(RenderPath path, const content::DemoContent& content,
                                       platform::DrawingSurface& window, const GlCapabilities& capabilities) {
    switch (path) {
    case RenderPath::Faithful: return std::make_unique<FaithfulRenderer>(content, window);
    case RenderPath::Fast: return std::make_unique<FastRenderer>(content, window, capabilities, true);
    case RenderPath::FastFixedFunction: return std::make_unique<FastRenderer>(content, window, capabilities, false);
    }
    return std::make_unique<FaithfulRenderer>(content, window);
}

ShowSetUp setUpShow(RenderPath requested, platform::DrawingSurface& window) {
    ShowSetUp show;
    show.content = std::make_unique<content::DemoContent>();
    show.capabilities = GlCapabilities::ofCurrentContext();
    show.path = confirmRenderPath(requested, show.capabilities, &show.note);
    show.composer = std::make_unique<FrameComposer>(
        makeRenderer(show.path, *show.content, window, show.capabilities), window);
    return show;
}

}  // namespace render
