/*
 * Renders one frame from a FramePlan in stages that share the State below. drawScenes draws the 3D
 * scene and scene layers into the window's lower left and copies that area into glow level 0.
 * buildGlowChain fills levels 1 and up from it. composeBand clears the window and adds the glow
 * levels into the letterboxed band. warpBand copies the band into screenCopy and redraws it
 * through a lens grid, and overlayTitles adds title layers on top. Each stage reads what an
 * earlier one left in a texture or the window, so their order matters; most triangles go through
 * the shared ClipBatch and State::flush.
 */
#include "render/gles3/Gles3Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "content/FrameLayout.h"
#include "render/GlMatrix.h"
#include "render/gles3/Mipmaps.h"
#include "render/gles3/Shaders.h"

namespace render::gles3 {

namespace {

using content::FramePlan;

// Rows of black above and below the band.
constexpr int kLetterboxRows = 208;
// Half of the letterbox rows go above the band and half below, so 104 each; bandViewport and the
// lone-term mapping in composeBand both offset by this.
constexpr int kBarRows = kLetterboxRows / 2;

// The 8-bit level the frame buffer stores for c: clamped, then round-half-even(c * 255) in
// single precision.
int frameBufferLevel(float c) {
    // Clamping first keeps the level in 0 .. 255 for any input, including values above 1 or below
    // 0.
    const float clamped = std::min(std::max(c, 0.0f), 1.0f);
    // nearbyint follows the current rounding mode, which defaults to round-half-even. For example
    // 0.5 gives 127.5, which rounds to 128, and 0.001 gives 0.255, which rounds to 0; callers skip
    // any draw whose alpha rounds to 0.
    return static_cast<int>(std::nearbyint(clamped * 255.0f));
}

float clamp01(float c) { return std::min(std::max(c, 0.0f), 1.0f); }

// A vertex already in clip space.
struct ClipVertex {
    // Position as the full homogeneous vector, so the GL clips and divides by w itself; this feeds
    // attribute 0.
    float x, y, z, w;
    float s, t;
    float r, g, b, a;
    // Unsigned eye-space distance along z, fed to attribute 3 and used by the shaders' linear fog.
    float fog;
};

// The unit quad's corners and texture coordinates in drawing order (t = 1 along y = 0).
constexpr float kQuadCorners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
constexpr float kQuadTexCoords[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};

// The triangles of a quad the GL need not clip, and of one it clips (it splits those the other
// way before clipping them).
constexpr uint32_t kQuadTriangles[6] = {0, 1, 2, 0, 2, 3};
// Both lists cover the same four corners with two triangles and differ only in the diagonal: 0-2
// for the first list, 1-3 for the second.
constexpr uint32_t kClippedQuadTriangles[6] = {0, 1, 3, 1, 2, 3};

// How a draw blends and tests depth.
enum class DrawState {
    Opaque,         // no blending, no depth test (the lens warp)
    Translucent3D,  // added (source alpha, one), depth tested, depth not written
    Layer,          // added (source alpha, one), no depth test
};

// Clip-space triangles for one target, gathered for a pass and drawn in order from one buffer.
struct ClipBatch {
    // One run of indices drawn with a single texture and state; first and count are measured in
    // indices, and count grows by 6 for each quad kept.
    struct Draw {
        GLuint texture;
        DrawState state;
        size_t first, count;  // indices
    };
    std::vector<ClipVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<Draw> draws;

    void clear() {
        vertices.clear();
        indices.clear();
        draws.clear();
    }

    // Starts (or continues) the draw with this texture and state.
    void use(GLuint texture, DrawState state) {
        // Consecutive requests with the same texture and state merge into one draw. Alternating
        // textures A, B, A gives three draws, so the submission order of quads is kept.
        if (!draws.empty() && draws.back().texture == texture && draws.back().state == state) return;
        // A new draw starts at the current end of indices with count 0. addQuad adds to
        // draws.back(), so use must be called before any quad is added.
        draws.push_back({texture, state, indices.size(), 0});
    }

    // A quad of four clip-space vertices, left out when it lies wholly beyond one plane of the
    // view volume.
    void addQuad(const ClipVertex (&quad)[4]) {
        // Each corner gets a six-bit outcode, one bit per view-volume plane. The bits are ANDed
        // into outsideAll, so a bit survives only if every corner lies beyond that same plane.
        // They are ORed into outsideAny, which shows whether the GL will have to clip at all.
        unsigned outsideAll = ~0u, outsideAny = 0;
        for (const ClipVertex& v : quad) {
            // Shift binds tighter than |, so each comparison's 0 or 1 lands on its own bit; for
            // example x > w on every corner leaves bit 1 set in outsideAll.
            const unsigned outside = (v.x < -v.w) | (v.x > v.w) << 1 | (v.y < -v.w) << 2 | (v.y > v.w) << 3 |
                                     (v.z < -v.w) << 4 | (v.z > v.w) << 5;
            outsideAll &= outside;
            outsideAny |= outside;
        }
        // A quad whose corners lie beyond different planes is kept even if none of it shows; only
        // a shared plane drops it.
        if (outsideAll != 0) return;
        // Indices address the whole vertex vector, so this quad's corners are numbered from the
        // vertex count before insertion.
        const auto first = static_cast<uint32_t>(vertices.size());
        vertices.insert(vertices.end(), quad, quad + 4);
        // Any corner beyond any plane means the GL will clip this quad, so the 1-3 split is
        // chosen; otherwise the 0-2 split is used.
        for (uint32_t corner : outsideAny != 0 ? kClippedQuadTriangles : kQuadTriangles)
            indices.push_back(first + corner);
        draws.back().count += 6;
    }
};

// The unit quad (z = 0) under the model-view and the projection times it, in the colour given.
void addUnitQuad(ClipBatch& batch, const Matrix& clip, const Matrix& modelView, const content::Rgba& colour) {
    // Each corner (x, y, 0) of the unit square gets its four clip coordinates from rows 0 to 3 of
    // clip. Its colour is clamped to 0 .. 1, and its fog coordinate is the absolute value of row 2
    // of modelView applied to the same corner.
    ClipVertex quad[4];
    for (int k = 0; k < 4; ++k) {
        const float x = kQuadCorners[k][0], y = kQuadCorners[k][1];
        quad[k] = {transformedRow(clip, 0, x, y, 0.0f),
                   transformedRow(clip, 1, x, y, 0.0f),
                   transformedRow(clip, 2, x, y, 0.0f),
                   transformedRow(clip, 3, x, y, 0.0f),
                   kQuadTexCoords[k][0],
                   kQuadTexCoords[k][1],
                   clamp01(colour.r),
                   clamp01(colour.g),
                   clamp01(colour.b),
                   clamp01(colour.a),
                   std::fabs(transformedRow(modelView, 2, x, y, 0.0f))};
    }
    batch.addQuad(quad);
}

// The band's viewport: the window less 104 rows at the top and the bottom.
struct Viewport {
    int x, y, width, height;
};
// For example, a 640 x 480 window gives {0, 104, 640, 272}. Windows under 208 rows give a zero or
// negative height, which each caller checks before use.
Viewport bandViewport(int width, int height) { return {0, kBarRows, width, height - kLetterboxRows}; }

// Returns the shader name on success. On failure it deletes the shader, returns 0 and, if error is
// given, stores the log, cut to at most 2047 characters.
GLuint compileShader(const GlesApi& gl, GLenum kind, const std::string& source, std::string* error) {
    const GLuint shader = gl.glCreateShader(kind);
    const char* text = source.c_str();
    gl.glShaderSource(shader, 1, &text, nullptr);
    gl.glCompileShader(shader);
    GLint ok = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    char log[2048] = {};
    gl.glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    if (error) *error = std::string("a shader does not compile: ") + log;
    gl.glDeleteShader(shader);
    return 0;
}

}  // namespace

// Owns every GL object the renderer makes, together with the per-frame fog values; es selects the
// shader version line used by buildProgram.
struct Gles3Renderer::State {
    GlesApi gl;
    bool es = true;

