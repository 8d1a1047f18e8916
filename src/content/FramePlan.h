#pragma once
// What one frame shows, as plain data: a pure function of the music time and the drawing size.
// No GL here. A renderer (src/render) draws a plan pass by pass and sets every state it needs.
//
// Values are kept in the precision and form the drawing calls take them (the angles of the
// sprites in degrees as single-precision floats, the ring bands' geometry in double, and so on),
// so that a renderer that hands them to GL 1.1 draws the show call for call.
#include <array>
#include <optional>
#include <vector>

#include "content/FrameLayout.h"
#include "content/LensGrid.h"
#include "content/Timeline.h"
#include "effects/Orbit.h"

namespace content {

// The pictures a plan draws with, named after the content's fields (content/DemoContent.h).
enum class ImageId {
    Fire2d2b,
    Firetwirl,
    Darkpart2,
    Logo,
    Parti,
    Stars,
    Valo4,
    Blueshift,
    Roti,
    Credits,
};

struct Rgba {
    float r, g, b, a;
};

// The backdrop: the clear colour (grey, grey, grey, 0; above 1 the GL clamps it to white), the
// linear fog from eye distance 1 to fogEnd in fogColour for the whole frame, the perspective
// (fov degrees over the letterbox band's aspect, zNear to zFar) and whether the star sphere
// itself is drawn (the sphere, 50 units, turned 90 degrees about x, under the orbit camera).
struct StarSpherePlan {
    float clearGrey;
    std::array<float, 4> fogColour;
    float fogEnd;
    float fov;
    float zNear, zFar;
    bool sphereDrawn;
};

// The camera both scenes look through: looking from eye at kOrbitTarget, up (0, 1, 0), then
// turned by tilt degrees about the unnormalised axis (1, 0.5, 0).
struct OrbitCameraPlan {
    effects::Vec3d eye;
    float tilt;
};
constexpr effects::Vec3d kOrbitTarget{0.0, 0.0, -150.0};

// A ring band (effects::drawRingBand): `segments` quads on a circle of `radius` about the z axis
// from zFrom to zTo, u from uFrom to uTo around (starting at `phase` radians), v from vFrom to
// vTo along; added weighted by alpha.
struct RingBandPlan {
    ImageId image;
    int segments;
    double phase, alpha, radius, zFrom, zTo, uFrom, uTo, vFrom, vTo;
};

// One large sprite: the unit quad turned by `angle` degrees about z, moved to (x, y, z), scaled
// by size in x and y and, when its family is centred, moved by (-0.5, -0.5) first.
struct SpritePlan {
    float angle;
    float x, y, z;
    float size;
    Rgba colour;
};

// A family of sprites drawn with one texture, added weighted by their alpha. oneColour: the
// family's colour is set once before its first sprite (every sprite carries it); otherwise each
// sprite sets its own.
struct SpriteFamilyPlan {
    ImageId image;
    bool centred;
    bool oneColour;
    std::vector<SpritePlan> sprites;
};

// One particle of the swarm: moved to orbit + spiral, scaled by size, turned back to face the
// view by untilt degrees about (-1, -0.5, 0) and centred; colour (brightness, brightness, 1,
// alpha).
struct ParticlePlan {
    float orbitX, orbitY;
    float spiralX, spiralY;
    float size;
    float alpha;
};

struct SwarmPlan {
    ImageId image = ImageId::Parti;
    float untilt = 0.0f;
    float brightness = 0.0f;
    std::vector<ParticlePlan> particles;
};

// The foreground, drawn through the orbit camera and the star sphere's projection. Inside the
// overall scale: the ball (scaled by ballScale, then kBallObjectScale, turned 90 degrees about
// x), the ring bands, the scaled families and the swarm; after it the other families.
struct CoreScenePlan {
    float overallScale;
    float ballScale;
    double brightness;  // m, the sprites' red and green
    std::array<RingBandPlan, kRingBandCount> ringBands;
    std::vector<SpriteFamilyPlan> scaledFamilies;    // before the swarm, inside the overall scale
    SwarmPlan swarm;
    std::vector<SpriteFamilyPlan> unscaledFamilies;  // after the overall scale
};
constexpr float kBallObjectScale = 0.019125f;

// One layer as the band adds it with effects::drawLetterboxLayer (angle 0) over a width x height
// layer space: glow level `level` weighted by alpha, moved by the offset (pixels of the layer
// space) and stretched to scaleX of the width and scaleY of the height (negative mirrors).
struct BandLayer {
    int level;
    float alpha;
    float offsetX, offsetY;
    float scaleX, scaleY;
};

// The band's layers for one frame, in drawing order: per glow level the centred layer, its four
// corner copies and, when the streaks are on, four streaks. Every layer is listed, those that add
// nothing included. `burstStrength` is G, `glowMix` H.
std::vector<BandLayer> bandLayers(const TitleShape& shape, double glowMix, float flash, double burstStrength,
                                  float swell1, float swell2);
void bandLayers(const TitleShape& shape, double glowMix, float flash, double burstStrength, float swell1,
                float swell2, std::vector<BandLayer>& layers);

// A flat layer added over the picture (effects::drawLetterboxLayer): `image` (or glow level
// `level` when it is none) weighted by alpha over a width x height layer space.
struct ScreenLayerPlan {
    std::optional<ImageId> image;
    int level;
    float alpha;
    float angle;
    float offsetX, offsetY;
    float scaleX, scaleY;
    int width, height;
};

// The lens warp: the band copied from the window (kBandCopy) and redrawn through `grid` over a
// width x height layer space.
struct LensWarpPlan {
    float centreX, centreY;
    float strength;
    int width, height;
    LensGrid grid;
};

// The frame, in the order it is drawn.
struct FramePlan {
    int ms = 0;
    float t = 0.0f;           // scene time (content/Timeline.h)
    int width = 0, height = 0;  // the window's drawing size
    StarSpherePlan starSphere{};
    OrbitCameraPlan camera{};
    std::optional<CoreScenePlan> core;  // none from the end fade on
    // Pass 1's last layers, over the working area: the flash (while it is positive) and the
    // swell glow, both of blueshift, 128 x 128 stretched to twice the height and flipped.
    std::vector<ScreenLayerPlan> sceneLayers;
    // Pass 3: every layer of the band, those that add nothing included (BandLayer).
    std::vector<BandLayer> bandLayers;
    LensWarpPlan lensWarp{};
    // Pass 5: the logo, then the credits while they show.
    std::vector<ScreenLayerPlan> titles;
};

// The plan for music time ms (milliseconds, may be negative) in a width x height window.
FramePlan planFrame(int ms, int width, int height);
// The same into `plan`, reusing its storage.
void planFrame(int ms, int width, int height, FramePlan& plan);

}  // namespace content
