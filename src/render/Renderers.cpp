#include "render/Renderers.h"

#include "render/gl11/FaithfulRenderer.h"
#include "render/gl11/FastRenderer.h"
#include "render/gles3/Gles3Renderer.h"
#include "platform/FatalError.h"

namespace render {

RenderPath confirmRenderPath(RenderPath path, const GlCapabilities& capabilities, std::string* why) {
    // The GL 1.1 renderers check what else they can use themselves and fall back inside.
    if (path != RenderPath::Gles3) return path;
    const GlVersion& v = capabilities.version;
    if ((v.es && v.atLeast(3, 0)) || (!v.es && v.atLeast(3, 3))) return path;
    if (why) *why = "the GL offers neither OpenGL ES 3 nor a 3.3 core context: drawing on the faithful path";
    return RenderPath::Faithful;
}

namespace {

// The shader renderer, made from the content's pictures and meshes.
std::unique_ptr<Renderer> makeGles3Renderer(const content::DemoContent& content, const GlCapabilities& capabilities) {
    std::string error;
    auto renderer = gles3::Gles3Renderer::create(
        [&capabilities](const char* name) { return capabilities.entryPoint(name); }, gles3::sceneResources(content),
        &error);
    if (!renderer) platform::reportFatalError("the gles3 renderer cannot be made: " + error);
    return renderer;
}

}  // namespace

std::unique_ptr<Renderer> makeRenderer(RenderPath path, const content::DemoContent& content,
                                       platform::DrawingSurface& window, const GlCapabilities& capabilities) {
    switch (path) {
    case RenderPath::Faithful: return std::make_unique<FaithfulRenderer>(content, window);
    case RenderPath::Fast: return std::make_unique<FastRenderer>(content, window, capabilities, true);
    case RenderPath::FastFixedFunction: return std::make_unique<FastRenderer>(content, window, capabilities, false);
    case RenderPath::Gles3:
        if (auto renderer = makeGles3Renderer(content, capabilities)) return renderer;
        break;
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
