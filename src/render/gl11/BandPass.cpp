#include "render/gl11/BandPass.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "effects/SceneSetup.h"
#include "effects/ScreenLayers.h"
#include "render/GlCapabilities.h"
#include "render/gl11/BandPrograms.h"
#include "render/gl11/BandTerms.h"
#include "render/gl11/BandTiles.h"

namespace render {

namespace {

using bandgl::glActiveTexture;
using bandgl::glUseProgram;

constexpr int kBarRows = effects::kLetterboxRows / 2;
// The side of the band tiles, each drawing the terms that add something there: a quarter of
// llvmpipe's 64-pixel bins (docs/perf-notes.md).
constexpr int kTileSide = 32;
// A level's texel maxima are kept in blocks, about this many across.
constexpr int kMaximaColumns = 64;

// The unit square as drawLetterboxLayer emits it: texture t = 1 at y = 0 (the top, y down).
void drawUprightUnitQuad() {
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(1.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(1.0f, 1.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, 1.0f);
    glEnd();
}

// A layer's quad through the very transforms drawLetterboxLayer applies (angle 0).
void drawLayerQuad(float offsetX, float offsetY, float scaleX, float scaleY, int width, int height) {
    glPushMatrix();
    glTranslatef(offsetX, offsetY, 0.0f);
    glTranslatef(width * 0.5f, height * 0.5f, 0.0f);
    glScalef(width * scaleX, height * scaleY, 1.0f);
    glRotatef(0.0f, 0.0f, 0.0f, 1.0f);
    glTranslatef(-0.5f, -0.5f, 0.0f);
    drawUprightUnitQuad();
    glPopMatrix();
}

// Flat, unfogged, untextured quads placed as drawLetterboxLayer places them (its rasterisation,
// so the same pixels), each adding its colour and its alpha term (saturated at 255). The layers
// that cover the whole band are summed into one quad over the band.
void drawFlatLayers(const std::vector<FlatLayer>& layers, int width, int height, const LayerFog& fog) {
    if (layers.empty()) return;
    std::vector<FlatLayer> flat;
    FlatLayer band{{0, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f}, 0};  // exactly the band
    bool anyCovering = false;
    for (const FlatLayer& f : layers) {
        if (!coversBand(f.placement, width, height)) {
            flat.push_back(f);
            continue;
        }
        anyCovering = true;
        band.alphaTerm += f.alphaTerm;
        for (int c = 0; c < 3; ++c) band.colour[c] += f.colour[c];
    }
    if (anyCovering) addFlat(flat, band);
    glDisable(GL_FOG);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    for (const FlatLayer& f : flat) {
        const BandLayer& l = f.placement;
        const auto level = [](int sum) { return static_cast<GLubyte>(std::min(sum, 255)); };
        glColor4ub(level(f.colour[0]), level(f.colour[1]), level(f.colour[2]), level(f.alphaTerm));
        drawLayerQuad(l.offsetX, l.offsetY, l.scaleX, l.scaleY, width, height);
    }
    if (fog.on) glEnable(GL_FOG);
}

// A band tile (window pixels x0 <= x < x1, y0 <= y < y1) and the colour its terms that add one
// colour all over it add together, in the order of TexelMaxima's bytes (BGR).
struct FlatTile {
    int x0, y0, x1, y1;
    int sum[3];
};

// The tiles' colours added as flat quads on the tiles' pixel edges (each pixel covered once),
// one draw; a sum over 255 saturates as the terms would. Untextured, unfogged, alpha 0, in the
// state of drawFlatLayers (smooth shading: a quad's corners have one colour), whose machine code
// the GL made at start-up (warmUp). Leaves the screen ortho.
void drawFlatTiles(const std::vector<FlatTile>& tiles, int width, int height, const LayerFog& fog) {
    if (tiles.empty()) return;
    glDisable(GL_FOG);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    // Window pixels over the band viewport.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width, kBarRows, height - kBarRows, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glBegin(GL_QUADS);
    for (const FlatTile& t : tiles) {
        const auto level = [&t](int c) { return static_cast<GLubyte>(std::min(t.sum[c], 255)); };
        glColor4ub(level(2), level(1), level(0), 0);
        glVertex2i(t.x0, t.y0);
        glVertex2i(t.x1, t.y0);
        glVertex2i(t.x1, t.y1);
        glVertex2i(t.x0, t.y1);
    }
    glEnd();
    effects::setScreenOrtho(width, height);
    if (fog.on) glEnable(GL_FOG);
}

// The two groups of a plan's terms, drawn apart: the exact draws' and the placed terms'.
enum class TermGroup { Exact, Placed };

// Which terms each band tile draws: those that can add a level there (TermReach::addsIn), less
// those that add one colour all over it (TermReach::sameIn: a level of one colour, as in the end
// fade), whose colours the tile's flat quad brings instead.
class TileTerms {
public:
    TileTerms(const TermPlan& plan, const std::vector<TermReach>& reach,
              const std::array<TexelMaxima, kBandLevelCount>& maxima, int width, int height)
        : reach_(reach),
          maxima_(maxima),
          height_(height),
          firstPlaced_(plan.firstPlaced()),
          columns_((width + kTileSide - 1) / kTileSide),
          terms_(static_cast<std::size_t>(columns_) *
                 static_cast<std::size_t>((height - kBarRows + kTileSide - 1) / kTileSide + 1)),
          known_(terms_.size()) {}

    // The terms of `group` the tile x0 <= x < x1, y0 <= y < y1 draws, numbered as TermPlan
    // says; the other group's stay false. Each tile's terms are worked out for the first group
    // that asks and kept for the second.
    std::vector<bool> live(TermGroup group, int x0, int y0, int x1, int y1) {
        // A tile is found by its column and by its row counted down from the window's top, the
        // edge the tile rows are aligned on (tileRects): x0 / side, and (height - y0) / side
        // rounded up, which tells the clipped bottom row from the one above it.
        const std::size_t tile =
            static_cast<std::size_t>((height_ - y0 + kTileSide - 1) / kTileSide) * static_cast<std::size_t>(columns_) +
            static_cast<std::size_t>(x0 / kTileSide);
        std::vector<bool>& terms = terms_[tile];
        if (!known_[tile]) {
            terms.resize(reach_.size());
            int same[3] = {};
            for (std::size_t k = 0; k < reach_.size(); ++k)
                terms[k] = reach_[k].addsIn(maxima_, x0, y0, x1, y1) && !reach_[k].sameIn(maxima_, x0, y0, x1, y1, same);
            if (same[0] > 0 || same[1] > 0 || same[2] > 0) flat_.push_back({x0, y0, x1, y1, {same[0], same[1], same[2]}});
            known_[tile] = true;
        }
        std::vector<bool> live(terms.size());
        const std::size_t from = group == TermGroup::Exact ? 0 : std::min(firstPlaced_, terms.size());
        const std::size_t to = group == TermGroup::Exact ? std::min(firstPlaced_, terms.size()) : terms.size();
        for (std::size_t k = from; k < to; ++k) live[k] = terms[k];
        return live;
    }

    // The tiles some terms add one colour all over, as asked so far.
    const std::vector<FlatTile>& flatTiles() const { return flat_; }

private:
    const std::vector<TermReach>& reach_;
    const std::array<TexelMaxima, kBandLevelCount>& maxima_;
    int height_;
    std::size_t firstPlaced_;
    int columns_;
    std::vector<std::vector<bool>> terms_;
    std::vector<bool> known_;
    std::vector<FlatTile> flat_;
};

// The rectangles of tiles that draw the same terms, in sets drawn together: each exact rectangle
// alone (the exact terms' quads are the layers'), the placed rectangles that draw the same terms
// in one set.
std::vector<std::vector<const TileRect*>> drawSets(const std::vector<TileRect>& rects, TermGroup group) {
    std::vector<std::vector<const TileRect*>> sets;
    for (const TileRect& r : rects) {
        const auto same =
            group == TermGroup::Exact
                ? sets.end()
                : std::find_if(sets.begin(), sets.end(),
                               [&](const std::vector<const TileRect*>& set) { return set.front()->live == r.live; });
        if (same == sets.end())
            sets.push_back({&r});
        else
            same->push_back(&r);
    }
    return sets;
}

// Scissors the GL to the rectangle that holds every rectangle of `set`.
void scissorAround(const std::vector<const TileRect*>& set) {
    int x0 = set.front()->x0, y0 = set.front()->y0, x1 = set.front()->x1, y1 = set.front()->y1;
    for (const TileRect* r : set)
        x0 = std::min(x0, r->x0), y0 = std::min(y0, r->y0), x1 = std::max(x1, r->x1), y1 = std::max(y1, r->y1);
    glScissor(x0, y0, x1 - x0, y1 - y0);
}

// The levels an exact draw samples where `live` keeps them, and the alpha channel's part of all
// its terms.
struct ExactDrawTerms {
    int levels[kBandLevelCount];
    std::size_t count = 0;
    int alphaSum = 0;
};
ExactDrawTerms liveTerms(const ExactDraw& draw, const std::vector<bool>& live, std::size_t first) {
    ExactDrawTerms terms;
    for (int i = 0; i < kBandLevelCount; ++i) {
        const AlphaClasses& w = draw.levels[static_cast<std::size_t>(i)];
        terms.alphaSum += w.alphaTerm();
        if (w.any() && live[first + static_cast<std::size_t>(i)]) terms.levels[terms.count++] = i;
    }
    return terms;
}

// An exact draw's live terms on its layers' quad, exactly as drawLetterboxLayer places it,
// texture coordinates included, by the largest programs that fit. The first draw brings the
// alpha channel's part of all its terms.
void drawExactQuad(const ExactDraw& draw, const ExactDrawTerms& terms, const BandProgramList& programs, int width,
                   int height) {
    std::size_t next = 0;
    while (next < terms.count) {
        const BandProgram& p = largestFitting(programs, terms.count - next);
        GLint units[kBandLevelCount];
        ExactWeight weights[kBandLevelCount] = {};
        for (int j = 0; j < p.terms; ++j) {
            const int level = terms.levels[next + static_cast<std::size_t>(j)];
            const AlphaClasses& w = draw.levels[static_cast<std::size_t>(level)];
            units[j] = level;
            if (w.count != 0) weights[j].scale = blendAlpha(w.alpha).scale, weights[j].count = w.count;
            if (w.otherCount != 0)
                weights[j].otherScale = blendAlpha(w.otherAlpha).scale, weights[j].otherCount = w.otherCount;
        }
        p.use();
        p.setUnits(units);
        p.setExactTerms(weights, next == 0 ? terms.alphaSum : 0);
        drawLayerQuad(0.0f, 0.0f, draw.scaleX, draw.scaleY, width, height);
        next += static_cast<std::size_t>(p.terms);
    }
}

// The exact terms `live` keeps, within the current scissor rectangle, then the alpha channel's
// part of the exact draws left out whole, flat.
void drawExactTerms(const TermPlan& plan, const std::vector<bool>& live, const BandProgramList& programs, int width,
                    int height, const LayerFog& fog) {
    std::vector<FlatLayer> flat;
    for (std::size_t d = 0; d < plan.exact.size(); ++d) {
        const ExactDraw& draw = plan.exact[d];
        const ExactDrawTerms terms = liveTerms(draw, live, d * kBandLevelCount);
        if (terms.count == 0 && terms.alphaSum > 0)
            flat.push_back({{0, 0.0f, 0.0f, 0.0f, draw.scaleX, draw.scaleY}, terms.alphaSum});
        drawExactQuad(draw, terms, programs, width, height);
    }
    glUseProgram(0);
    drawFlatLayers(flat, width, height, fog);
}

// The window pixels a draw of placed terms covers: x0 <= x < x1, y0 <= y < y1.
struct PixelSpan {
    double x0, x1, y0, y1;
};

// The pixels the terms of a program can count in: the band, or for terms tested against their
// rectangles the union of those to whole pixels (a pixel counts when its centre is inside),
// within the band.
PixelSpan countedPixels(const BandProgram& p, const WindowRect* rects, int width, int height) {
    const float bandBottom = kBarRows, bandTop = static_cast<float>(height - kBarRows);
    if (!p.testsRectangles()) return {0, static_cast<double>(width), bandBottom, bandTop};
    PixelSpan s{1e9, -1e9, 1e9, -1e9};
    for (int j = 0; j < p.terms; ++j) {
        const WindowRect& r = rects[j];
        s.x0 = std::min(s.x0, std::floor(static_cast<double>(r.left)));
        s.x1 = std::max(s.x1, std::ceil(static_cast<double>(r.right)));
        s.y0 = std::min(s.y0, std::floor(static_cast<double>(r.bottom)));
        s.y1 = std::max(s.y1, std::ceil(static_cast<double>(r.top)));
    }
    s.x0 = std::max(s.x0, 0.0), s.x1 = std::min(s.x1, static_cast<double>(width));
    s.y0 = std::max(s.y0, static_cast<double>(bandBottom)), s.y1 = std::min(s.y1, static_cast<double>(bandTop));
    return s;
}

// Each tile rectangle's part of `span`, one draw, in the screen ortho's layer space units.
void drawOverTiles(const PixelSpan& span, const std::vector<const TileRect*>& tiles, int height) {
    const float bandBottom = kBarRows, bandTop = static_cast<float>(height - kBarRows);
    glBegin(GL_QUADS);
    for (const TileRect* tile : tiles) {
        const double tx0 = std::max<double>(span.x0, tile->x0), tx1 = std::min<double>(span.x1, tile->x1);
        const double ty0 = std::max<double>(span.y0, tile->y0), ty1 = std::min<double>(span.y1, tile->y1);
        if (tx0 >= tx1 || ty0 >= ty1) continue;
        // Window row y lies at layer space height (1 - (y - band bottom) / band rows) * height.
        const double rows = bandTop - bandBottom;
        const auto top = static_cast<float>((1.0 - (ty1 - bandBottom) / rows) * height);
        const auto bottom = static_cast<float>((1.0 - (ty0 - bandBottom) / rows) * height);
        glVertex2f(static_cast<float>(tx0), top);
        glVertex2f(static_cast<float>(tx1), top);
        glVertex2f(static_cast<float>(tx1), bottom);
        glVertex2f(static_cast<float>(tx0), bottom);
    }
    glEnd();
}

// Placed terms over `tiles` (quads on the tiles' pixel edges, so that no pixel outside them
// takes the terms), by the largest programs that fit, without their alpha channel's part.
void drawPlaced(const std::vector<PlacedTerm>& terms, const BandProgramList& programs,
                const std::vector<const TileRect*>& tiles, int width, int height) {
    std::size_t next = 0;
    while (next < terms.size()) {
        const BandProgram& p = largestFitting(programs, terms.size() - next);
        GLint units[kMostBandTerms];
        TextureMap maps[kMostBandTerms];
        WindowRect rects[kMostBandTerms];
        PlacedWeight weights[kMostBandTerms];
        for (int j = 0; j < p.terms; ++j) {
            const PlacedTerm& s = terms[next + static_cast<std::size_t>(j)];
            units[j] = s.level;
            maps[j] = s.map;
            rects[j] = s.rect;
            weights[j].scale = blendAlpha(s.alpha).scale;
            weights[j].count = static_cast<float>(s.count);  // the alpha channel's part comes flat
        }
        p.use();
        p.setUnits(units);
        p.setPlacedTerms(maps, rects, weights);
        drawOverTiles(countedPixels(p, rects, width, height), tiles, height);
        next += static_cast<std::size_t>(p.terms);
    }
}

// The placed terms `live` keeps over `tiles`: those of layers covering the whole band by the
// covering programs (no rectangle test), the others by the placed ones.
void drawPlacedTerms(const TermPlan& plan, const std::vector<bool>& live, const BandPrograms& programs,
                     const std::vector<const TileRect*>& tiles, int width, int height) {
    std::vector<PlacedTerm> covering, partial;
    for (std::size_t k = 0; k < plan.placed.size(); ++k) {
        const PlacedTerm& term = plan.placed[k];
        if (!live[plan.firstPlaced() + k]) continue;
        (countsAllOverBand(term.rect, width, height) ? covering : partial).push_back(term);
    }
    drawPlaced(covering, programs.covering(), tiles, width, height);
    drawPlaced(partial, programs.placed(), tiles, width, height);
    glUseProgram(0);
}

}  // namespace

BandPass::BandPass() = default;

BandPass::~BandPass() = default;

std::unique_ptr<BandPass> BandPass::create(const GlCapabilities& capabilities) {
    std::unique_ptr<BandPrograms> programs = BandPrograms::build(capabilities);
    if (!programs) return nullptr;
    std::unique_ptr<BandPass> pass(new BandPass());
    pass->programs_ = std::move(programs);
    // As the render targets are (format, size a power of 2, filter and wrap), so that the
    // programs compiled for the levels serve it too.
    pass->warmUp();
    return pass;
}

// llvmpipe turns a program into machine code at its first draw (with a cold shader cache up to a
// second and a half a program: a stall in the middle of the show the first time a burst or the
// streaks come). One draw of each program in the state compose draws in (blending GL_ONE,
// GL_ONE; RGB levels, linear, clamped) moves it to start-up, and one untextured, unfogged quad
// does the same for the flat layers' and tiles' fixed-function drawing. The draws add nothing
// (every weight and the quad's colour are 0) to one pixel; the GL state is put back by the
// attribute stack, the texture units' bindings and the active unit included.
void BandPass::warmUp() const {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    {
        std::vector<std::unique_ptr<assets::Texture>> levels;
        for (int i = 0; i < kLevelCount; ++i) {
            levels.push_back(std::make_unique<assets::Texture>(2, 2));  // as the content's render targets
            levels.back()->setRepeat(false);
        }
        for (int i = kLevelCount - 1; i >= 0; --i) {
            glActiveTexture(GL_TEXTURE0 + i);
            glBindTexture(GL_TEXTURE_2D, levels[static_cast<std::size_t>(i)]->glName);
        }
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glViewport(0, 0, 1, 1);
        effects::setScreenOrtho(1, 1);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glShadeModel(GL_SMOOTH);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        GLint units[kMostBandTerms];
        for (int i = 0; i < kMostBandTerms; ++i) units[i] = i % kLevelCount;
        for (const BandProgramList* list : {&programs_->exact(), &programs_->placed(), &programs_->covering()}) {
            for (const auto& p : *list) {
                p->use();
                p->setUnits(units);
                drawUprightUnitQuad();
            }
        }
        glUseProgram(0);
        // And the flat quads (drawFlatLayers, drawFlatTiles: the white section and the end fade).
        glDisable(GL_FOG);
        glDisable(GL_TEXTURE_2D);
        glColor4f(0.0f, 0.0f, 0.0f, 0.0f);
        drawUprightUnitQuad();
        glFinish();  // the compiles happen now, not at the first frame
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    glPopAttrib();
}

bool BandPass::accepts(const std::vector<BandLayer>& layers, const std::array<assets::Texture*, kLevelCount>& levels,
                       int width, int height) {
    if (height - effects::kLetterboxRows <= 0 || width <= 0 || layers.empty()) return false;
    for (const assets::Texture* level : levels)
        if (!level || !level->uploaded || level->internalFormat != GL_RGB) return false;
    for (const BandLayer& layer : layers)
        if (layer.level < 0 || layer.level >= kLevelCount) return false;
    return true;
}

void BandPass::readAhead(const std::vector<BandLayer>& layers, const std::array<assets::Texture*, kLevelCount>& levels,
                         int width, int height, const std::array<int, kLevelCount>& peaks, const LayerFog& fog) {
    readAhead_.fill(0);
    if (!accepts(layers, levels, width, height) || fog.keep != 1.0f) return;
    const std::vector<TermReach> reach = termReach(planTerms(layers, width, height, peaks), width, height);
    for (int i = 0; i < kLevelCount; ++i) {
        if (!sampledBy(reach, i)) continue;
        glBindTexture(GL_TEXTURE_2D, levels[i]->glName);
        readBack(i, *levels[i]);
        readAhead_[i] = levels[i]->glName;
    }
}

bool BandPass::compose(const std::vector<BandLayer>& layers, const std::array<assets::Texture*, kLevelCount>& levels,
                       int width, int height, const std::array<int, kLevelCount>& peaks, const LayerFog& fog) {
    // What readAhead read serves this compose only.
    const std::array<unsigned, kLevelCount> readAlready = std::exchange(readAhead_, {});
    if (!accepts(layers, levels, width, height)) return false;

    // A fog that replaces the layers' colour (the white section, the first beat) makes every
    // sample its colour: each layer is a flat quad. A fog between (only before the first beat)
    // is left to the fixed-function layers.
    if (fog.keep != 0.0f && fog.keep != 1.0f) return false;

    effects::setBandViewport(width, height);
    effects::setScreenOrtho(width, height);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);  // each draw adds whole levels, saturating like the layers

    if (fog.keep == 0.0f)
        drawFlatLayers(foggedLayers(layers, fog), width, height, fog);
    else
        sumLayers(layers, levels, width, height, peaks, readAlready, fog);

    // What the last layer drawn by drawLetterboxLayer leaves.
    const BandLayer& last = layers.back();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1.0f, 1.0f, 1.0f, last.alpha);
    levels[static_cast<std::size_t>(last.level)]->bind();
    return true;
}

void BandPass::bindLevels(const std::array<assets::Texture*, kLevelCount>& levels, const std::vector<TermReach>& reach,
                          const std::array<unsigned, kLevelCount>& readAlready) {
    // Level i on texture unit i (units 1 and up serve nothing else: they stay bound).
    for (int i = kLevelCount - 1; i >= 0; --i) {
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, levels[i]->glName);
        if (sampledBy(reach, i) && readAlready[i] != levels[i]->glName) readBack(i, *levels[i]);
    }
}

