#include "render/gl11/BandPrograms.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>

#include "render/GlCapabilities.h"

namespace render {

namespace bandgl {
PFNGLACTIVETEXTUREPROC glActiveTexture = nullptr;
PFNGLATTACHSHADERPROC glAttachShader = nullptr;
PFNGLCOMPILESHADERPROC glCompileShader = nullptr;
PFNGLCREATEPROGRAMPROC glCreateProgram = nullptr;
PFNGLCREATESHADERPROC glCreateShader = nullptr;
PFNGLDELETEPROGRAMPROC glDeleteProgram = nullptr;
PFNGLDELETESHADERPROC glDeleteShader = nullptr;
PFNGLGETPROGRAMIVPROC glGetProgramiv = nullptr;
PFNGLGETSHADERIVPROC glGetShaderiv = nullptr;
PFNGLGETUNIFORMLOCATIONPROC glGetUniformLocation = nullptr;
PFNGLLINKPROGRAMPROC glLinkProgram = nullptr;
PFNGLSHADERSOURCEPROC glShaderSource = nullptr;
PFNGLUNIFORM1FPROC glUniform1f = nullptr;
PFNGLUNIFORM1IVPROC glUniform1iv = nullptr;
PFNGLUNIFORM4FVPROC glUniform4fv = nullptr;
PFNGLUSEPROGRAMPROC glUseProgram = nullptr;
}  // namespace bandgl

namespace {

using bandgl::glAttachShader;
using bandgl::glCompileShader;
using bandgl::glCreateProgram;
using bandgl::glCreateShader;
using bandgl::glDeleteProgram;
using bandgl::glDeleteShader;
using bandgl::glGetProgramiv;
using bandgl::glGetShaderiv;
using bandgl::glGetUniformLocation;
using bandgl::glLinkProgram;
using bandgl::glShaderSource;
using bandgl::glUniform1f;
using bandgl::glUniform1iv;
using bandgl::glUniform4fv;

// Looks every entry point up in the current context; false when one is missing.
bool loadEntryPoints(const GlCapabilities& capabilities) {
    const auto load = [&capabilities](auto& entry, const char* name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(capabilities.entryPoint(name));
        return entry != nullptr;
    };
    // Each is looked up, even after a miss, so that none is left from an earlier context.
    bool all = load(bandgl::glActiveTexture, "glActiveTexture");
    all &= load(bandgl::glAttachShader, "glAttachShader");
    all &= load(bandgl::glCompileShader, "glCompileShader");
    all &= load(bandgl::glCreateProgram, "glCreateProgram");
    all &= load(bandgl::glCreateShader, "glCreateShader");
    all &= load(bandgl::glDeleteProgram, "glDeleteProgram");
    all &= load(bandgl::glDeleteShader, "glDeleteShader");
    all &= load(bandgl::glGetProgramiv, "glGetProgramiv");
    all &= load(bandgl::glGetShaderiv, "glGetShaderiv");
    all &= load(bandgl::glGetUniformLocation, "glGetUniformLocation");
    all &= load(bandgl::glLinkProgram, "glLinkProgram");
    all &= load(bandgl::glShaderSource, "glShaderSource");
    all &= load(bandgl::glUniform1f, "glUniform1f");
    all &= load(bandgl::glUniform1iv, "glUniform1iv");
    all &= load(bandgl::glUniform4fv, "glUniform4fv");
    all &= load(bandgl::glUseProgram, "glUseProgram");
    return all;
}

// Placed terms per program, at most: a program for each count a tile often draws, largest first
// (largestFitting), down to 1. The corner copies come four a level, so the counts are mostly
// even, and those of partly covering layers (the title's) mostly multiples of 4. A placed term's
// values take 11 of a program's varyings' 128 components on llvmpipe (32 vectors; packed as
// termVaryings packs them, 16 covering terms take 28 vectors): 8 placed terms at most.
constexpr int kCoveringTerms[] = {16, 14, 12, 10, 8, 6, 4, 2, 1};
constexpr int kPlacedTerms[] = {8, 6, 4, 2, 1};
// Exact terms: one per level with weight, the levels of one quad in one draw.
constexpr int kMostExactTerms = kBandLevelCount;
static_assert(kCoveringTerms[0] == kMostBandTerms);

// Shared by every program: colour components as the frame buffer stores them. GLSL 1.30 rounds
// half to even in one instruction; 1.10 spells it out. Components are in 0 .. 1 already:
// they are samples. The programs take no fog: a fog that leaves the layers as they are costs
// nothing, and under one that replaces them with its colour the layers are flat (foggedLayers).
const char* const kHead130 = R"(#version 130
// round-half-even(c * 255): what the frame buffer stores for c.
vec3 level8(vec3 c) { return roundEven(c * 255.0); }
)";
const char* const kHead110 = R"(#version 110
// round-half-even(c * 255): what the frame buffer stores for c.
vec3 level8(vec3 c) {
    vec3 z = c * 255.0;
    vec3 f = floor(z);
    vec3 d = z - f;
    vec3 tie = vec3(equal(d, vec3(0.5)));
    return f + step(0.5, d) - tie * (1.0 - mod(f, 2.0));
}
)";
// The blend's product of an 8-bit colour s and an 8-bit alpha a is round(s * a / 255), never a
// tie: the shader gets a / 255 and rounds s * (a / 255) + 0.5 down (single precision is off by
// far less than the 1/510 that separates s * a / 255 from a half). For the 24 pairs whose
// product lies 1/510 above a half the GL's blend rounds down (blendProduct), the programs up.

