/*
 * Turns the music time in milliseconds into a FramePlan describing all five passes of one frame:
 * the star sphere, the core scene until the end fade, the flash and swell layers, the band layers
 * for each glow level, the lens warp with its grid, and the titles. The anonymous-namespace
 * helpers fill the core scene's ring bands, its sprite families and the particle swarm. The
 * swarm's time-independent data is computed once and reused on every call. The overload that takes
 * a plan clears and refills its vectors and optional, so a caller that plans into one object each
 * frame keeps their storage.
 */
#include "content/FramePlan.h"

#include <cmath>

namespace content {

namespace {

// The star sphere is drawn only before the closing fade; from then on the scene only clears.
StarSpherePlan planStarSphere(float t) {
    // The fog colour is 0.325 times the tone's grey, with zero alpha, and the fog end is 100000
    // times tone.fog. For example, a tone.fog of 0.00002 gives a fog end of 2.
    const StarSphereTone tone = starSphereToneAt(t);
    const float fogGrey = 0.325f * tone.grey;
    return {tone.grey, {fogGrey, fogGrey, fogGrey, 0.0f}, 100000.0f * tone.fog, starSphereFov(t), 0.1f, 30000.0f,
            t < kEndFadeStart};
}

// Band i: alpha 0.05 o and radius 5 o^2 + 0.05 with o = i / 20, reaching 400 o^2 + 200 either way
// along z, valo4 and blueshift in turn; the first band's alpha is 0.
void planRingBands(std::array<RingBandPlan, kRingBandCount>& bands) {
    // Worked example for i = 10: o = 0.5, reach = 400 * 0.25 + 200 = 300 so the band spans z -300
    // to 300, alpha 0.025, radius 1.3, and being even it uses valo4. The last band, i = 19, has o
    // = 0.95 and reach 561.
    for (int i = 0; i < kRingBandCount; ++i) {
        const float o = i / 20.0f;
        const double reach = 400.0 * o * o + 200.0;
        bands[i] = {i % 2 == 0 ? ImageId::Valo4 : ImageId::Blueshift,
                    5,
                    22.5 * i,
                    0.05 * o,
                    5.0 * o * o + 0.05,
                    -reach,
                    reach,
                    0,
                    1,
                    0,
                    2};
    }
}

// A family of centred sprites i = first .. last stacked on the z axis, one colour for all:
// size sizeStep i + sizeBase, angle -(t (spinStep i + spinBase) + phaseStep i), offset z zStep i.
struct AxisFamily {
    ImageId image;
    double red, green, blue;
    float alpha;
    int first, last;
    // Size is computed in int, as sizeStep * i + sizeBase, before it is cast to float.
    int sizeStep, sizeBase;
    double spinStep, spinBase, phaseStep, zStep;
};

// The sprite vector is cleared and refilled, so a reused plan keeps its storage. For the first
// Fire2d2b family, i = -5 gives size 245, z -4.125 and angle -(t * 6.139895). Its phaseStep is 0,
// so every sprite in it starts at angle 0.
void planAxisFamily(float t, const AxisFamily& f, SpriteFamilyPlan& plan) {
    plan.image = f.image;
    plan.centred = true;
    plan.oneColour = true;
    plan.sprites.clear();
    const Rgba colour{static_cast<float>(f.red), static_cast<float>(f.green), static_cast<float>(f.blue), f.alpha};
    for (int i = f.first; i <= f.last; ++i) {
        const double angle = -(t * (f.spinStep * i + f.spinBase) + f.phaseStep * i);
        // x and y stay 0, so each sprite of an axis family lies on the z axis at zStep * i.
        plan.sprites.push_back({static_cast<float>(angle), 0.0f, 0.0f, static_cast<float>(f.zStep * i),
                                static_cast<float>(f.sizeStep * i + f.sizeBase), colour});
    }
}

// Sixteen shrinking sprites off the axis, each with its own colour, turning about a corner.
void planRotiFamily(float t, double m, SpriteFamilyPlan& plan) {
    plan.image = ImageId::Roti;
    plan.centred = false;
    plan.oneColour = false;
    plan.sprites.clear();
    // There are sixteen sprites, i = 0 to 15. Alpha runs from 0 up to 0.09375, size from 160 down
    // to 55, and z from -2 to 1.75. The colour is (m, 0.35 m, 1.1 - m).
    for (int i = 0; i <= 15; ++i) {
        const auto alpha = static_cast<float>(0.1 * i / 16);
        const Rgba colour{static_cast<float>(m), static_cast<float>(0.35 * m), static_cast<float>(1.1 - m), alpha};
        const double angle = -0.35 * (t * (std::sin(0.532153 * i) + 4.3125 + 1.75431234521 * i) + 49.5322 * i);
        // The radius grows from 3 at i = 0 to 14.25 at i = 15. At i = 0, sin(0) puts the sprite at
        // x = 0.
        const double x = 15 * (0.2 + 0.8 * i / 16) * std::sin(0.26342142 * i);
        plan.sprites.push_back({static_cast<float>(angle), static_cast<float>(x), 0.0f,
                                static_cast<float>(0.25 * (i - 8)), static_cast<float>(160 - 7 * i), colour});
    }
}

// What of one particle does not change with the time: its alpha, its spin's rate and phase (the
// spin is 5 (t rate + phase)), its place on the orbit, its spiral radius and its size.
struct SwarmParticle {
    int i;
    float alpha;
    double spinRate, spinPhase;
    float orbitX, orbitY, rho, size;
};

// Worked example for i = 0: p = 0, q = 1 and w = 2. That gives alpha of about 0.0201, spin rate 25
// + 3.3125 + 90 = 118.3125, orbit radius 3 placing the particle at (0, 3), rho 0 and size 12.
SwarmParticle swarmParticle(int i) {
    const float p = i / static_cast<float>(kParticleLimit);
    const float rest = 1.0f - p;
    const float q = rest * rest * rest * rest;
    // Because sine is bounded, w stays between -2 and 6. The alpha factor 0.75 + 0.25 (1 - w / 6)
    // therefore ranges from 0.75 at w = 6 to about 1.083 at w = -2.
    const float w = static_cast<float>(2 + 4 * std::sin(0.124754745 * i + 0.0643142 * i));
    const double alpha = (0.1 * q * q * q + 0.0875) * 0.125 * 1.25 * 0.75 * (0.75 + 0.25 * (1 - w / 6.0));
    // q6 is (1 - p) to the 24th power, so the 90 q6 term in the spin rate is near 6e-8 by p = 0.5
    // and matters only for the first particles.
    const double q6 = static_cast<double>(q) * q * q * q * q * q;
    const double orbit = 15 * (0.2 + 0.8 * p);
    return {i,
            static_cast<float>(alpha),
            25.0 * rest * rest + 3.3125 + 90 * q6,
            29.5322 * i,
            static_cast<float>(orbit * std::sin(0.26342142 * i)),
            static_cast<float>(orbit * std::cos(0.37541785 * i)),
            static_cast<float>(std::sin(0.0252164 * i) + 0.0125 * 0.75 * i),
            static_cast<float>(6.0 * q + 4 + w)};
}

// Every particle of the swarm, computed once.
const std::vector<SwarmParticle>& swarmLayout() {
    // A function-local static is built on the first call only. It depends only on kParticleLimit
    // and particleStep, never on t.
    static const std::vector<SwarmParticle> layout = [] {
        std::vector<SwarmParticle> particles;
        // The loop ends only if particleStep returns a positive step. The number of particles is
        // whatever that stepping produces below kParticleLimit.
        for (int i = 0; i < kParticleLimit; i += particleStep(i)) particles.push_back(swarmParticle(i));
        return particles;
    }();
    return layout;
}

// The swarm along a widening spiral, thinning out with i.
void planSwarm(float t, double m, SwarmPlan& swarm) {
    swarm.image = ImageId::Parti;
    swarm.untilt = effects::orbitTilt(t);
    swarm.brightness = static_cast<float>(m);
    const std::vector<SwarmParticle>& layout = swarmLayout();
    // Every slot is overwritten below, so resizing only changes the count and keeps the existing
    // storage.
    swarm.particles.resize(layout.size());
    for (size_t k = 0; k < layout.size(); ++k) {
        const SwarmParticle& particle = layout[k];
        // The angle is rounded to float before the turn is taken. For particle 0 at t = 1: a = 5 *
        // 118.3125 = 591.5625, and turn = 591.5625 / 360, about 1.643.
        const float a = static_cast<float>(5 * (t * particle.spinRate + particle.spinPhase));
        const double turn = (particle.i + static_cast<double>(a)) / 360.0;
        swarm.particles[k] = {particle.orbitX,
                              particle.orbitY,
                              static_cast<float>(particle.rho * std::sin(turn)),
                              static_cast<float>(particle.rho * std::cos(turn)),
                              particle.size,
                              particle.alpha};
    }
}

// The brightness m from coreSwellAt colours every family and the swarm. The ring bands do not
// depend on t, yet they are rewritten on every call.
void planCoreScene(float t, CoreScenePlan& core) {
    const CoreSwell swellNow = coreSwellAt(t);
    const double m = swellNow.brightness;
    core.overallScale = swellNow.overall;
    core.ballScale = swellNow.ball;
    core.brightness = m;
    planRingBands(core.ringBands);

    // Colours (m, m, 1) unless the family says otherwise; sizes, spins and offsets per family.
    core.scaledFamilies.resize(3);
    // Eleven sprites, i = -5 to 5, with sizes 245 to 255, alpha 0.01, z stepping by 0.825, and no
    // phase step.
    planAxisFamily(t, {ImageId::Fire2d2b, m, m, 1, 0.01f, -5, 5, 1, 250, 1.234521, 12.3125, 0, 0.825},
                   core.scaledFamilies[0]);
    planRotiFamily(t, m, core.scaledFamilies[1]);
    // Five sprites, i = -2 to 2, with sizes 246 to 254 in steps of 2 and z from -2 to 2.
    planAxisFamily(t, {ImageId::Firetwirl, m, m, 1, 0.015f, -2, 2, 2, 250, 1.75431234521, 7.3125, 39.5322, 1},
                   core.scaledFamilies[2]);
    planSwarm(t, m, core.swarm);

    core.unscaledFamilies.resize(3);
    // This family's colour is (m, 0.4 m, 1.01 - m), which turns from blue toward orange as m
    // grows.
    planAxisFamily(t,
                   {ImageId::Darkpart2, m, 0.4 * m, 1.01 - m, 0.015f, -2, 2, 100, 50, 1.25431234521, 3.3125, 29.5322,
                    0.6},
                   core.unscaledFamilies[0]);
    planAxisFamily(t, {ImageId::Darkpart2, m, m, 1, 0.05f, -1, 1, 95, 15, 1.74241276521, 4.3125, 79.5322, 0.9},
                   core.unscaledFamilies[1]);
    planAxisFamily(t,
                   {ImageId::Fire2d2b, m, m, 1, 0.015f, -3, 3, 1, 350, 1.31267856234521, 7.3125, 79.5322, 0.65},
                   core.unscaledFamilies[2]);
}

// Builds a layer with no x offset, the given y offset and scale, and a zero in its second member.
ScreenLayerPlan imageLayer(ImageId image, float alpha, float offsetY, float scaleX, float scaleY, int width,
                           int height) {
    return {image, 0, alpha, 0.0f, 0.0f, offsetY, scaleX, scaleY, width, height};
}

}  // namespace

// Each glow level gets five layers: the centred one and four corner copies offset diagonally by
// plus or minus the spread. With streaks on it gets four more. Nine levels thus give 45 or 81
// layers, which is the most the reserve allows for.
void bandLayers(const TitleShape& shape, double glowMix, float flash, double burstStrength, float swell1,
                float swell2, std::vector<BandLayer>& layers) {
    const auto scaleX = static_cast<float>(1.25 * shape.k);
    const auto scaleY = static_cast<float>(1.25 * shape.l);
    // Streaks come on either when a strong burst (strength above 1.95) coincides with a flash
    // above 0.025, or when the delayed swell exceeds 0.1 whatever the flash.
    const bool streaks = (flash > 0.025f && burstStrength > 1.95) || swell2 > 0.1f;
    const auto streakAlpha = static_cast<float>(flash + 0.1 * swell1);
    // Each streak doubles the normal 1.25 scale to 2.5 along one axis. The two streaks of each
    // pair differ only in the sign of the other axis, which mirrors them.
    const float streakScales[4][2] = {{static_cast<float>(2.5 * shape.k), scaleY},
                                      {static_cast<float>(2.5 * shape.k), -scaleY},
                                      {scaleX, static_cast<float>(2.5 * shape.l)},
                                      {-scaleX, static_cast<float>(2.5 * shape.l)}};
    // Clearing instead of rebuilding keeps plan.bandLayers' storage from one frame to the next.
    layers.clear();
    layers.reserve(kGlowLevelCount * 9);
    for (int level = 0; level < kGlowLevelCount; ++level) {
        const GlowLevelWeights weights = glowLevelWeights(level, glowMix, swell2, shape.b);
        const auto o = static_cast<float>(weights.spread);
        const auto corner = static_cast<float>(weights.cornerAlpha);
        layers.push_back({level, static_cast<float>(weights.centreAlpha), 0, 0, scaleX, scaleY});
        layers.push_back({level, corner, -o, -o, scaleX, scaleY});
        layers.push_back({level, corner, +o, -o, scaleX, scaleY});
        layers.push_back({level, corner, -o, +o, scaleX, scaleY});
        layers.push_back({level, corner, +o, +o, scaleX, scaleY});
        if (streaks) {
            for (const auto& s : streakScales) layers.push_back({level, streakAlpha, 0, 0, s[0], s[1]});
        }
    }
}

std::vector<BandLayer> bandLayers(const TitleShape& shape, double glowMix, float flash, double burstStrength,
                                  float swell1, float swell2) {
    std::vector<BandLayer> layers;
    bandLayers(shape, glowMix, flash, burstStrength, swell1, swell2, layers);
    return layers;
}

// Computes the same per-frame values that DemoContent::drawFrame does: the swell at t and t - 16,
// the burst and the flash.
void planFrame(int ms, int width, int height, FramePlan& plan) {
    const float t = sceneTime(ms);
    const float swell1 = swell(t);
    const float swell2 = swell(t - 16.0f);
    const Burst burst = burstAt(t);
    const float flash = flashAt(t, burst);

    plan.ms = ms;
    plan.t = t;
    plan.width = width;
    plan.height = height;

    // Pass 1: the backdrop, the foreground until the end fade, the flash and swell layers.
    plan.starSphere = planStarSphere(t);
    plan.camera = {effects::orbitEye(t), effects::orbitTilt(t)};
    if (t < kEndFadeStart) {
        // The core plan is created only when it is absent, so a reused plan keeps its families'
        // vectors. It is reset from the end fade on, so no core scene is planned after that.
        if (!plan.core) plan.core.emplace();
        planCoreScene(t, *plan.core);
    } else {
        plan.core.reset();
    }
    plan.sceneLayers.clear();
    auto sceneLayer = [&](float alpha) {
        plan.sceneLayers.push_back(
            imageLayer(ImageId::Blueshift, alpha, 0.0f, 1.0f, -2.0f, kSceneLayerSide, kSceneLayerSide));
    };
    // With no flash only the swell layer is added. A swell1 of 1 gives that layer alpha 0.0375.
    if (flash > 0) sceneLayer(flash * 0.5f);
    sceneLayer(static_cast<float>(swell1 * 0.075 * 0.5));

    // Pass 3: sharp and blurred copies summed into the band.
    bandLayers(titleShapeAt(t), glowMix(burst), flash, burst.strength, swell1, swell2, plan.bandLayers);

    // Pass 4: 180 outside the swell (a lens smaller than one grid cell), about 1.11 at its peak.
    LensWarpPlan& warp = plan.lensWarp;
    warp.centreX = 0.325f;
    warp.centreY = 0.235f;
    // Worked example: swell1 = 0 gives 1.5 * 1.25 * 96 = 180, and swell1 = 0.5 gives 1 * 0.75 * 96
    // = 72.
    warp.strength = static_cast<float>((1.5 - swell1) * (1.25 - swell1) * 96);
    warp.width = kBandCopyWidth;
    warp.height = kLayerSpaceHeight;
    buildLensGrid(warp.centreX, warp.centreY, warp.strength, warp.grid);

    // Pass 5: logo and credits.
    plan.titles.clear();
    // The logo is always planned, even at alpha 0. The credits are added only while creditsAlpha
    // has a value, 64 units lower.
    plan.titles.push_back(
        imageLayer(ImageId::Logo, logoAlpha(t), 0.0f, kStripScaleX, kStripScaleY, kLayerSpaceWidth, kLayerSpaceHeight));
    if (const std::optional<float> credits = creditsAlpha(t)) {
        plan.titles.push_back(imageLayer(ImageId::Credits, *credits, kCreditsOffsetY, kStripScaleX, kStripScaleY,
                                         kLayerSpaceWidth, kLayerSpaceHeight));
    }
}

// Builds a fresh plan on each call, so none of the storage reuse of the other overload applies.
FramePlan planFrame(int ms, int width, int height) {
    FramePlan plan;
    planFrame(ms, width, height, plan);
    return plan;
}

}  // namespace content
