/*
 * Decides whether a frame's fog can be folded into vertex colours, and computes the folded corner
 * colours, working the fog factor in double.
 */
#include "render/gl11/SpriteFog.h"

#include <algorithm>
#include <cmath>

namespace render {

std::optional<LinearFog> foldableFogOf(const content::StarSpherePlan& sky) {
    const LinearFog fog{1.0f, sky.fogEnd};
    // The GL keeps the colour clamped to 0 .. 1: only black folds.
    for (int c = 0; c < 3; ++c)
        if (std::clamp(sky.fogColour[c], 0.0f, 1.0f) != 0.0f) return std::nullopt;
    // The negated test also rejects a NaN end.
    if (!(fog.end > fog.start)) return std::nullopt;
    return fog;
}

std::optional<CornerColours> foldFog(const LinearFog& fog, const std::array<float, 4>& colour,
                                     const std::array<float, 4>& eyeZ) {
    const double range = static_cast<double>(fog.end) - fog.start;
    if (!(range > 0.0)) return std::nullopt;
    CornerColours colours{};
    for (int k = 0; k < 4; ++k) {
        const double distance = std::fabs(static_cast<double>(eyeZ[k]));
        if (!(distance >= fog.start && distance <= fog.end)) return std::nullopt;
        // Start 1, end 5, a corner at depth 3: factor (5 - 3) / 4 = 0.5, so a red of 0.8 becomes
        // 0.4; alpha is only clamped, since fog leaves it alone.
        const double factor = (fog.end - distance) / range;
        for (int c = 0; c < 3; ++c) colours[k][c] = static_cast<float>(std::clamp(colour[c], 0.0f, 1.0f) * factor);
        colours[k][3] = std::clamp(colour[3], 0.0f, 1.0f);
    }
    return colours;
}

}  // namespace render