// Where the fragment program reads term j's component of the weights that the varyings `name`0,
// `name`1, ... carry 4 terms to a vector, of a program of `terms` terms.
std::string packedTerm(const std::string& name, int j, int terms) {
    const std::string v = name + std::to_string(j / 4);
    if (std::min(4, terms - j / 4 * 4) == 1) return v;
    return v + "." + "xyzw"[j % 4];
}

// The varyings' declarations: flat where the GLSL has it, `in` or `out` of a vertex program.
std::string varyingDeclarations(const std::vector<Varying>& varyings, bool glsl130, const char* direction) {
    std::string s;
    for (const Varying& v : varyings)
        s += (glsl130 ? std::string("flat ") + direction : std::string("varying")) + " " + v.type + " " + v.name + ";\n";
    return s;
}

// Term j: one sample of level[j] at `coordinate`, rounded, times the 8-bit alpha weight[j].x (as
// a / 255), counted weight[j].y times. Exact terms have a second alpha class (weight[j].z,
// counted weight[j].w times: the corner copies lying on the centred layer); placed terms count
// only inside the layer's rectangle rect[j] and bring their alpha channel's part, weight[j].z.
// (The fragment program reads them from the varyings termVaryings names.)
std::string termSource(int j, int terms, const std::string& coordinate, TermKind kind) {
    const std::string k = std::to_string(j);
    std::string s = "    {\n"
                    "        vec3 c = level8(texture2D(level[" + k + "], " + coordinate + ").rgb);\n";
    if (kind == TermKind::Exact) {
        const std::string w = "vWeight" + k;
        return s + "        sum.rgb += " + w + ".y * floor(c * " + w + ".x + 0.5) + " + w + ".w * floor(c * " + w +
               ".z + 0.5);\n    }\n";
    }
    const std::string term = "vec4(" + packedTerm("vCount", j, terms) + " * floor(c * " + packedTerm("vScale", j, terms) +
                             " + 0.5), " + packedTerm("vAlpha", j, terms) + ")";
    if (kind == TermKind::Placed) {
        s += "        vec4 r = vRect" + k + ";\n"
             "        float inside = step(r.x, p.x) * (1.0 - step(r.y, p.x)) * step(r.z, p.y) * (1.0 - step(r.w, p.y));\n"
             "        sum += inside * " + term + ";\n";
    } else {
        s += "        sum += " + term + ";\n";
    }
    return s + "    }\n";
}

