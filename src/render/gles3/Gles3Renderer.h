#pragma once
// The shader renderer: draws a content::FramePlan with OpenGL ES 3.0 and GLSL ES 3.00 only (the
// subset WebGL 2 has), or with the same shaders in a desktop GL 3.3 core context.
//
// How it keeps the faithful renderer's picture:
// - the matrices are computed on the CPU as the GL and GLU compute theirs (Matrix.h); sprites,
//   ring bands, the swarm, layers and the lens grid go to the GL as clip-space vertices, the two
//   meshes from vertex buffers under the same matrices;
// - the texture environment (modulate) and the linear fog (distance from the eye plane, factor
//   per pixel) are shader arithmetic, the fog falling on every layer at eye distance 0;
// - pictures keep GLU's box-filtered mipmaps, made on the CPU at load time (Mipmaps.h);
// - the glow levels are framebuffer-object textures drawn one from another, framed by a black
//   texel and sampled as a texture clamped with a black border is (the shader filters the four
//   texels itself, in single precision as llvmpipe filters a clamped texture);
// - the band sums its layers in a few draws, every term rounded as the 8-bit frame buffer's blend
//   rounds it and the draws added exactly (GL_ONE, GL_ONE): the layers sharing a placement on
//   their own quad (the rasteriser's texture coordinates), the lone corner copies together over
//   the band (texture coordinates from the window position).
#include <array>
#include <memory>
#include <string>

#include "assets/Object3D.h"
#include "content/DemoContent.h"
#include "render/Renderer.h"
#include "render/gles3/GlesApi.h"

namespace render::gles3 {

// One of the show's pictures as plain pixels: rows tightly packed, the first row at t = 0,
// `channels` bytes a texel (3: RGB, 4: RGBA). Null pixels: the picture did not load, and what
// would draw with it is skipped.
struct ImageView {
    const unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int channels = 3;
};

constexpr int kImageCount = static_cast<int>(content::ImageId::Credits) + 1;

// What the renderer makes its GL objects from; it copies what it needs.
struct SceneResources {
    std::array<ImageView, kImageCount> images;  // by content::ImageId
    const assets::Object3D* starSphere = nullptr;
    const assets::Object3D* ball = nullptr;
};

// The content's pictures and the program-wide meshes; valid while the content lives.
SceneResources sceneResources(const content::DemoContent& content);

class Gles3Renderer : public Renderer {
public:
    // Makes the programs, textures, framebuffer objects and vertex buffers with the context
    // current on this thread (an ES 3 or a GL 3.3 core context, as `openGlEs` says, from the
    // context's capability record; `loader` gives its entry points).
    // Null with the reason in *error when an entry point is missing, a shader does not build or a
    // framebuffer object is incomplete.
    static std::unique_ptr<Gles3Renderer> create(const GlesApi::Loader& loader, bool openGlEs,
                                                 const SceneResources& resources,
                                                 std::string* error);
    ~Gles3Renderer() override;
    Gles3Renderer(const Gles3Renderer&) = delete;
    Gles3Renderer& operator=(const Gles3Renderer&) = delete;

    const char* name() const override { return "gles3"; }
    void beginFrame(const content::FramePlan& plan) override;
    void drawScenes(const content::FramePlan& plan) override;
    void buildGlowChain(const content::FramePlan& plan) override;
    void composeBand(const content::FramePlan& plan) override;
    void warpBand(const content::FramePlan& plan) override;
    void overlayTitles(const content::FramePlan& plan) override;
    void endFrame(const content::FramePlan& plan) override;

    // Whether the context is an ES one (the shaders carry "#version 300 es"), else a desktop core
    // one ("#version 330 core").
    bool openGlEs() const;

private:
    struct State;
    explicit Gles3Renderer(std::unique_ptr<State> state);
    std::unique_ptr<State> s_;
};

}  // namespace render::gles3