    struct Program {
        GLuint name = 0;
        // Uniform locations, -1 where the linked program has no such uniform; useProgram skips any
        // uniform whose location is negative.
        GLint image = -1, fog = -1, fogColour = -1, fogKeep = -1;
        GLint clipRows = -1, eyeDepthRow = -1;
        GLint termCount = -1, maps = -1, rects = -1, alphas = -1;
    };
    Program clipProgram, meshProgram, glowProgram, bandProgram, placedProgram;
    // Looked up only on placedProgram; it carries the packed (alpha, count) pairs for each level.
    GLint placedLevelTerms = -1;

    struct Mesh {
        GLuint vertexArray = 0, buffer = 0;
        // Stays 0 when the object is absent or not loaded, and drawMesh then draws nothing.
        GLsizei vertexCount = 0;
    };
    Mesh starSphere, ball;

    // Indexed by ImageId; a 0 entry means the picture was missing, and every draw that looks one
    // up skips it.
    std::array<GLuint, kImageCount> images{};
    // One texture per glow level, each framed by one black texel; level k is bound to texture unit
    // k in composeBand.
    std::array<GLuint, content::kGlowLevelCount> levels{};
    std::array<GLuint, content::kGlowLevelCount> levelTargets{};  // framebuffer objects
    GLuint screenCopy = 0;  // 1024 x 512, repeating: the band at its lower left

    GLuint clipArray = 0, clipBuffer = 0, clipIndices = 0;
    GLuint screenQuadArray = 0, screenQuadBuffer = 0;
    ClipBatch batch;

    // The frame's fog: factor = coordinate * fogScale + fogBias, clamped; fogKeep at distance 0.
    float fogScale = 0.0f, fogBias = 1.0f, fogKeep = 1.0f;
    float fogColour[3] = {0.0f, 0.0f, 0.0f};

    ~State() {
        // A null entry point means the GL functions never loaded, so no objects exist and no GL
        // call may be made.
        if (!gl.glDeleteProgram) return;
        for (Program* p : {&clipProgram, &meshProgram, &glowProgram, &bandProgram, &placedProgram})
            if (p->name) gl.glDeleteProgram(p->name);
        for (Mesh* m : {&starSphere, &ball}) {
            if (m->buffer) gl.glDeleteBuffers(1, &m->buffer);
            if (m->vertexArray) gl.glDeleteVertexArrays(1, &m->vertexArray);
        }
        for (GLuint texture : images)
            if (texture) gl.glDeleteTextures(1, &texture);
        // The level arrays are deleted whole; the GL ignores names of 0, so levels that were never
        // made cost nothing.
        gl.glDeleteFramebuffers(static_cast<GLsizei>(levelTargets.size()), levelTargets.data());
        gl.glDeleteTextures(static_cast<GLsizei>(levels.size()), levels.data());
        if (screenCopy) gl.glDeleteTextures(1, &screenCopy);
        for (GLuint buffer : {clipBuffer, clipIndices, screenQuadBuffer})
            if (buffer) gl.glDeleteBuffers(1, &buffer);
        for (GLuint array : {clipArray, screenQuadArray})
            if (array) gl.glDeleteVertexArrays(1, &array);
    }

    // The same version line is prefixed to both sources. The shaders are deleted right after
    // linking, which is allowed because the program keeps them attached. On a link failure the
    // program name stays in program.name, so the destructor still deletes it.
    bool buildProgram(Program& program, const char* vertex, const char* fragment, std::string* error) {
        const std::string version = shaders::versionLine(es);
        const GLuint vs = compileShader(gl, GL_VERTEX_SHADER, version + vertex, error);
        if (!vs) return false;
        const GLuint fs = compileShader(gl, GL_FRAGMENT_SHADER, version + fragment, error);
        if (!fs) {
            gl.glDeleteShader(vs);
            return false;
        }
        program.name = gl.glCreateProgram();
        gl.glAttachShader(program.name, vs);
        gl.glAttachShader(program.name, fs);
        gl.glLinkProgram(program.name);
        gl.glDeleteShader(vs);
        gl.glDeleteShader(fs);
        GLint ok = GL_FALSE;
        gl.glGetProgramiv(program.name, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE) {
            char log[2048] = {};
            gl.glGetProgramInfoLog(program.name, sizeof log, nullptr, log);
            if (error) *error = std::string("a program does not link: ") + log;
            return false;
        }
        auto location = [&](const char* name) { return gl.glGetUniformLocation(program.name, name); };
        program.image = location("image");
        program.fog = location("fog");
        program.fogColour = location("fogColour");
        program.fogKeep = location("fogKeep");
        program.clipRows = location("clipRows");
        program.eyeDepthRow = location("eyeDepthRow");
        program.termCount = location("termCount");
        program.maps = location("maps");
        program.rects = location("rects");
        program.alphas = location("alphas");
        // glUniform1i acts on the current program, so the program is made current before the
        // sampler "image" is pointed at unit 0.
        gl.glUseProgram(program.name);
        if (program.image >= 0) gl.glUniform1i(program.image, 0);
        return true;
    }

    // Makes the program current with the frame's fog.
    void useProgram(const Program& program) {
        gl.glUseProgram(program.name);
        // Fog scale and bias travel together as one vec2, matching factor = distance * scale +
        // bias.
        if (program.fog >= 0) gl.glUniform2f(program.fog, fogScale, fogBias);
        if (program.fogKeep >= 0) gl.glUniform1f(program.fogKeep, fogKeep);
        if (program.fogColour >= 0) gl.glUniform3f(program.fogColour, fogColour[0], fogColour[1], fogColour[2]);
    }