GLuint compile(GLenum kind, const std::string& source) {
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// llvmpipe's fragment programs read every uniform lane by lane (a fragment's first lane may be
// off, so the value is not loaded once), its vertex programs once, and flat inputs are set up
// once a triangle: the vertex program copies the terms' uniforms into flat varyings and the
// fragment program reads those, the same values in the same operations. (Without GLSL 1.30 they
// are plain varyings, equal at every vertex.)
std::vector<Varying> termVaryings(int terms, TermKind kind) {
    std::vector<Varying> v;
    if (kind == TermKind::Exact) {
        for (int j = 0; j < terms; ++j) v.push_back({"vWeight" + std::to_string(j), "vec4", "weight[" + std::to_string(j) + "]"});
        v.push_back({"vAlphaSum", "float", "alphaSum"});
        return v;
    }
    const std::pair<const char*, char> parts[] = {{"vScale", 'x'}, {"vCount", 'y'}, {"vAlpha", 'z'}};
    for (int g = 0; g * 4 < terms; ++g) {
        const int n = std::min(4, terms - 4 * g);
        const std::string type = n == 1 ? "float" : "vec" + std::to_string(n);
        for (const auto& [name, component] : parts) {
            std::string value = type + "(";
            for (int i = 0; i < n; ++i)
                value += std::string(i > 0 ? ", " : "") + "weight[" + std::to_string(4 * g + i) + "]." + component;
            v.push_back({name + std::to_string(g), type, value + ")"});
        }
    }
    for (int j = 0; j < terms; ++j) {
        const std::string k = std::to_string(j);
        v.push_back({"vMap" + k, "vec4", "map[" + k + "]"});
        if (kind == TermKind::Placed) v.push_back({"vRect" + k, "vec4", "rect[" + k + "]"});
    }
    return v;
}

int varyingVectors(int terms, TermKind kind) {
    return static_cast<int>(termVaryings(terms, kind).size()) + (kind == TermKind::Exact ? 1 : 0);
}

// A program of `terms` terms. Exact terms sample at the interpolated texture coordinate of the
// layer's own quad (the one the fixed-function layer draws, so the very same coordinates);
// placed terms at a coordinate computed from the window position over a band-covering quad.
// The glow levels are RGB: every sample's alpha is 1, so a term's alpha is its layer's alpha.
std::string fragmentSource(int terms, TermKind kind, bool glsl130) {
    const bool placed = kind != TermKind::Exact;
    std::string s = glsl130 ? kHead130 : kHead110;
    s += "uniform sampler2D level[" + std::to_string(terms) + "];\n";
    s += varyingDeclarations(termVaryings(terms, kind), glsl130, "in");
    s += "void main() {\n    vec2 p = gl_FragCoord.xy;\n";
    s += placed ? "    vec4 sum = vec4(0.0);\n" : "    vec4 sum = vec4(0.0, 0.0, 0.0, vAlphaSum);\n";
    for (int j = 0; j < terms; ++j) {
        const std::string m = "vMap" + std::to_string(j);
        const std::string coordinate =
            placed ? "vec2(p.x * " + m + ".x + " + m + ".y, p.y * " + m + ".z + " + m + ".w)" : "gl_TexCoord[0].st";
        s += termSource(j, terms, coordinate, kind);
    }
    s += "    gl_FragColor = min(sum, 255.0) / 255.0;\n}\n";
    return s;
}

// ftransform: the very position the fixed-function pipeline computes. The terms' uniforms,
// passed on to the fragment program.
std::string vertexSource(int terms, TermKind kind, bool glsl130) {
    const std::string n = std::to_string(terms);
    std::string s = glsl130 ? "#version 130\n" : "#version 110\n";
    if (kind == TermKind::Exact) {
        s += "uniform vec4 weight[" + n + "];  // alpha a / 255, count a, alpha b / 255, count b\n";
        s += "uniform float alphaSum;         // the alpha channel's part of every term\n";
    } else {
        s += "uniform vec4 weight[" + n + "];  // alpha / 255, count, alpha channel's part\n";
        s += "uniform vec4 map[" + n + "];     // s = x * map.x + map.y, t = y * map.z + map.w (window pixels)\n";
        if (kind == TermKind::Placed)
            s += "uniform vec4 rect[" + n + "];    // covered: x0 <= x < x1, y0 <= y < y1 (window pixels)\n";
    }
    const std::vector<Varying> varyings = termVaryings(terms, kind);
    s += varyingDeclarations(varyings, glsl130, "out");
    s += "void main() {\n    gl_Position = ftransform();\n";
    if (kind == TermKind::Exact) s += "    gl_TexCoord[0] = gl_MultiTexCoord0;\n";
    for (const Varying& v : varyings) s += "    " + v.name + " = " + v.value + ";\n";
    return s + "}\n";
}

BandProgram::~BandProgram() {
    if (program != 0) glDeleteProgram(program);
}

std::unique_ptr<BandProgram> BandProgram::build(int terms, TermKind kind, bool glsl130) {
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource(terms, kind, glsl130));
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource(terms, kind, glsl130));
    if (vertex == 0 || fragment == 0) {
        if (vertex != 0) glDeleteShader(vertex);
        if (fragment != 0) glDeleteShader(fragment);
        return nullptr;
    }
    auto p = std::make_unique<BandProgram>();
    p->terms = terms;
    p->program = glCreateProgram();
    glAttachShader(p->program, vertex);
    glAttachShader(p->program, fragment);
    glLinkProgram(p->program);
    glDeleteShader(vertex);  // both freed with the program
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(p->program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) return nullptr;
    p->level = glGetUniformLocation(p->program, "level");
    p->map = glGetUniformLocation(p->program, "map");
    p->rect = glGetUniformLocation(p->program, "rect");
    p->weight = glGetUniformLocation(p->program, "weight");
    p->alphaSum = glGetUniformLocation(p->program, "alphaSum");
    return p;
}

