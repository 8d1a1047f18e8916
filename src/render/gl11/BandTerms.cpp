/*
 * Models the fixed-function band's 8-bit blend and quad placement on the CPU, then sorts a frame's
 * band layers into terms. planTerms routes each layer by its level's texel peak and its offset.
 * Layers whose colour rounds away become alpha-only flat quads; layers without offset join an
 * ExactDraw keyed by scale; the rest become placed terms, merged when level, alpha, map and
 * rectangle match. termReach lays the plan out in term order, and each TermReach is tested per
 * tile against a level's TexelMaxima.
 */
#include "render/gl11/BandTerms.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/SceneSetup.h"

namespace render {

namespace {

// The rasteriser places vertices on a grid of 1/256 pixel.
constexpr double kSubpixels = 256.0;
// The band starts this many rows above the window's bottom and ends as many below its top.
constexpr int kBarRows = effects::kLetterboxRows / 2;

// nearbyint follows the current rounding mode, which is ties-to-even by default. E.g. 10.3 * 256 =
// 2636.8 becomes 2637, giving 10.30078125.
float snapToGrid(double x) {
    return static_cast<float>(std::nearbyint(x * kSubpixels) / kSubpixels);
}

}  // namespace

// Splitting z into whole and fraction lets exact halves go to the even level. E.g. c = 0.5 gives z
// = 127.5 and n = 127, which is odd, so the result is 128.
int frameBufferLevel(float c) {
    const float z = std::clamp(c, 0.0f, 1.0f) * 255.0f;
    const float f = std::floor(z);
    const float d = z - f;
    const int n = static_cast<int>(f);
    if (d > 0.5f) return n + 1;
    if (d < 0.5f) return n;
    return n + (n & 1);
}

// Shifts stand in for the division: adding t >> 8 makes the shift divide by about 255 rather than
// 256, and 0x80 rounds. E.g. 255 * 255 = 65025 gives (65025 + 254 + 128) >> 8 = 255, and 128 * 128
// gives 64.
int blendProduct(int s, int a) {
    const int t = s * a;
    return (t + (t >> 8) + 0x80) >> 8;
}

// E.g. alpha 0.5 gives a = 128, a scale of 128 / 255 and an alphaTerm of 64.
BlendAlpha blendAlpha(float alpha) {
    const int a = frameBufferLevel(alpha);
    return {static_cast<float>(a) / 255.0f, blendProduct(a, a)};
}

LayerFog layerFogOf(const content::StarSpherePlan& sky) {
    // Linear fog from 1 to the end, on for the whole frame; the GL keeps its colour clamped.
    constexpr float start = 1.0f;
    const float end = sky.fogEnd;
    LayerFog fog;
    fog.on = true;
    // Equal ends would divide by zero, so that case is taken as 1 or 0 by the sign of end. E.g.
    // end 3 gives 1.5, clamped to 1 (no fog). End 0.5 gives -1, clamped to 0, so the whole colour
    // becomes the fog's.
    const float factor = end == start ? (end > 0 ? 1.0f : 0.0f) : std::clamp(end / (end - start), 0.0f, 1.0f);
    fog.keep = factor;
    for (int c = 0; c < 3; ++c) fog.add[c] = (1.0f - factor) * std::clamp(sky.fogColour[c], 0.0f, 1.0f);
    return fog;
}

bool layerAddsNothing(float alpha, int peak, const LayerFog& fog) {
    const int a = frameBufferLevel(alpha);
    if (a == 0) return true;  // the sample's alpha (at most 1) times alpha rounds to 0
    // The brightest sample the layer can have, fogged (its components at most the peak's and the
    // fog's largest), as the frame buffer takes it; the blend's product rounds to 0 below 128.
    const float add = std::max({fog.add[0], fog.add[1], fog.add[2]});
    const int sample = frameBufferLevel(fog.keep * static_cast<float>(std::clamp(peak, 0, 255)) / 255.0f + add);
    // This test is exact: for t = sample * a below 128, t >> 8 is 0 and t + 128 < 256, so
    // blendProduct gives 0. E.g. a = 40 with sample 3 gives 120 (nothing added), and with sample 4
    // gives 160.
    return sample * a < 128;
}

bool sameBits(const TextureMap& a, const TextureMap& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameBits(const WindowRect& a, const WindowRect& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Inverts the layer's scale and translate inside the letterbox viewport so that s and t become
// linear in window position. E.g. scale 1 with no offset in a 640-wide window gives sx = 640 and
// cx = 320, so sScale = 1/640, sOffset = 0 and the quad spans x 0 .. 640.
LayerPlacement placeLayer(const BandLayer& layer, int width, int height) {
    const double w = width, h = height;
    const double vx = 0, vy = kBarRows, vw = width, vh = height - effects::kLetterboxRows;
    const double sx = static_cast<double>(static_cast<float>(w * layer.scaleX));  // as glScalef gets it
    const double sy = static_cast<double>(static_cast<float>(h * layer.scaleY));
    const double cx = layer.offsetX + static_cast<double>(static_cast<float>(w * 0.5f));
    const double cy = layer.offsetY + static_cast<double>(static_cast<float>(h * 0.5f));
    LayerPlacement p;
    // Layer space x = cx + sx (u - 0.5) lands at window x = vx + x vw / w; s = u.
    p.map.sScale = static_cast<float>(w / (vw * sx));
    p.map.sOffset = static_cast<float>(0.5 - (cx + vx * w / vw) / sx);
    // Layer space y = cy + sy (v - 0.5) (y down) lands at window y = vy + vh (1 - y / h); t = 1 - v.
    p.map.tScale = static_cast<float>(h / (vh * sy));
    p.map.tOffset = static_cast<float>(0.5 - (h - cy + vy * h / vh) / sy);
    const double x0 = vx + (cx - 0.5 * sx) * vw / w, x1 = vx + (cx + 0.5 * sx) * vw / w;
    const double y0 = vy + vh * (1 - (cy - 0.5 * sy) / h), y1 = vy + vh * (1 - (cy + 0.5 * sy) / h);
    // min and max keep left <= right and bottom <= top even under a negative scale.
    p.rect.left = snapToGrid(std::min(x0, x1));
    p.rect.right = snapToGrid(std::max(x0, x1));
    p.rect.bottom = snapToGrid(std::min(y0, y1));
    p.rect.top = snapToGrid(std::max(y0, y1));
    return p;
}

bool coversBand(const BandLayer& placement, int width, int height) {
    const WindowRect rect = placeLayer(placement, width, height).rect;
    return rect.left <= -1.0f && rect.right >= width + 1.0f && rect.bottom <= kBarRows - 1.0f &&
           rect.top >= height - kBarRows + 1.0f;
}

// Pixel centres lie at x + 0.5 and the rectangle is half-open. So left <= 0.5 takes in the first
// column and right > width - 0.5 the last; rows are tested the same way at the band's edges.
bool countsAllOverBand(const WindowRect& rect, int width, int height) {
    const float bandBottom = kBarRows, bandTop = static_cast<float>(height - kBarRows);
    return rect.left <= 0.5f && rect.right > width - 0.5f && rect.bottom <= bandBottom + 0.5f &&
           rect.top > bandTop - 0.5f;
}

// Alphas are compared with float ==. A refused layer becomes a placed term in planTerms.
bool AlphaClasses::add(float layerAlpha) {
    if (count > 0 && alpha == layerAlpha) {
        count += 1;
    } else if (count == 0) {
        alpha = layerAlpha;
        count = 1;
    } else if (otherCount == 0 || otherAlpha == layerAlpha) {
        otherAlpha = layerAlpha;
        otherCount += 1;
    } else {
        return false;
    }
    return true;
}

// E.g. five layers at 0.5 and one at 1 give 5 * 64 + 255 = 575, which is left unclamped.
int AlphaClasses::alphaTerm() const {
    int sum = 0;
    if (count > 0) sum += static_cast<int>(count) * blendAlpha(alpha).alphaTerm;
    if (otherCount > 0) sum += static_cast<int>(otherCount) * blendAlpha(otherAlpha).alphaTerm;
    return sum;
}

int PlacedTerm::alphaTerm() const {
    return count * blendAlpha(alpha).alphaTerm;
}

// Only offset and scale are compared, so layers of different levels at one placement merge. Sums
// may pass 255.
void addFlat(std::vector<FlatLayer>& flat, const FlatLayer& layer) {
    const BandLayer& l = layer.placement;
    const auto same = std::find_if(flat.begin(), flat.end(), [&](const FlatLayer& f) {
        const BandLayer& p = f.placement;
        return p.offsetX == l.offsetX && p.offsetY == l.offsetY && p.scaleX == l.scaleX && p.scaleY == l.scaleY;
    });
    if (same == flat.end()) {
        flat.push_back(layer);
        return;
    }
    same->alphaTerm += layer.alphaTerm;
    for (int c = 0; c < 3; ++c) same->colour[c] += layer.colour[c];
}

TermPlan planTerms(const std::vector<BandLayer>& layers, int width, int height,
                   const std::array<int, kBandLevelCount>& peaks) {
    TermPlan plan;
    for (const BandLayer& layer : layers) {
        const float alpha = std::clamp(layer.alpha, 0.0f, 1.0f);
        // LayerFog{} means no fog, so only the level's peak decides. layer.level must lie in 0 ..
        // kBandLevelCount - 1, because it indexes peaks unchecked.
        if (layerAddsNothing(alpha, peaks[static_cast<std::size_t>(layer.level)], LayerFog{})) {
            const int alphaTerm = blendAlpha(alpha).alphaTerm;
            // A zero alpha term adds nothing to the alpha channel either, so the layer is dropped.
            if (alphaTerm > 0) addFlat(plan.alphaOnly, {layer, alphaTerm});
            continue;
        }
        if (layer.offsetX == 0 && layer.offsetY == 0) {
            auto draw = std::find_if(plan.exact.begin(), plan.exact.end(), [&](const ExactDraw& d) {
                return d.scaleX == layer.scaleX && d.scaleY == layer.scaleY;
            });
            if (draw == plan.exact.end()) {
                plan.exact.push_back(ExactDraw{layer.scaleX, layer.scaleY, {}});
                // push_back may reallocate, so the iterator is taken again.
                draw = plan.exact.end() - 1;
            }
            // When both of the level's classes hold other alphas, the layer falls through to a
            // placed term.
            if (draw->levels[static_cast<std::size_t>(layer.level)].add(alpha)) continue;
        }
        const LayerPlacement place = placeLayer(layer, width, height);
        const auto same = std::find_if(plan.placed.begin(), plan.placed.end(), [&](const PlacedTerm& other) {
            return other.level == layer.level && other.alpha == alpha && sameBits(other.map, place.map) &&
                   sameBits(other.rect, place.rect);
        });
        if (same != plan.placed.end()) {
            same->count += 1;
            continue;
        }
        plan.placed.push_back(PlacedTerm{layer.level, place.map, place.rect, alpha, 1, layer});
    }
    return plan;
}

// Exact draws contribute nothing here.
std::vector<FlatLayer> alphaChannelLayers(const TermPlan& plan) {
    std::vector<FlatLayer> flat = plan.alphaOnly;
    for (const PlacedTerm& term : plan.placed) {
        const int alphaPart = term.alphaTerm();
        if (alphaPart > 0) addFlat(flat, {term.placement, alphaPart});
    }
    return flat;
}

// keep is not read, so this fits a fog that replaces the colour. E.g. fog add 1 and alpha 0.5 give
// a = 128, a colour of 128 per channel and an alphaTerm of 64.
std::vector<FlatLayer> foggedLayers(const std::vector<BandLayer>& layers, const LayerFog& fog) {
    int fogLevel[3];
    for (int c = 0; c < 3; ++c) fogLevel[c] = frameBufferLevel(fog.add[c]);
    std::vector<FlatLayer> flat;
    for (const BandLayer& layer : layers) {
        const int a = frameBufferLevel(layer.alpha);
        if (a == 0) continue;
        FlatLayer f{layer, blendProduct(a, a)};
        for (int c = 0; c < 3; ++c) f.colour[c] = blendProduct(fogLevel[c], a);
        addFlat(flat, f);
    }
    return flat;
}

// Uses the larger class alpha, an upper bound for both classes. E.g. alpha 40 gives a threshold of
// (128 + 39) / 40 = 4, since 4 * 40 reaches 128 and 3 * 40 does not.
bool TermReach::addsIn(const std::array<TexelMaxima, kBandLevelCount>& maxima, int x0, int y0, int x1,
                       int y1) const {
    if (level < 0) return false;
    const double ix0 = std::max<double>(x0, rect.left), ix1 = std::min<double>(x1, rect.right);
    const double iy0 = std::max<double>(y0, rect.bottom), iy1 = std::min<double>(y1, rect.top);
    if (ix0 >= ix1 || iy0 >= iy1 || alpha <= 0) return false;
    // peak * alpha >= 128 for the smallest peak of at least (128 + alpha - 1) / alpha.
    return maxima[static_cast<std::size_t>(level)].reaches(map.s(ix0), map.s(ix1), map.t(iy0), map.t(iy1),
                                                           (128 + alpha - 1) / alpha);
}

bool TermReach::sameIn(const std::array<TexelMaxima, kBandLevelCount>& maxima, int x0, int y0, int x1, int y1,
                       int* sum) const {
    // The rectangle must contain the whole tile, not just overlap it.
    if (level < 0 || rect.left > x0 || rect.right < x1 || rect.bottom > y0 || rect.top < y1) return false;
    const TexelMaxima& m = maxima[static_cast<std::size_t>(level)];
    int colour[3];
    // The coordinates in single precision (whole pixels times the map's floats).
    const auto s = [this](int x) { return static_cast<float>(x) * map.sScale + map.sOffset; };
    const auto t = [this](int y) { return static_cast<float>(y) * map.tScale + map.tOffset; };
    if (!m.uniform(colour) || !m.inside(s(x0), s(x1), t(y0), t(y1))) return false;
    // Adds to sum, which needs three ints, rather than setting it. A class with count 0 adds
    // nothing.
    for (int k = 0; k < 2; ++k)
        for (int c = 0; c < 3; ++c) sum[c] += counts[k] * blendProduct(colour[c], alphas[k]);
    return true;
}

// Slots start at level -1, and exact-draw levels without layers keep that value, so the numbering
// never shifts.
std::vector<TermReach> termReach(const TermPlan& plan, int width, int height) {
    std::vector<TermReach> reach(plan.termCount());
    for (std::size_t d = 0; d < plan.exact.size(); ++d) {
        const ExactDraw& draw = plan.exact[d];
        for (int i = 0; i < kBandLevelCount; ++i) {
            const AlphaClasses& w = draw.levels[static_cast<std::size_t>(i)];
            if (!w.any()) continue;
            TermReach& r = reach[d * kBandLevelCount + static_cast<std::size_t>(i)];
            r.level = i;
            r.alphas[0] = w.count > 0 ? frameBufferLevel(w.alpha) : 0;
            r.alphas[1] = w.otherCount > 0 ? frameBufferLevel(w.otherAlpha) : 0;
            r.counts[0] = static_cast<int>(w.count);
            r.counts[1] = static_cast<int>(w.otherCount);
            r.alpha = std::max(r.alphas[0], r.alphas[1]);
            const LayerPlacement place = placeLayer({i, 0.0f, 0.0f, 0.0f, draw.scaleX, draw.scaleY}, width, height);
            r.map = place.map;
            r.rect = place.rect;
        }
    }
    for (std::size_t k = 0; k < plan.placed.size(); ++k) {
        const PlacedTerm& s = plan.placed[k];
        TermReach& r = reach[plan.firstPlaced() + k];
        r.level = s.level;
        // A placed term has one class, so alphas[1] and counts[1] stay 0.
        r.alpha = r.alphas[0] = frameBufferLevel(s.alpha);
        r.counts[0] = s.count;
        r.map = s.map;
        r.rect = s.rect;
    }
    return reach;
}

bool sampledBy(const std::vector<TermReach>& reach, int level) {
    return std::any_of(reach.begin(), reach.end(), [level](const TermReach& r) { return r.level == level; });
}

}  // namespace render