    GLuint makeImageTexture(const ImageView& image) {
        // A missing or empty picture yields texture 0, which image() then returns and every draw
        // path treats as "skip".
        if (!image.pixels || image.width <= 0 || image.height <= 0) return 0;
        GLuint texture = 0;
        gl.glGenTextures(1, &texture);
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        // Alignment 1 lets RGB rows whose byte length is not a multiple of 4 upload correctly;
        // alignment is set back to 4 afterwards.
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Any channel count other than 4 is uploaded as three-channel RGB.
        const bool rgba = image.channels == 4;
        // Unsized, as the GL 1.1 renderers ask: the driver then stores (and samples) the
        // pictures as it does theirs.
        const GLint internal = rgba ? GL_RGBA : GL_RGB;
        const GLenum format = rgba ? GL_RGBA : GL_RGB;
        gl.glTexImage2D(GL_TEXTURE_2D, 0, internal, image.width, image.height, 0, format, GL_UNSIGNED_BYTE,
                        image.pixels);
        // The CPU box filter's levels are uploaded as mip levels 1 and up, after the base picture
        // at level 0; GL_LINEAR_MIPMAP_NEAREST below samples from them.
        const std::vector<MipLevel> mipmaps = boxFilterMipmaps(image.pixels, image.width, image.height, image.channels);
        for (size_t level = 0; level < mipmaps.size(); ++level) {
            const MipLevel& m = mipmaps[level];
            gl.glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level + 1), internal, m.width, m.height, 0, format,
                            GL_UNSIGNED_BYTE, m.pixels.data());
        }
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        return texture;
    }

    // A texture of `internal` format, black, one level, filtered and wrapped as given.
    GLuint makeBlankTexture(int width, int height, GLint internal, GLenum format, GLint filter, GLint wrap) {
        GLuint texture = 0;
        gl.glGenTextures(1, &texture);
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        // Sized for four bytes a texel, which covers both RGB and RGBA uploads at alignment 1.
        const std::vector<unsigned char> zeros(static_cast<size_t>(width) * height * 4, 0);
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, GL_UNSIGNED_BYTE, zeros.data());
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        return texture;
    }

    // An absent or unloaded object returns true and leaves the mesh empty. Each face becomes three
    // vertices of five floats: position, then texture coordinate plus the object's u and v
    // offsets.
    bool makeMesh(Mesh& mesh, const assets::Object3D* object) {
        if (!object || !object->loaded) return true;
        // Every face's corners in drawing order, each with its own texture coordinate.
        std::vector<float> data;
        data.reserve(object->faces.size() * 15);
        // insideOut swaps corners 1 and 2, turning face a, b, c into a, c, b. That reverses the
        // winding, so back-face culling keeps the side seen from inside.
        const int order[3] = {0, object->insideOut ? 2 : 1, object->insideOut ? 1 : 2};
        for (const assets::Object3DFace& face : object->faces) {
            for (int k : order) {
                const float* p = &object->positions[3 * face.corners[k]];
                data.insert(data.end(), {p[0], p[1], p[2], face.texCoords[2 * k] + object->uOffset,
                                         face.texCoords[2 * k + 1] + object->vOffset});
            }
        }
        mesh.vertexCount = static_cast<GLsizei>(data.size() / 5);
        gl.glGenVertexArrays(1, &mesh.vertexArray);
        gl.glBindVertexArray(mesh.vertexArray);
        gl.glGenBuffers(1, &mesh.buffer);
        gl.glBindBuffer(GL_ARRAY_BUFFER, mesh.buffer);
        gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                        GL_STATIC_DRAW);
        // Only position (attribute 0) and texture coordinate (attribute 1) are arrays; drawMesh
        // sets colour (attribute 2) as a constant.
        gl.glEnableVertexAttribArray(0);
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
        gl.glEnableVertexAttribArray(1);
        gl.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                                 reinterpret_cast<const void*>(3 * sizeof(float)));
        gl.glBindVertexArray(0);
        return true;
    }

    // Checks whichever framebuffer is bound at the time, so it must be called right after
    // attaching the texture.
    bool completeTarget(std::string* error) {
        if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
        if (error) *error = "a framebuffer object is incomplete";
        return false;
    }

    bool makeTargets(std::string* error) {
        gl.glGenFramebuffers(static_cast<GLsizei>(levelTargets.size()), levelTargets.data());
        for (int level = 0; level < content::kGlowLevelCount; ++level) {
            // Framed by one black texel: the border a clamped texture takes beyond its edge.
            const int w = content::glowLevelWidth(level) + 2, h = content::glowLevelHeight(level) + 2;
            levels[level] = makeBlankTexture(w, h, GL_RGB8, GL_RGB, GL_NEAREST, GL_CLAMP_TO_EDGE);
            gl.glBindFramebuffer(GL_FRAMEBUFFER, levelTargets[level]);
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, levels[level], 0);
            // On failure the textures already made stay in levels, and the destructor frees them.
            if (!completeTarget(error)) return false;
        }
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        screenCopy = makeBlankTexture(content::kBandCopyTextureWidth, content::kBandCopyTextureHeight, GL_RGB8, GL_RGB,
                                      GL_LINEAR, GL_REPEAT);
        return true;
    }

    // Sets up two vertex arrays with the same four attributes, laid out as in ClipVertex: position
    // vec4, texture coordinate vec2, colour vec4 and fog float. The element buffer binding is
    // stored in clipArray, but the array buffer binding is not, which is why flush rebinds
    // clipBuffer.
    void makeStreams() {
        gl.glGenVertexArrays(1, &clipArray);
        gl.glBindVertexArray(clipArray);
        gl.glGenBuffers(1, &clipBuffer);
        gl.glGenBuffers(1, &clipIndices);
        gl.glBindBuffer(GL_ARRAY_BUFFER, clipBuffer);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, clipIndices);
        constexpr GLsizei stride = sizeof(ClipVertex);
        const struct {
            GLuint index;
            GLint size;
            size_t offset;
        } attributes[] = {{0, 4, offsetof(ClipVertex, x)},
                          {1, 2, offsetof(ClipVertex, s)},
                          {2, 4, offsetof(ClipVertex, r)},
                          {3, 1, offsetof(ClipVertex, fog)}};
        for (const auto& a : attributes) {
            gl.glEnableVertexAttribArray(a.index);
            gl.glVertexAttribPointer(a.index, a.size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(a.offset));
        }

        // The whole target as one quad, texture coordinates 0 .. 1; white, at eye distance 0.
        gl.glGenVertexArrays(1, &screenQuadArray);
        gl.glBindVertexArray(screenQuadArray);
        gl.glGenBuffers(1, &screenQuadBuffer);
        gl.glBindBuffer(GL_ARRAY_BUFFER, screenQuadBuffer);
        // Fields in ClipVertex order (x, y, z, w, s, t, r, g, b, a, fog), drawn as a fan, so it
        // covers whatever viewport is current.
        const ClipVertex quad[4] = {{-1, -1, 0, 1, 0, 0, 1, 1, 1, 1, 0},
                                    {1, -1, 0, 1, 1, 0, 1, 1, 1, 1, 0},
                                    {1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0},
                                    {-1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 0}};
        gl.glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        // Attribute pointers capture the buffer bound when they are set, so they must be set again
        // for screenQuadBuffer.
        for (const auto& a : attributes) {
            gl.glEnableVertexAttribArray(a.index);
            gl.glVertexAttribPointer(a.index, a.size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(a.offset));
        }
        gl.glBindVertexArray(0);
    }

    // Translucent3D turns depth writes off and nothing here turns them back on; the frame
    // functions set glDepthMask(GL_TRUE) again before each clear.
    void setDrawState(DrawState state) {
        switch (state) {
            case DrawState::Opaque:
                gl.glDisable(GL_BLEND);
                gl.glDisable(GL_DEPTH_TEST);
                gl.glDisable(GL_CULL_FACE);
                break;
            case DrawState::Translucent3D:
                gl.glEnable(GL_BLEND);
                gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE);
                gl.glEnable(GL_DEPTH_TEST);
                gl.glDepthMask(GL_FALSE);
                gl.glDisable(GL_CULL_FACE);
                break;
            case DrawState::Layer:
                gl.glEnable(GL_BLEND);
                gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE);
                gl.glDisable(GL_DEPTH_TEST);
                gl.glDisable(GL_CULL_FACE);
                break;
        }
    }

    // Draws the batch's triangles in order into the bound target and empties it.
    void flush() {
        if (batch.indices.empty()) {
            batch.clear();
            return;
        }
        useProgram(clipProgram);
        gl.glBindVertexArray(clipArray);
        gl.glBindBuffer(GL_ARRAY_BUFFER, clipBuffer);  // not part of the vertex array's state
        gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.vertices.size() * sizeof(ClipVertex)),
                        batch.vertices.data(), GL_STREAM_DRAW);
        // Goes to clipIndices, since the element buffer binding is restored by binding clipArray.
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.indices.size() * sizeof(uint32_t)),
                        batch.indices.data(), GL_STREAM_DRAW);
        gl.glActiveTexture(GL_TEXTURE0);
        for (const ClipBatch::Draw& draw : batch.draws) {
            // Draws whose quads were all culled still exist but have count 0.
            if (draw.count == 0) continue;
            setDrawState(draw.state);
            gl.glBindTexture(GL_TEXTURE_2D, draw.texture);
            // The offset is in bytes: first indices of 4 bytes each.
            gl.glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(draw.count), GL_UNSIGNED_INT,
                              reinterpret_cast<const void*>(draw.first * sizeof(uint32_t)));
        }
        gl.glBindVertexArray(0);
        batch.clear();
    }

    // Returns 0 for a picture that failed to load.
    GLuint image(content::ImageId id) const { return images[static_cast<size_t>(id)]; }

    // A layer as effects' letterbox layers place it: the unit quad centred on a width x height
    // layer space (offset, stretched by scale, turned by angle), texture weighted by alpha.
    void addLayer(GLuint texture, float alpha, float angle, float offsetX, float offsetY, float scaleX, float scaleY,
                  int width, int height) {
        // For example, alpha 0.001 rounds to level 0 and is skipped, while 0.002 rounds to 1 and
        // is drawn.
        if (!texture || frameBufferLevel(alpha) == 0) return;  // adds nothing to any pixel
        Matrix projection = kIdentity;
        // Top 0 and bottom height make layer-space y grow downward.
        ortho(projection, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, -1.0f, 1.0f);
        Matrix modelView = kIdentity;
        // Read from the last call to the first, the vertex is moved so the square is centred on
        // the origin, turned, stretched to width * scaleX by height * scaleY, moved to the layer's
        // centre and then offset. For example, 640 x 480 with scale 1 and no offset spans (0, 0)
        // to (640, 480).
        translate(modelView, offsetX, offsetY, 0.0f);
        translate(modelView, width * 0.5f, height * 0.5f, 0.0f);
        scale(modelView, width * scaleX, height * scaleY, 1.0f);
        if (angle != 0.0f) rotate(modelView, angle, 0.0f, 0.0f, 1.0f);
        translate(modelView, -0.5f, -0.5f, 0.0f);
        batch.use(texture, DrawState::Layer);
        // These transforms keep z at 0, so the fog coordinate is 0 and the shader applies the fog
        // at distance 0.
        addUnitQuad(batch, multiply(projection, modelView), modelView, {1.0f, 1.0f, 1.0f, alpha});
    }

    // Uses whatever depth, cull and blend state the caller set. The clip matrix is column-major
    // (element 4c + r), so it is transposed into four rows for clipRows; eyeDepthRow is
    // modelView's row 2, giving eye z.
    void drawMesh(const Mesh& mesh, GLuint texture, const Matrix& projection, const Matrix& modelView) {
        if (!texture || mesh.vertexCount == 0) return;
        useProgram(meshProgram);
        const Matrix clip = multiply(projection, modelView);
        float rows[16];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) rows[4 * r + c] = clip[4 * c + r];
        const float eyeDepth[4] = {modelView[2], modelView[6], modelView[10], modelView[14]};
        gl.glUniform4fv(meshProgram.clipRows, 4, rows);
        gl.glUniform4fv(meshProgram.eyeDepthRow, 1, eyeDepth);
        gl.glBindVertexArray(mesh.vertexArray);
        // Colour is not an array in the mesh's vertex array, so this constant white applies to
        // every vertex.
        gl.glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f);
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        gl.glDrawArrays(GL_TRIANGLES, 0, mesh.vertexCount);
        gl.glBindVertexArray(0);
    }

    void addRingBand(const content::RingBandPlan& band, const Matrix& clip, const Matrix& modelView) {
        const GLuint texture = image(band.image);
        // A band of negative segment count would multiply; the plan has none, and a band whose
        // alpha rounds to 0 adds nothing.
        if (!texture || band.segments <= 0 || frameBufferLevel(static_cast<float>(band.alpha)) == 0) return;
        batch.use(texture, DrawState::Translucent3D);
        const int segments = band.segments;
        const float alpha = clamp01(static_cast<float>(band.alpha));
        for (int i = 0; i < segments; ++i) {
            // 6.2832 is slightly above 2π, so the last segment's end angle reaches a hair past the
            // first segment's start.
            const double a = i * 6.2832 / segments + band.phase;
            const double b = (i + 1) * 6.2832 / segments + band.phase;
            const auto ax = static_cast<float>(std::cos(a) * band.radius), ay = static_cast<float>(std::sin(a) * band.radius);
            const auto bx = static_cast<float>(std::cos(b) * band.radius), by = static_cast<float>(std::sin(b) * band.radius);
            // u is interpolated linearly along the ring; with 4 segments from 0 to 1, segment 1
            // spans u = 0.25 to 0.5.
            const auto uA = static_cast<float>((band.uFrom * (segments - i) + band.uTo * i) / segments);
            const auto uB = static_cast<float>((band.uFrom * (segments - i - 1) + band.uTo * (i + 1)) / segments);
            const auto zFrom = static_cast<float>(band.zFrom), zTo = static_cast<float>(band.zTo);
            const auto vFrom = static_cast<float>(band.vFrom), vTo = static_cast<float>(band.vTo);
            // Each segment is a wall quad at the constant radius: the edge at zFrom uses vFrom and
            // the edge at zTo uses vTo.
            const float corners[4][5] = {
                {ax, ay, zFrom, uA, vFrom}, {bx, by, zFrom, uB, vFrom}, {bx, by, zTo, uB, vTo}, {ax, ay, zTo, uA, vTo}};
            ClipVertex quad[4];
            for (int k = 0; k < 4; ++k) {
                const float* c = corners[k];
                quad[k] = {transformedRow(clip, 0, c[0], c[1], c[2]),
                           transformedRow(clip, 1, c[0], c[1], c[2]),
                           transformedRow(clip, 2, c[0], c[1], c[2]),
                           transformedRow(clip, 3, c[0], c[1], c[2]),
                           c[3],
                           c[4],
                           1.0f,
                           1.0f,
                           1.0f,
                           alpha,
                           std::fabs(transformedRow(modelView, 2, c[0], c[1], c[2]))};
            }
            batch.addQuad(quad);
        }
    }

    // Each sprite is turned about z before it is translated, so its position turns with the angle
    // too; then it is scaled to size and, for centred families, shifted so the square's centre
    // sits on the position.
    void addSpriteFamily(const content::SpriteFamilyPlan& family, const Matrix& projection, const Matrix& familyView) {
        const GLuint texture = image(family.image);
        if (!texture) return;
        batch.use(texture, DrawState::Translucent3D);
        for (const content::SpritePlan& sprite : family.sprites) {
            if (frameBufferLevel(sprite.colour.a) == 0) continue;  // adds nothing
            Matrix modelView = familyView;
            rotate(modelView, sprite.angle, 0.0f, 0.0f, 1.0f);
            translate(modelView, sprite.x, sprite.y, sprite.z);
            scale(modelView, sprite.size, sprite.size, 1.0f);
            if (family.centred) translate(modelView, -0.5f, -0.5f, 0.0f);
            addUnitQuad(batch, multiply(projection, modelView), modelView, sprite.colour);
        }
    }

    // The turn about the axis (-1, -0.5, 0) is built once per swarm. It applies after the scale,
    // so each centred square is turned, then sized, then placed at its orbit plus spiral offset.
    // Blue stays at 1 while brightness sets red and green, and alpha-0 particles are not skipped.
    void addSwarm(const content::SwarmPlan& swarm, const Matrix& projection, const Matrix& sceneView) {
        const GLuint texture = image(swarm.image);
        if (!texture) return;
        batch.use(texture, DrawState::Translucent3D);
        Matrix turn = kIdentity;
        rotate(turn, swarm.untilt, -1.0f, -0.5f, 0.0f);
        for (const content::ParticlePlan& particle : swarm.particles) {
            Matrix modelView = sceneView;
            translate(modelView, particle.orbitX, particle.orbitY, 0.0f);
            translate(modelView, particle.spiralX, particle.spiralY, 0.0f);
            scale(modelView, particle.size, particle.size, particle.size);
            modelView = multiply(modelView, turn);
            translate(modelView, -0.5f, -0.5f, 0.0f);
            addUnitQuad(batch, multiply(projection, modelView), modelView,
                        {swarm.brightness, swarm.brightness, 1.0f, particle.alpha});
        }
    }

    void setViewport(const Viewport& v) { gl.glViewport(v.x, v.y, v.width, v.height); }
};