void BandProgram::setUnits(const GLint* units) const {
    glUniform1iv(level, terms, units);
}

void BandProgram::setExactTerms(const ExactWeight* weights, int sum) const {
    glUniform4fv(weight, terms, &weights->scale);
    glUniform1f(alphaSum, static_cast<float>(sum));
}

void BandProgram::setPlacedTerms(const TextureMap* maps, const WindowRect* rects, const PlacedWeight* weights) const {
    glUniform4fv(map, terms, &maps->sScale);
    if (testsRectangles()) glUniform4fv(rect, terms, &rects->left);
    glUniform4fv(weight, terms, &weights->scale);
}

std::unique_ptr<BandPrograms> BandPrograms::build(const GlCapabilities& capabilities) {
    if (capabilities.version.es || !capabilities.version.atLeast(2, 0) || !loadEntryPoints(capabilities)) return nullptr;
    const bool glsl130 = capabilities.shadingLanguage.atLeast(1, 30);
    if (capabilities.maxTextureImageUnits < kBandLevelCount) return nullptr;
    const int varyingFloats = capabilities.maxVaryingComponents;
    // A GL promises as few as 32 varying components (GL 2.0), 60 or 64 (GL 3 and 4), and llvmpipe
    // has 128: the programs that do not fit are left out, and so is one that does not link for
    // another reason of the GL's, as long as each kind keeps its one-term program; largestFitting
    // then draws with the largest left. The sums are the same to the bit, in more draws.
    auto programs = std::make_unique<BandPrograms>();
    auto buildFitting = [&](int terms, TermKind kind, BandProgramList& list) {
        if (terms > 1 && varyingFloats > 0 && varyingVectors(terms, kind) * 4 > varyingFloats) return;
        if (auto p = BandProgram::build(terms, kind, glsl130)) list.push_back(std::move(p));
    };
    // Largest first (largestFitting).
    for (int terms = kMostExactTerms; terms >= 1; --terms) buildFitting(terms, TermKind::Exact, programs->exact_);
    for (int terms : kPlacedTerms) buildFitting(terms, TermKind::Placed, programs->placed_);
    for (int terms : kCoveringTerms) buildFitting(terms, TermKind::Covering, programs->covering_);
    for (const BandProgramList* list : {&programs->exact_, &programs->placed_, &programs->covering_})
        if (list->empty() || list->back()->terms != 1) return nullptr;
    return programs;
}

const BandProgram& largestFitting(const BandProgramList& programs, std::size_t left) {
    for (const auto& candidate : programs)
        if (static_cast<std::size_t>(candidate->terms) <= left) return *candidate;
    return *programs.back();
}

}  // namespace render
