#include "render/gles3/Shaders.h"

namespace render::gles3::shaders {

const char* versionLine(bool es) {
    return es ? "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
              : "#version 330 core\n";
}

const char* const kClipSpaceVertex = R"(
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 texCoord;  // (s, t) from the buffer, (0, 1) from the GL
layout(location = 2) in vec4 colour;
layout(location = 3) in float fogCoord;
out vec4 vTexCoord;
out vec4 vColour;
out float vFog;
void main() {
    gl_Position = position;
    vTexCoord = texCoord;
    vColour = colour;
    vFog = fogCoord;
}
)";

const char* const kMeshVertex = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 texCoord;  // (s, t) from the buffer, (0, 1) from the GL
layout(location = 2) in vec4 colour;
uniform vec4 clipRows[4];
uniform vec4 eyeDepthRow;
out vec4 vTexCoord;
out vec4 vColour;
out float vFog;
// A row of the matrix times (p, 1), summed left to right as the fixed-function transform sums it.
float row(vec4 r, vec3 p) { return ((r.x * p.x + r.y * p.y) + r.z * p.z) + r.w; }
void main() {
    vec3 p = position;
    gl_Position = vec4(row(clipRows[0], p), row(clipRows[1], p), row(clipRows[2], p), row(clipRows[3], p));
    vTexCoord = texCoord;
    vColour = colour;
    vFog = abs(row(eyeDepthRow, p));
}
)";

// fog: the linear fog's factor as coordinate * x + y, clamped to [0, 1].
const char* const kTexturedFragment = R"(
uniform sampler2D image;
uniform vec2 fog;
uniform vec3 fogColour;
in vec4 vTexCoord;
in vec4 vColour;
in float vFog;
out vec4 fragColour;
void main() {
    vec4 c = textureProj(image, vTexCoord.xyw) * vColour;
    float f = clamp(vFog * fog.x + fog.y, 0.0, 1.0);
    fragColour = vec4(mix(fogColour, c.rgb, f), c.a);
}
)";

// The clamped texture with a black border, filtered linearly: the coordinate scaled to texels and
// clamped to the texture, the four texels around it, weighted across, then up. The glow levels are
// kept framed by one black texel (the border), so that every texel this reads is inside.
#define VX_CLAMPED_SAMPLE                                                                   \
    "vec3 clampedSample(sampler2D s, vec2 uv) {\n"                                          \
    "    vec2 extent = vec2(textureSize(s, 0) - 2);\n"                                      \
    "    vec2 x = clamp(uv * extent, vec2(0.0), extent) - 0.5;\n"                          \
    "    vec2 first = floor(x);\n"                                                          \
    "    vec2 w = x - first;\n"                                                             \
    "    ivec2 p = ivec2(first) + 1;\n"                                                     \
    "    vec3 t00 = texelFetch(s, p, 0).rgb;\n"                                             \
    "    vec3 t10 = texelFetch(s, p + ivec2(1, 0), 0).rgb;\n"                               \
    "    vec3 t01 = texelFetch(s, p + ivec2(0, 1), 0).rgb;\n"                               \
    "    vec3 t11 = texelFetch(s, p + ivec2(1, 1), 0).rgb;\n"                               \
    "    vec3 lower = t00 + w.x * (t10 - t00);\n"                                           \
    "    vec3 upper = t01 + w.x * (t11 - t01);\n"                                           \
    "    return lower + w.y * (upper - lower);\n"                                           \
    "}\n"

// fogKeep: the fog factor at eye distance 0.
const char* const kGlowFragment = VX_CLAMPED_SAMPLE R"(
uniform sampler2D image;
uniform float fogKeep;
uniform vec3 fogColour;
in vec4 vTexCoord;
out vec4 fragColour;
void main() {
    fragColour = vec4(mix(fogColour, clampedSample(image, vTexCoord.xy / vTexCoord.w), fogKeep), 1.0);
}
)";

// The frame buffer's 8-bit rounding: a colour component stored as round-half-even(c * 255)
// after the fog, and a layer's term as round(colour * alpha / 255) as the blend computes it.
#define VX_EIGHT_BIT_TERMS                                                                         \
    "ivec3 eightBit(vec3 c) {\n"                                                                  \
    "    return ivec3(roundEven(clamp(mix(fogColour, c, fogKeep), 0.0, 1.0) * 255.0));\n"         \
    "}\n"                                                                                         \
    "vec3 sampled(sampler2D s, vec2 uv) {\n"                                                      \
    "    return fogKeep == 0.0 ? vec3(0.0) : clampedSample(s, uv);  // the fog's colour alone\n"   \
    "}\n"                                                                                         \
    "ivec3 term(ivec3 c, int alpha) {\n"                                                          \
    "    ivec3 t = c * alpha;\n"                                                                  \
    "    return (t + (t >> 8) + 128) >> 8;\n"                                                     \
    "}\n"

