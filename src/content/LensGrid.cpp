/*
 * Fills the lens grid row by row: each point sits at (i/32, j/32) and takes its texture coordinate
 * from the same ray out of the centre, at distance d times d·strength inside radius 1/strength and
 * at d outside.
 */
#include "content/LensGrid.h"

#include <cmath>

namespace content {

void buildLensGrid(float centreX, float centreY, float strength, LensGrid& grid) {
    const float radius = 1.0f / strength;
    for (int j = 0; j < kLensGridSide; ++j) {
        for (int i = 0; i < kLensGridSide; ++i) {
            const float x = i / 32.0f;
            const float y = j / 32.0f;
            const float dx = x - centreX;
            const float dy = y - centreY;
            const float d = std::sqrt(dx * dx + dy * dy);
            LensGridPoint& p = grid[j][i];
            p.x = x;
            p.y = y;
            p.moved = d == 0.0f || radius > d;
            // A point exactly on the centre has no direction, so it takes the centre itself.
            if (d == 0.0f) {
                p.s = centreX;
                p.t = centreY;
                continue;
            }
            const float f = radius > d ? d * strength : 1.0f;
            p.s = centreX + (dx / d) * d * f;
            p.t = centreY + (dy / d) * d * f;
        }
    }
}

}  // namespace content