// A 32-bit picture becomes four channels and anything else three; missing pictures leave their
// entry default-constructed.
SceneResources sceneResources(const content::DemoContent& content) {
    SceneResources resources;
    for (int i = 0; i < kImageCount; ++i) {
        if (const assets::Image* image = content.image(static_cast<content::ImageId>(i)))
            resources.images[i] = {image->pixels.get(), image->width, image->height, image->bitsPerPixel == 32 ? 4 : 3};
    }
    resources.starSphere = &content::invsphereObject;
    resources.ball = &content::ballObject;
    return resources;
}

Gles3Renderer::Gles3Renderer(std::unique_ptr<State> state) : s_(std::move(state)) {}
Gles3Renderer::~Gles3Renderer() = default;

bool Gles3Renderer::openGlEs() const { return s_->es; }

// Returns nullptr with error set when a GL function is missing, when any of the five programs
// fails to build, or when a glow framebuffer is incomplete. A picture that fails to load only
// leaves its texture at 0.
std::unique_ptr<Gles3Renderer> Gles3Renderer::create(const GlesApi::Loader& loader, bool openGlEs,
                                                     const SceneResources& resources,
                                                     std::string* error) {
    auto state = std::make_unique<State>();
    std::string missing;
    if (!state->gl.load(loader, &missing)) {
        if (error) *error = "the GL lacks " + missing;
        return nullptr;
    }
    const GlesApi& gl = state->gl;
    state->es = openGlEs;
    using namespace shaders;
    if (!state->buildProgram(state->clipProgram, kClipSpaceVertex, kTexturedFragment, error) ||
        !state->buildProgram(state->meshProgram, kMeshVertex, kTexturedFragment, error) ||
        !state->buildProgram(state->glowProgram, kClipSpaceVertex, kGlowFragment, error) ||
        !state->buildProgram(state->bandProgram, kClipSpaceVertex, kBandFragment, error) ||
        !state->buildProgram(state->placedProgram, kClipSpaceVertex, kPlacedBandFragment, error))
        return nullptr;
    // Each glow level on the unit of its number.
    for (const State::Program* program : {&state->placedProgram, &state->bandProgram}) {
        // glUniform1i on location -1 is ignored by the GL, so a program lacking some levelN
        // sampler is harmless.
        gl.glUseProgram(program->name);
        for (int level = 0; level < content::kGlowLevelCount; ++level)
            gl.glUniform1i(gl.glGetUniformLocation(program->name, ("level" + std::to_string(level)).c_str()), level);
    }
    state->placedLevelTerms = gl.glGetUniformLocation(state->placedProgram.name, "levelTerms");
    for (int i = 0; i < kImageCount; ++i) state->images[i] = state->makeImageTexture(resources.images[i]);
    // makeMesh returns true on every path, so its result is not checked.
    state->makeMesh(state->starSphere, resources.starSphere);
    state->makeMesh(state->ball, resources.ball);
    if (!state->makeTargets(error)) return nullptr;
    state->makeStreams();
    gl.glUseProgram(0);
    return std::unique_ptr<Gles3Renderer>(new Gles3Renderer(std::move(state)));
}