void BandPass::sumLayers(const std::vector<BandLayer>& layers, const std::array<assets::Texture*, kLevelCount>& levels,
                         int width, int height, const std::array<int, kLevelCount>& peaks,
                         const std::array<unsigned, kLevelCount>& readAlready, const LayerFog& fog) {
    const TermPlan plan = planTerms(layers, width, height, peaks);
    const std::vector<TermReach> reach = termReach(plan, width, height);
    bindLevels(levels, reach, readAlready);

    // The band in rectangles of tiles that draw the same terms of a group, each under its
    // scissor: first the exact terms, then the placed ones. Merged apart, the exact terms (the
    // layers centred on the band) come to a few rectangles where the placed ones (the corner
    // copies) change from tile to tile, and every draw costs the GL's state and binning on the
    // drawing thread, however few pixels it covers. The blend adds, so the order of the draws
    // changes no pixel.
    TileTerms tileTerms(plan, reach, maxima_, width, height);
    // Nothing else scissors: the test is switched off again afterwards.
    glEnable(GL_SCISSOR_TEST);
    for (const TermGroup group : {TermGroup::Exact, TermGroup::Placed}) {
        const std::vector<TileRect> rects =
            tileRects(width, kBarRows, height - kBarRows, height, kTileSide,
                      [&](int x0, int y0, int x1, int y1) { return tileTerms.live(group, x0, y0, x1, y1); });
        for (const std::vector<const TileRect*>& set : drawSets(rects, group)) {
            scissorAround(set);
            const std::vector<bool>& live = set.front()->live;
            if (group == TermGroup::Exact)
                drawExactTerms(plan, live, programs_->exact(), width, height, fog);
            else
                drawPlacedTerms(plan, live, *programs_, set, width, height);
        }
    }
    glDisable(GL_SCISSOR_TEST);

    drawFlatTiles(tileTerms.flatTiles(), width, height, fog);
    // The alpha channel's part of the layers whose colour adds nothing anywhere and of every
    // placed term, wherever it adds colour or not: flat quads on the layers' own places, the
    // layers' rasterisation.
    drawFlatLayers(alphaChannelLayers(plan), width, height, fog);
    glActiveTexture(GL_TEXTURE0);
}

// A level's texels read back into its maxima: 4 bytes a texel, so that no row padding comes in,
// in the order llvmpipe keeps them (BGRA), so that the read is a copy.
void BandPass::readBack(int level, const assets::Texture& texture) {
    const auto w = static_cast<std::size_t>(std::max(texture.width, 0)), h = static_cast<std::size_t>(std::max(texture.height, 0));
    if (w * h == 0) return;
    // Grown only: shrunk for a small level, the buffer would be filled with zeros again for the
    // largest one every frame.
    if (readback_.size() < w * h * 4) readback_.resize(w * h * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, readback_.data());
    maxima_[static_cast<std::size_t>(level)].assign(readback_.data(), texture.width, texture.height,
                                                    texture.width / kMaximaColumns);
}

}  // namespace render
