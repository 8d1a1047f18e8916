#pragma once
// The lens warp's grid: a 33 x 33 grid over the unit square whose texture coordinates are pulled
// toward a centre point, magnifying a disc of radius 1 / strength (texture units) around it and
// leaving the rest of the picture where it was. No GL.
namespace content {

constexpr int kLensGridSide = 33;

// One grid point: texture coordinate (s, t) and position (x, y) in the unit square; moved when
// the lens gives it a texture coordinate of its own (inside the lens, or on its centre), else
// (s, t) is (x, y) up to rounding.
struct LensGridPoint {
    float s, t, x, y;
    bool moved;
};
using LensGrid = LensGridPoint[kLensGridSide][kLensGridSide];  // [row j][column i]

// Fills the grid for lens centre (centreX, centreY) in texture coordinates and strength k, in
// single precision: a point at distance d < 1 / k from the centre takes its texture from
// distance k d^2 on the same ray; others keep their own position. k = 0 collapses every point
// onto the centre; a negative k leaves the picture unwarped; a point on the centre takes the
// centre.
void buildLensGrid(float centreX, float centreY, float strength, LensGrid& grid);

}  // namespace content