// Fog factor = (end - d) / (end - start) with start 1, written as d * scale + bias. For example,
// end 11 gives scale -0.1 and bias 1.1, so d = 1 gives 1 and d = 11 gives 0. fogKeep is then
// clamp01(1.1) = 1. When end is 1, the scale becomes 1 and the bias -1.
void Gles3Renderer::beginFrame(const FramePlan& plan) {
    State& s = *s_;
    // The linear fog from eye distance 1 to the plan's end, its colour clamped as the GL clamps it.
    const float start = 1.0f, end = plan.starSphere.fogEnd;
    s.fogScale = end == start ? 1.0f : -1.0f / (end - start);
    s.fogBias = end * -s.fogScale;
    s.fogKeep = clamp01(s.fogBias);
    for (int k = 0; k < 3; ++k) s.fogColour[k] = clamp01(plan.starSphere.fogColour[k]);
    // Depth writes must be on for the clears that follow to reset the depth buffer.
    s.gl.glDepthMask(GL_TRUE);
    s.gl.glDisable(GL_SCISSOR_TEST);
}

void Gles3Renderer::drawScenes(const FramePlan& plan) {
    State& s = *s_;
    const GlesApi& gl = s.gl;
    // The scenes go to the window's lower left, as the faithful renderer draws them, and are
    // copied into level 0: llvmpipe rasterises the large triangles of the star sphere and the
    // layers a few levels differently in a frame buffer of another size (a 512 x 256 target).
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    s.setViewport({0, 0, content::kWorkWidth, content::kWorkHeight});
    gl.glEnable(GL_SCISSOR_TEST);
    // The scissor limits the grey clear to the working area, leaving the rest of the window as it
    // was.
    gl.glScissor(0, 0, content::kWorkWidth, content::kWorkHeight);
    const float grey = clamp01(plan.starSphere.clearGrey);
    gl.glClearColor(grey, grey, grey, 0.0f);
    gl.glDepthMask(GL_TRUE);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.glDisable(GL_SCISSOR_TEST);

    Matrix projection = kIdentity;
    // Uses the band's height rather than the window's: for 640 x 480 that is 640 / 272, about
    // 2.35. It is never below 1 row, so there is no division by zero.
    const double aspect = static_cast<double>(plan.width) / std::max(plan.height - kLetterboxRows, 1);
    perspective(projection, plan.starSphere.fov, aspect, plan.starSphere.zNear, plan.starSphere.zFar);
    Matrix camera = kIdentity;
    const effects::Vec3d& eye = plan.camera.eye;
    lookAt(camera, eye.x, eye.y, eye.z, content::kOrbitTarget.x, content::kOrbitTarget.y, content::kOrbitTarget.z, 0.0,
           1.0, 0.0);
    // The tilt is applied after lookAt, so the scene turns in camera space about the axis (1, 0.5,
    // 0).
    rotate(camera, plan.camera.tilt, 1.0f, 0.5f, 0.0f);

    // The opaque meshes: depth tested and written, back faces culled, no blending.
    gl.glEnable(GL_DEPTH_TEST);
    gl.glDepthFunc(GL_LESS);
    gl.glEnable(GL_CULL_FACE);
    gl.glCullFace(GL_BACK);
    gl.glFrontFace(GL_CCW);
    gl.glDisable(GL_BLEND);
    if (plan.starSphere.sphereDrawn) {
        Matrix sphere = camera;
        scale(sphere, 50.0f, 50.0f, 50.0f);
        rotate(sphere, 90.0f, 1.0f, 0.0f, 0.0f);
        s.drawMesh(s.starSphere, s.image(content::ImageId::Stars), projection, sphere);
    }
    if (plan.core) {
        const content::CoreScenePlan& core = *plan.core;
        Matrix scaled = camera;
        scale(scaled, core.overallScale, core.overallScale, core.overallScale);
        Matrix ball = scaled;
        scale(ball, core.ballScale, core.ballScale, core.ballScale);
        scale(ball, content::kBallObjectScale, content::kBallObjectScale, content::kBallObjectScale);
        rotate(ball, 90.0f, 1.0f, 0.0f, 0.0f);
        s.drawMesh(s.ball, s.image(content::ImageId::Valo4), projection, ball);

        // Everything else adds: one buffer, a draw per texture.
        const Matrix scaledClip = multiply(projection, scaled);
        for (const content::RingBandPlan& band : core.ringBands) s.addRingBand(band, scaledClip, scaled);
        for (const content::SpriteFamilyPlan& family : core.scaledFamilies) s.addSpriteFamily(family, projection, scaled);
        s.addSwarm(core.swarm, projection, scaled);
        for (const content::SpriteFamilyPlan& family : core.unscaledFamilies)
            s.addSpriteFamily(family, projection, camera);
    }
    // The flash and swell layers over the working area.
    for (const content::ScreenLayerPlan& layer : plan.sceneLayers) {
        // The plan's scene layers and titles are pictures (a glow level's layers are the band's).
        const GLuint texture = layer.image ? s.image(*layer.image) : 0;
        s.addLayer(texture, layer.alpha, layer.angle, layer.offsetX, layer.offsetY, layer.scaleX, layer.scaleY,
                   layer.width, layer.height);
    }
    // The additive Translucent3D draws are depth tested against what the opaque meshes wrote but
    // do not write depth themselves.
    s.flush();
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, s.levels[0]);
    // Copies the working area to texel (1, 1) of level 0, inside its black frame.
    gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 1, 1, 0, 0, content::kWorkWidth, content::kWorkHeight);
    // Leaves depth writes on, and depth test and blending off, for the glow passes that follow.
    gl.glDepthMask(GL_TRUE);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_BLEND);
}

