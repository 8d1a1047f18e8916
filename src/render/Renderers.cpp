// The one place that knows which renderers this build has: VX_RENDER_GL11 (set by CMake where
// render/gl11 is built) brings in the GL 1.1 ones.
#include "render/Renderers.h"

#include <cstdio>
#include <cstdlib>

#ifdef VX_RENDER_GL11
#include "render/gl11/FaithfulRenderer.h"
#include "render/gl11/FastRenderer.h"
#endif
#include "render/gles3/Gles3Renderer.h"
#include "platform/FatalError.h"

namespace render {

namespace {

#ifdef VX_RENDER_GL11
constexpr bool kGl11Built = true;
#else
constexpr bool kGl11Built = false;
#endif

}  // namespace

RenderPath defaultRenderPath() { return kGl11Built ? RenderPath::Fast : RenderPath::Gles3; }

RenderPath renderPathAtStartUp(std::optional<RenderPath> requested, const char* program) {
    std::string warning;
    const RenderPath path =
        chooseRenderPath(requested, std::getenv(kRenderPathVariable), &warning, defaultRenderPath());
    if (!warning.empty()) std::fprintf(stderr, "%s: %s\n", program, warning.c_str());
    return path;
}

RenderPath confirmRenderPath(RenderPath path, const GlCapabilities& capabilities, std::string* why) {
    if (!kGl11Built) {
        if (path != RenderPath::Gles3 && why)
            *why = std::string("this build has no ") + renderPathName(path) + " renderer: drawing on the gles3 path";
        return RenderPath::Gles3;
    }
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
        [&capabilities](const char* name) { return capabilities.entryPoint(name); }, capabilities.version.es,
        gles3::sceneResources(content), &error);
    if (!renderer) platform::reportFatalError("the gles3 renderer cannot be made: " + error);
    return renderer;
}

}  // namespace

std::unique_ptr<Renderer> makeRenderer(RenderPath path, const content::DemoContent& content,
                                       platform::DrawingSurface& window, const GlCapabilities& capabilities) {
#ifdef VX_RENDER_GL11
    switch (path) {
    case RenderPath::Faithful: return std::make_unique<FaithfulRenderer>(content, window);
    case RenderPath::Fast: return std::make_unique<FastRenderer>(content, window, capabilities, true);
    case RenderPath::FastFixedFunction: return std::make_unique<FastRenderer>(content, window, capabilities, false);
    case RenderPath::Gles3:
        if (auto renderer = makeGles3Renderer(content, capabilities)) return renderer;
        break;
    }
    return std::make_unique<FaithfulRenderer>(content, window);
#else
    // Only the shader renderer is built; confirmRenderPath has made every path gles3. Null when
    // it cannot be made (reported): the composer then draws nothing.
    static_cast<void>(path);
    static_cast<void>(window);
    return makeGles3Renderer(content, capabilities);
#endif
}

ShowSetUp setUpShow(RenderPath requested, platform::DrawingSurface& window) {
    ShowSetUp show;
    show.content = std::make_unique<content::DemoContent>();
    show.capabilities = GlCapabilities::ofCurrentContext();
    show.path = confirmRenderPath(requested, show.capabilities, &show.note);
    if (std::unique_ptr<Renderer> renderer = makeRenderer(show.path, *show.content, window, show.capabilities))
        show.composer = std::make_unique<FrameComposer>(std::move(renderer), window);
    return show;
}

}  // namespace render