// Uniform arrays are read at constant indices only: llvmpipe fetches an element at an index
// that varies by lane by lane, on every group of pixels.

// Lone terms placed by the window position (the corner copies), up to four a glow level: term j
// of level n has its layer's texture coordinate as an affine function of the window position
// (maps[4n + j]: u = x * m.x + m.y, v = y * m.z + m.w), the window rectangle its quad covers
// (rects[4n + j]: x from .x to .y, y from .z to .w) and its alpha as the frame buffer holds it
// (alphas[n][j], 0 .. 255; 0: no term).
#define VX_WINDOW_TERM(n, j)                                                                      \
    "    if (alphas[" #n "][" #j "] > 0) {\n"                                                    \
    "        vec4 r = rects[4 * " #n " + " #j "];\n"                                             \
    "        if (p.x >= r.x && p.x < r.y && p.y >= r.z && p.y < r.w) {\n"                         \
    "            vec4 m = maps[4 * " #n " + " #j "];\n"                                          \
    "            vec3 c = sampled(level" #n ", vec2(p.x * m.x + m.y, p.y * m.z + m.w));\n"  \
    "            sum += term(eightBit(c), alphas[" #n "][" #j "]);\n"                            \
    "        }\n"                                                                               \
    "    }\n"
#define VX_WINDOW_LEVEL(n)                                                                        \
    "  if (alphas[" #n "] != ivec4(0)) {\n"                                                       \
    VX_WINDOW_TERM(n, 0) VX_WINDOW_TERM(n, 1) VX_WINDOW_TERM(n, 2) VX_WINDOW_TERM(n, 3) "  }\n"

const char* const kBandFragment = VX_CLAMPED_SAMPLE R"(
uniform sampler2D level0, level1, level2, level3, level4, level5, level6, level7, level8;
uniform vec4 maps[36];
uniform vec4 rects[36];
uniform ivec4 alphas[9];
uniform float fogKeep;
uniform vec3 fogColour;
out vec4 fragColour;
)" VX_EIGHT_BIT_TERMS R"(
void main() {
    vec2 p = gl_FragCoord.xy;
    ivec3 sum = ivec3(0);
)" VX_WINDOW_LEVEL(0) VX_WINDOW_LEVEL(1) VX_WINDOW_LEVEL(2) VX_WINDOW_LEVEL(3) VX_WINDOW_LEVEL(4)
    VX_WINDOW_LEVEL(5) VX_WINDOW_LEVEL(6) VX_WINDOW_LEVEL(7) VX_WINDOW_LEVEL(8) R"(
    fragColour = vec4(vec3(min(sum, ivec3(255))) / 255.0, 1.0);
}
)";

// The terms of one placement, drawn on its quad: level n sampled once, its terms given as two
// alphas with how many terms take each (levelTerms[n] = (alpha, count, alpha, count)); terms of
// one alpha round alike.
#define VX_PLACED_LEVEL(n)                                                                        \
    "    if (levelTerms[" #n "].y + levelTerms[" #n "].w > 0) {\n"                                 \
    "        ivec3 c = eightBit(sampled(level" #n ", uv));\n"                                \
    "        sum += term(c, levelTerms[" #n "].x) * levelTerms[" #n "].y +\n"                      \
    "               term(c, levelTerms[" #n "].z) * levelTerms[" #n "].w;\n"                       \
    "    }\n"

const char* const kPlacedBandFragment = VX_CLAMPED_SAMPLE R"(
uniform sampler2D level0, level1, level2, level3, level4, level5, level6, level7, level8;
uniform ivec4 levelTerms[9];
uniform float fogKeep;
uniform vec3 fogColour;
in vec4 vTexCoord;
out vec4 fragColour;
)" VX_EIGHT_BIT_TERMS R"(
void main() {
    vec2 uv = vTexCoord.xy / vTexCoord.w;
    ivec3 sum = ivec3(0);
)" VX_PLACED_LEVEL(0) VX_PLACED_LEVEL(1) VX_PLACED_LEVEL(2) VX_PLACED_LEVEL(3) VX_PLACED_LEVEL(4)
    VX_PLACED_LEVEL(5) VX_PLACED_LEVEL(6) VX_PLACED_LEVEL(7) VX_PLACED_LEVEL(8) R"(
    fragColour = vec4(vec3(min(sum, ivec3(255))) / 255.0, 1.0);
}
)";

}  // namespace render::gles3::shaders
