#pragma once
// The GLSL programs that sum the band's terms (BandTerms), a program for each number of terms a
// draw often takes. Every program rounds each term as the fixed-function blend does (the
// sample's colour to 8 bits, times the 8-bit alpha, rounded to whole levels) and adds whole
// levels, so that the draws, blended with (GL_ONE, GL_ONE), add integers exactly.
//
// Three kinds of term (TermKind): exact terms sample at the interpolated texture coordinate of
// their layer's own quad; placed terms sample over a band-covering quad at a coordinate computed
// from the window position (TextureMap) and count only inside their layer's rectangle
// (WindowRect); covering terms are placed terms whose layers cover the whole band (no rectangle
// to test).
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "render/gl11/BandTerms.h"

namespace render {

struct GlCapabilities;

// The GL 2.0 entry points the programs use, looked up by BandPrograms::build (Windows' opengl32
// exports GL 1.1 only). They carry the GL's names: a file drawing with them declares those it
// calls in its own namespace (using bandgl::glUseProgram; ...), which hides the global
// prototypes there, so that its calls read as plain GL calls.
namespace bandgl {
extern PFNGLACTIVETEXTUREPROC glActiveTexture;
extern PFNGLATTACHSHADERPROC glAttachShader;
extern PFNGLCOMPILESHADERPROC glCompileShader;
extern PFNGLCREATEPROGRAMPROC glCreateProgram;
extern PFNGLCREATESHADERPROC glCreateShader;
extern PFNGLDELETEPROGRAMPROC glDeleteProgram;
extern PFNGLDELETESHADERPROC glDeleteShader;
extern PFNGLGETPROGRAMIVPROC glGetProgramiv;
extern PFNGLGETSHADERIVPROC glGetShaderiv;
extern PFNGLGETUNIFORMLOCATIONPROC glGetUniformLocation;
extern PFNGLLINKPROGRAMPROC glLinkProgram;
extern PFNGLSHADERSOURCEPROC glShaderSource;
extern PFNGLUNIFORM1FPROC glUniform1f;
extern PFNGLUNIFORM1IVPROC glUniform1iv;
extern PFNGLUNIFORM4FVPROC glUniform4fv;
extern PFNGLUSEPROGRAMPROC glUseProgram;
}  // namespace bandgl

enum class TermKind { Exact, Placed, Covering };

// The most terms a program sums (the covering programs' largest).
constexpr int kMostBandTerms = 16;

// One value the vertex program passes on to the fragment program; `value` is its expression of
// the program's uniforms.
struct Varying {
    std::string name, type, value;
};
// The values a program of `terms` terms passes on. Exact terms' weights take a vector a term;
// placed and covering terms' weights go 4 terms to a vector a component (x, y, z: a float up to
// a vec4, the last group as long as its terms), their maps and rectangles a vector a term.
std::vector<Varying> termVaryings(int terms, TermKind kind);
// The varying vectors a program of `terms` terms takes, counting a vector for every varying
// (however few its components: the GL need not pack them) and the exact terms' texture
// coordinate.
int varyingVectors(int terms, TermKind kind);

// The programs' sources, GLSL 1.30 where the GL has it, else 1.10.
std::string vertexSource(int terms, TermKind kind, bool glsl130);
std::string fragmentSource(int terms, TermKind kind, bool glsl130);

// An exact term's weights as its program's `weight` uniform (a vec4) takes them: its two alpha
// classes, each its 8-bit alpha a as a / 255 and its count (0, 0 for a class without layers).
struct ExactWeight {
    float scale = 0.0f, count = 0.0f;
    float otherScale = 0.0f, otherCount = 0.0f;
};
// A placed or covering term's weights: its 8-bit alpha a as a / 255, its count and its alpha
// channel's part (left 0 by the band: that part is drawn flat).
struct PlacedWeight {
    float scale = 0.0f, count = 0.0f;
    float alphaPart = 0.0f;
    float unused = 0.0f;
};
static_assert(std::is_standard_layout_v<ExactWeight> && sizeof(ExactWeight) == 4 * sizeof(float));
static_assert(std::is_standard_layout_v<PlacedWeight> && sizeof(PlacedWeight) == 4 * sizeof(float));

// One linked program of `terms` terms and its uniforms' locations.
struct BandProgram {
    GLuint program = 0;
    int terms = 0;
    GLint level = -1, map = -1, rect = -1, weight = -1, alphaSum = -1;

    BandProgram() = default;
    BandProgram(const BandProgram&) = delete;
    BandProgram& operator=(const BandProgram&) = delete;
    ~BandProgram();

    // Null when the program does not build.
    static std::unique_ptr<BandProgram> build(int terms, TermKind kind, bool glsl130);

    void use() const { bandgl::glUseProgram(program); }
    // Whether its terms count only inside their rectangles (a placed program's).
    bool testsRectangles() const { return rect >= 0; }
    // The texture unit each term samples (`terms` of them). The program must be in use.
    void setUnits(const GLint* units) const;
    // An exact program's terms (`terms` of each) and the alpha channel's part of the draw.
    void setExactTerms(const ExactWeight* weights, int alphaSum) const;
    // A placed or covering program's terms (`terms` of each; rects unread by a covering one).
    void setPlacedTerms(const TextureMap* maps, const WindowRect* rects, const PlacedWeight* weights) const;
};

using BandProgramList = std::vector<std::unique_ptr<BandProgram>>;

// The programs of each kind, largest first, down to one of one term.
class BandPrograms {
public:
    // Has the GL compile the programs (the GL context must be current). Programs that take more
    // varying components than the GL has are left out, and so is a program of several terms that
    // does not build: the band then takes more draws for the same sums. Null when the GL offers
    // no GLSL (a desktop GL below 2.0), has fewer than nine texture image units, or a program of
    // one term does not build.
    static std::unique_ptr<BandPrograms> build(const GlCapabilities& capabilities);

    const BandProgramList& exact() const { return exact_; }        // 9 levels down to 1 on a layer's own quad
    const BandProgramList& placed() const { return placed_; }      // placed terms over the band, 8 down to 1
    const BandProgramList& covering() const { return covering_; }  // covering terms, 16 down to 1

private:
    BandProgramList exact_, placed_, covering_;
};

// The largest of `programs` (largest first, the last of one term) with at most `left` terms.
const BandProgram& largestFitting(const BandProgramList& programs, std::size_t left);

}  // namespace render