// Each pass draws the full-viewport quad with glowProgram into a level's interior viewport at (1,
// 1), reading a nearest-filtered, clamped source level. Levels 2 and up read only level 1, so
// level 1 must come first.
void Gles3Renderer::buildGlowChain(const FramePlan&) {
    State& s = *s_;
    const GlesApi& gl = s.gl;
    gl.glDisable(GL_BLEND);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_CULL_FACE);
    s.useProgram(s.glowProgram);
    gl.glBindVertexArray(s.screenQuadArray);
    gl.glActiveTexture(GL_TEXTURE0);
    // Level 1 from level 0, levels 2 to 7 from level 1; level 8 is never filled.
    for (int level = 1; level < content::kFilledGlowLevels; ++level) {
        gl.glBindFramebuffer(GL_FRAMEBUFFER, s.levelTargets[level]);
        s.setViewport({1, 1, content::glowLevelWidth(level), content::glowLevelHeight(level)});
        gl.glBindTexture(GL_TEXTURE_2D, s.levels[level == 1 ? 0 : 1]);
        gl.glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    }
    gl.glBindVertexArray(0);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Clears the whole window to black, then returns early if the band has no rows, leaving the window
// black; the later stages test only for a negative height.
void Gles3Renderer::composeBand(const FramePlan& plan) {
    State& s = *s_;
    const GlesApi& gl = s.gl;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    s.setViewport({0, 0, plan.width, plan.height});
    gl.glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl.glDepthMask(GL_TRUE);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const Viewport band = bandViewport(plan.width, plan.height);
    if (band.height <= 0) return;
    s.setViewport(band);

    // The layers grouped by placement. A placement of several terms (the centred layers of every
    // level, each streak, the corner copies while they lie on the centre) is drawn on its own
    // quad with all its terms; a placement of one term (a corner copy) is summed with the other
    // lone terms over the band, its texture coordinate computed from the window position.
    struct Placement {
        const content::BandLayer* layer;  // the first of its layers
        // Per level, each alpha (0 .. 255) with how many terms take it.
        std::array<std::vector<std::pair<int, int>>, content::kGlowLevelCount> alphas;
        int terms = 0;
    };
    std::vector<Placement> placements;
    // Groups layers by exact float equality of offset and scale. A new placement is made only when
    // none matches, so at most one placement matches any layer.
    for (const content::BandLayer& layer : plan.bandLayers) {
        const int alpha = frameBufferLevel(layer.alpha);
        if (alpha == 0) continue;  // adds nothing
        // The black last level adds only the fog's colour.
        if (layer.level == content::kGlowLevelCount - 1 && s.fogKeep == 1.0f) continue;
        Placement* placement = nullptr;
        for (Placement& p : placements) {
            const content::BandLayer& q = *p.layer;
            if (q.offsetX == layer.offsetX && q.offsetY == layer.offsetY && q.scaleX == layer.scaleX &&
                q.scaleY == layer.scaleY)
                placement = &p;
        }
        if (!placement) placement = &placements.emplace_back(Placement{&layer, {}, 0});
        std::vector<std::pair<int, int>>& levelAlphas = placement->alphas[layer.level];
        // Equal frame-buffer levels merge into one entry; for example, three level-2 layers of
        // alpha 0.5 become {128, 3}.
        auto same = std::find_if(levelAlphas.begin(), levelAlphas.end(), [&](const auto& a) { return a.first == alpha; });
        if (same != levelAlphas.end())
            ++same->second;
        else
            levelAlphas.emplace_back(alpha, 1);
        // Counts layers, not distinct alphas, so two layers with the same alpha still make a
        // placement of several terms.
        ++placement->terms;
    }

    const double w = plan.width, h = plan.height;
    // Window rows per layer-space unit of height, for example 272 / 480 ≈ 0.567.
    const double rowsPerUnit = band.height / h;
    struct LoneTerm {
        float map[4];
        float rect[4];
        int alpha;
    };
    std::array<std::vector<LoneTerm>, content::kGlowLevelCount> lone;
    ClipBatch& quads = s.batch;
    quads.clear();
    std::vector<const Placement*> placed;
    for (const Placement& placement : placements) {
        const content::BandLayer& layer = *placement.layer;
        const bool centred = layer.offsetX == 0.0f && layer.offsetY == 0.0f;
        // A lone term holds exactly one layer, so its alpha list has one entry with count 1;
        // everything else gets a quad.
        if (placement.terms > 1 || centred) {
            // The layer's own quad, as effects' letterbox layers place it.
            Matrix projection = kIdentity;
            ortho(projection, 0.0f, static_cast<float>(plan.width), static_cast<float>(plan.height), 0.0f, -1.0f, 1.0f);
            Matrix modelView = kIdentity;
            translate(modelView, layer.offsetX, layer.offsetY, 0.0f);
            translate(modelView, plan.width * 0.5f, plan.height * 0.5f, 0.0f);
            scale(modelView, plan.width * layer.scaleX, plan.height * layer.scaleY, 1.0f);
            translate(modelView, -0.5f, -0.5f, 0.0f);
            // Texture 0 is only a marker: this batch is drawn below with the levels bound to
            // units, not through flush.
            quads.use(0, DrawState::Layer);
            const size_t before = quads.indices.size();
            addUnitQuad(quads, multiply(projection, modelView), modelView, {1.0f, 1.0f, 1.0f, 1.0f});
            // A culled quad adds no indices and is not recorded, so placed[k] always owns indices
            // 6k to 6k + 5.
            if (quads.indices.size() != before) placed.push_back(&placement);
            continue;
        }
        // Layer space x = centreX + spanX (u - 0.5); window x = layer x.
        // Layer space y = centreY + spanY ((1 - v) - 0.5); window y = 104 + (h - y) rowsPerUnit.
        const double spanX = w * layer.scaleX, spanY = h * layer.scaleY;
        const double centreX = layer.offsetX + w * 0.5, centreY = layer.offsetY + h * 0.5;
        // Solving the mapping for u gives u = ax * x + bx. For example, w 640, scaleX 0.5 and
        // offsetX 100 give spanX 320 and centreX 420, so x 260 maps to u 0 and x 580 to u 1.
        const double ax = 1.0 / spanX, bx = 0.5 - centreX / spanX;
        const double ay = 1.0 / (spanY * rowsPerUnit);
        // Solving the second relation for v gives v = ay * y + by, with the 104 bar rows folded
        // into by.
        const double by = 0.5 - (h - centreY) / spanY - kBarRows * ay;
        // The layer's window rectangle; y0 and y1 swap order because y flips, hence the min and
        // max below.
        const double x0 = centreX - spanX * 0.5, x1 = centreX + spanX * 0.5;
        const double y0 = kBarRows + (h - (centreY - spanY * 0.5)) * rowsPerUnit;
        const double y1 = kBarRows + (h - (centreY + spanY * 0.5)) * rowsPerUnit;
        for (int level = 0; level < content::kGlowLevelCount; ++level) {
            for (const auto& [alpha, count] : placement.alphas[level]) {
                lone[level].push_back({{static_cast<float>(ax), static_cast<float>(bx), static_cast<float>(ay),
                                        static_cast<float>(by)},
                                       {static_cast<float>(std::min(x0, x1)), static_cast<float>(std::max(x0, x1)),
                                        static_cast<float>(std::min(y0, y1)), static_cast<float>(std::max(y0, y1))},
                                       alpha});
            }
        }
    }

    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_CULL_FACE);
    gl.glEnable(GL_BLEND);
    // Plain addition: each draw's shader output is summed into the black band.
    gl.glBlendFunc(GL_ONE, GL_ONE);
    // Level k on unit k matches the levelN samplers set in create.
    for (int level = 0; level < content::kGlowLevelCount; ++level) {
        gl.glActiveTexture(GL_TEXTURE0 + level);
        gl.glBindTexture(GL_TEXTURE_2D, s.levels[level]);
    }
    gl.glActiveTexture(GL_TEXTURE0);

    // The placed quads, each level's alphas two a draw.
    if (!placed.empty()) {
        s.useProgram(s.placedProgram);
        gl.glBindVertexArray(s.clipArray);
        gl.glBindBuffer(GL_ARRAY_BUFFER, s.clipBuffer);
        gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.vertices.size() * sizeof(ClipVertex)),
                        quads.vertices.data(), GL_STREAM_DRAW);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.indices.size() * sizeof(uint32_t)),
                        quads.indices.data(), GL_STREAM_DRAW);
        constexpr size_t perLevel = shaders::kPlacedAlphasPerLevel;
        for (size_t k = 0; k < placed.size(); ++k) {
            const auto& alphas = placed[k]->alphas;
            // Repeats the same quad until every level's alpha list is used up. For example, with
            // two per round, a level holding 5 alphas needs rounds 0, 1 and 2, and shorter levels
            // send zeros.
            for (size_t round = 0;; ++round) {
                GLint levelTerms[4 * content::kGlowLevelCount] = {};
                bool any = false;
                for (int level = 0; level < content::kGlowLevelCount; ++level) {
                    for (size_t j = 0; j < perLevel && round * perLevel + j < alphas[level].size(); ++j) {
                        const auto& [alpha, count] = alphas[level][round * perLevel + j];
                        // Pair j of a level fills components 2j and 2j + 1 of that level's ivec4,
                        // so one ivec4 holds two (alpha, count) pairs.
                        levelTerms[4 * level + 2 * j] = alpha;
                        levelTerms[4 * level + 2 * j + 1] = count;
                        any = true;
                    }
                }
                if (!any) break;
                gl.glUniform4iv(s.placedLevelTerms, content::kGlowLevelCount, levelTerms);
                // The byte offset of quad k's six indices.
                gl.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, reinterpret_cast<const void*>(k * 6 * sizeof(uint32_t)));
            }
        }
        quads.clear();
    }

    // The lone terms over the band, four a level a draw.
    s.useProgram(s.bandProgram);
    gl.glBindVertexArray(s.screenQuadArray);
    constexpr size_t perLevel = shaders::kBandTermsPerLevel;
    for (size_t round = 0;; ++round) {
        float maps[4 * perLevel * content::kGlowLevelCount] = {}, rects[4 * perLevel * content::kGlowLevelCount] = {};
        GLint alphas[perLevel * content::kGlowLevelCount] = {};
        bool any = false;
        for (int level = 0; level < content::kGlowLevelCount; ++level) {
            for (size_t j = 0; j < perLevel && round * perLevel + j < lone[level].size(); ++j) {
                const LoneTerm& t = lone[level][round * perLevel + j];
                // Slot = perLevel * level + j; with four a level, the term at index 6 of level 3
                // goes out in round 1, slot 14.
                const size_t slot = perLevel * level + j;
                std::memcpy(&maps[4 * slot], t.map, sizeof t.map);
                std::memcpy(&rects[4 * slot], t.rect, sizeof t.rect);
                alphas[slot] = t.alpha;
                any = true;
            }
        }
        // The loop ends at the first round with no terms, so a frame with no lone terms makes no
        // draw.
        if (!any) break;
        const auto slots = static_cast<GLsizei>(perLevel * content::kGlowLevelCount);
        gl.glUniform4fv(s.bandProgram.maps, slots, maps);
        gl.glUniform4fv(s.bandProgram.rects, slots, rects);
        // One ivec4 per level carries that level's alphas, and unused slots stay 0.
        gl.glUniform4iv(s.bandProgram.alphas, content::kGlowLevelCount, alphas);
        gl.glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    }
    gl.glBindVertexArray(0);
    gl.glDisable(GL_BLEND);
}

