// The shader renderer's frames against the faithful renderer's at every gate frame, on an
// OpenGL ES 3 context and on a desktop GL 3.3 core context.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "PictureGate.h"
#include "PngWriter.h"
#include "content/FramePlan.h"
#include "platform/GlSurface.h"
#include "render/GlCapabilities.h"
#include "render/gles3/Gles3Renderer.h"
#include "content/DemoContent.h"

namespace {

using picturegate::GateFrame;
using platform::GlContextKind;

// The frames of one size drawn by the shader renderer in a fresh window of `kind`, read back from
// the back buffer before the swap as the gate reads the faithful ones.
bool drawFrames(const std::vector<GateFrame>& frames, int width, int height, GlContextKind kind,
                const content::DemoContent& content, std::vector<capture::RgbImage>* images, std::string* error) {
    std::unique_ptr<platform::GlSurface> surface =
        platform::GlSurface::create("gles3 gate", width, height, false, error, kind);
    if (!surface) return false;
    const auto loader = [&surface](const char* name) { return surface->procAddress(name); };
    std::unique_ptr<render::gles3::Gles3Renderer> renderer =
        render::gles3::Gles3Renderer::create(loader, render::GlCapabilities::ofCurrentContext().version.es,
                                             render::gles3::sceneResources(content), error);
    if (!renderer) return false;
    using ReadPixels = void(APIENTRY*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    auto readPixels = reinterpret_cast<ReadPixels>(surface->procAddress("glReadPixels"));
    if (!readPixels) readPixels = &glReadPixels;
#ifndef _WIN32
    // Mesa makes both kinds; a Windows driver (Wine's included) may make a core context where ES
    // is asked for, and the renderer then runs there.
    EXPECT_EQ(renderer->openGlEs(), kind == GlContextKind::OpenGlEs3);
#endif
    content::FramePlan plan;
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t k = 0; k < frames.size(); ++k) {
        const GateFrame& f = frames[k];
        if (f.width != width || f.height != height) continue;
        content::planFrame(picturegate::msAtSceneTime(f.t), width, height, plan);
        renderer->beginFrame(plan);
        renderer->drawScenes(plan);
        renderer->buildGlowChain(plan);
        renderer->composeBand(plan);
        renderer->warpBand(plan);
        renderer->overlayTitles(plan);
        renderer->endFrame(plan);
        readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        capture::RgbImage& image = (*images)[k];
        image.width = width;
        image.height = height;
        image.pixels.resize(static_cast<size_t>(width) * height * 3);
        for (int y = 0; y < height; ++y) {
            const unsigned char* row = &rgba[static_cast<size_t>(height - 1 - y) * width * 4];
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) image.pixels[(static_cast<size_t>(y) * width + x) * 3 + c] = row[4 * x + c];
        }
        surface->swapBuffers();
    }
    return true;
}

class Gles3Gate : public ::testing::TestWithParam<GlContextKind> {};

TEST_P(Gles3Gate, EveryGateFrameWithinTheGateOfTheFaithfulRenderer) {
    if (chdir(VX_RUN_DIR) != 0 || access("data/valo4.jpg", R_OK) != 0)
        GTEST_SKIP() << "no content pack in " << VX_RUN_DIR << " (the build makes none)";
    const std::vector<GateFrame>& frames = picturegate::gateFrames();
    std::vector<capture::RgbImage> faithful, shaded(frames.size());
    std::string error;
    ASSERT_TRUE(picturegate::renderFrames(frames, render::RenderPath::Faithful, &faithful, &error)) << error;
    const content::DemoContent content;
    for (const auto& size : {std::pair{640, 480}, std::pair{1280, 960}})
        ASSERT_TRUE(drawFrames(frames, size.first, size.second, GetParam(), content, &shaded, &error)) << error;
    // VX_GATE_SAVE names a directory to keep both renderers' frames in, for a look at a failure.
    const char* save = std::getenv("VX_GATE_SAVE");
    for (size_t k = 0; k < frames.size(); ++k) {
        const picturegate::FrameDifference d = picturegate::compareImages(faithful[k], shaded[k]);
        EXPECT_TRUE(picturegate::passes(d)) << frames[k].name << ": max " << d.maxLevel << ", " << d.overOne
                                            << " pixels more than 1 level off of " << d.pixels;
        std::printf("%-18s max %3d  over 1: %6lld  over 2: %6lld  PSNR %.1f dB\n", frames[k].name.c_str(), d.maxLevel,
                    static_cast<long long>(d.overOne), static_cast<long long>(d.overTwo), d.psnr);
        if (save) {
            const std::string base = std::string(save) + "/" + frames[k].name;
            capture::writePng(base + "-faithful.png", faithful[k], &error);
            capture::writePng(base + "-gles3.png", shaded[k], &error);
        }
    }
    // Blank pictures would pass trivially: two different sections must differ.
    EXPECT_GT(picturegate::compareImages(shaded[0], shaded[2]).maxLevel, 50);
}

// The program's own way: the gles3 path chosen, its window's ES context, the renderer from the
// factory, the frame composer and the gate's read-back.
TEST(Gles3GateProgram, QuickGateFramesDrawnThroughTheProgramsSetUp) {
    if (chdir(VX_RUN_DIR) != 0 || access("data/valo4.jpg", R_OK) != 0)
        GTEST_SKIP() << "no content pack in " << VX_RUN_DIR << " (the build makes none)";
    const std::vector<GateFrame> frames = picturegate::quickGateFrames();
    std::vector<capture::RgbImage> faithful, shaded;
    std::string error;
    ASSERT_TRUE(picturegate::renderFrames(frames, render::RenderPath::Faithful, &faithful, &error)) << error;
    ASSERT_TRUE(picturegate::renderFrames(frames, render::RenderPath::Gles3, &shaded, &error)) << error;
    for (size_t k = 0; k < frames.size(); ++k) {
        const picturegate::FrameDifference d = picturegate::compareImages(faithful[k], shaded[k]);
        EXPECT_TRUE(picturegate::passes(d)) << frames[k].name << ": max " << d.maxLevel << ", " << d.overOne
                                            << " pixels more than 1 level off of " << d.pixels;
    }
}

INSTANTIATE_TEST_SUITE_P(ContextKinds, Gles3Gate, ::testing::Values(GlContextKind::OpenGlEs3, GlContextKind::Core33),
                         [](const ::testing::TestParamInfo<GlContextKind>& info) {
                             return info.param == GlContextKind::OpenGlEs3 ? "OpenGlEs3" : "Core33";
                         });

}  // namespace