void Gles3Renderer::warpBand(const FramePlan& plan) {
    State& s = *s_;
    const GlesApi& gl = s.gl;
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, s.screenCopy);
    // The copy happens even when the warp band below is skipped.
    gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, content::kBandCopyBottom, content::kBandCopyWidth,
                           content::kBandCopyHeight);
    // The warp's own band: the one of its layer space (640 x 480), whatever the window's size.
    const content::LensWarpPlan& warp = plan.lensWarp;
    const Viewport warpBand = bandViewport(warp.width, warp.height);
    // A height of 0 passes this check and sets an empty viewport.
    if (warpBand.height < 0) return;
    s.setViewport(warpBand);

    // The grid spread over 1.6 of the layer space's width across and 1.9 of its height upward from
    // its bottom edge.
    Matrix projection = kIdentity;
    ortho(projection, 0.0f, static_cast<float>(warp.width), static_cast<float>(warp.height), 0.0f, -1.0f, 1.0f);
    Matrix modelView = kIdentity;
    translate(modelView, 0.0f, static_cast<float>(warp.height), 0.0f);
    // Grid point (x, y) lands at layer (1.6 w x, h - 1.9 h y), so y 0 is the bottom edge; for 640
    // x 480, (0.5, 0.25) goes to (512, 252).
    scale(modelView, 1.6f * warp.width, -1.9f * warp.height, 1.0f);
    const Matrix clip = multiply(projection, modelView);
    ClipBatch& batch = s.batch;
    // Opaque: with no blending, the warped picture replaces the band's pixels.
    batch.use(s.screenCopy, DrawState::Opaque);
    constexpr int side = content::kLensGridSide;
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            const content::LensGridPoint& p = warp.grid[j][i];
            // Vertices are appended directly, skipping addQuad's culling, so grid point (i, j) is
            // vertex j * side + i.
            batch.vertices.push_back({transformedRow(clip, 0, p.x, p.y, 0.0f), transformedRow(clip, 1, p.x, p.y, 0.0f),
                                      transformedRow(clip, 2, p.x, p.y, 0.0f), transformedRow(clip, 3, p.x, p.y, 0.0f),
                                      p.s, p.t, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f});
        }
    }
    // Each cell of a row's quad strip as two triangles, split as the GL splits a strip's quads.
    for (int j = 0; j + 1 < side; ++j) {
        for (int i = 0; i + 1 < side; ++i) {
            const auto lower = static_cast<uint32_t>(j * side + i), upper = lower + side;
            // For example, with side 3, cell (0, 0) gives indices 0, 3, 4 and 0, 4, 1.
            const uint32_t cell[6] = {lower, upper, upper + 1, lower, upper + 1, lower + 1};
            batch.indices.insert(batch.indices.end(), cell, cell + 6);
            batch.draws.back().count += 6;
        }
    }
    // Drawn with clipProgram and the current fog; vertex fog is 0, so fogKeep applies.
    s.flush();
}

void Gles3Renderer::overlayTitles(const FramePlan& plan) {
    State& s = *s_;
    const Viewport band = bandViewport(plan.width, plan.height);
    if (band.height < 0) return;
    // Titles go over the warped band, added with Layer blending and no depth test.
    s.setViewport(band);
    for (const content::ScreenLayerPlan& layer : plan.titles) {
        // The plan's scene layers and titles are pictures (a glow level's layers are the band's).
        const GLuint texture = layer.image ? s.image(*layer.image) : 0;
        s.addLayer(texture, layer.alpha, layer.angle, layer.offsetX, layer.offsetY, layer.scaleX, layer.scaleY,
                   layer.width, layer.height);
    }
    s.flush();
}

void Gles3Renderer::endFrame(const FramePlan&) {
    // Leaves no program current and blending off once the frame is done.
    s_->gl.glUseProgram(0);
    s_->gl.glDisable(GL_BLEND);
}

}  // namespace render::gles3
