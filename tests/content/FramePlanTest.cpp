#include "content/FramePlan.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace content;

// The music time of scene time t (t = ms * 145 / 60000 - 1), to the millisecond.
int msAt(double t) { return static_cast<int>(std::lround((t + 1) * 60000 / 145)); }

TEST(FramePlan, PassOneFollowsTheTimeline) {
    // In the opening frames the star sphere is black and its fog closes in; the core scene draws
    // until t = 576 and the sphere with it; from then on only the clear.
    const FramePlan start = planFrame(0, 640, 480);
    EXPECT_EQ(start.starSphere.clearGrey, 0.0f);
    EXPECT_LT(start.starSphere.fogEnd, 0.0f);  // t = -1: q = (-1/32)^3
    EXPECT_NEAR(start.starSphere.fov, 95.0f, 1e-3);
    EXPECT_TRUE(start.starSphere.sphereDrawn);
    ASSERT_TRUE(start.core.has_value());

    const FramePlan white = planFrame(msAt(550), 640, 480);
    EXPECT_EQ(white.starSphere.clearGrey, 16.0f);
    EXPECT_NEAR(white.starSphere.fogEnd, 0.01f, 1e-6);
    EXPECT_FLOAT_EQ(white.starSphere.fogColour[0], 0.325f * 16);
    EXPECT_EQ(white.starSphere.fogColour[3], 0.0f);
    EXPECT_TRUE(white.core.has_value());

    const FramePlan fade = planFrame(msAt(590), 640, 480);
    EXPECT_FALSE(fade.core.has_value());
    EXPECT_FALSE(fade.starSphere.sphereDrawn);

    // The swell's field of view: about 175.2 at t = 352.
    EXPECT_NEAR(planFrame(msAt(352), 640, 480).starSphere.fov, 175.2f, 0.1);
}

TEST(FramePlan, CoreSceneHoldsEveryInstance) {
    const FramePlan plan = planFrame(msAt(50), 640, 480);
    ASSERT_TRUE(plan.core.has_value());
    const CoreScenePlan& core = *plan.core;
    // Twenty bands, valo4 and blueshift in turn, alpha 0.05 o, reach 400 o^2 + 200.
    EXPECT_EQ(core.ringBands[0].alpha, 0.0);
    EXPECT_EQ(core.ringBands[0].image, ImageId::Valo4);
    EXPECT_EQ(core.ringBands[19].image, ImageId::Blueshift);
    EXPECT_NEAR(core.ringBands[10].alpha, 0.025, 1e-7);
    EXPECT_NEAR(core.ringBands[10].zTo, 300.0, 1e-4);
    EXPECT_EQ(core.ringBands[10].zFrom, -core.ringBands[10].zTo);

    // Families: 11, 16 and 5 sprites inside the overall scale, then the swarm, then 5, 3 and 7.
    ASSERT_EQ(core.scaledFamilies.size(), 3u);
    ASSERT_EQ(core.unscaledFamilies.size(), 3u);
    const size_t scaled[] = {11, 16, 5}, unscaled[] = {5, 3, 7};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(core.scaledFamilies[k].sprites.size(), scaled[k]) << k;
        EXPECT_EQ(core.unscaledFamilies[k].sprites.size(), unscaled[k]) << k;
    }
    EXPECT_FALSE(core.scaledFamilies[1].centred);  // the roti sprites turn about a corner
    EXPECT_FALSE(core.scaledFamilies[1].oneColour);
    EXPECT_EQ(core.scaledFamilies[1].sprites[0].colour.a, 0.0f);
    EXPECT_EQ(core.scaledFamilies[1].sprites[15].size, 160.0f - 7 * 15);
    EXPECT_EQ(core.swarm.particles.size(), 5519u);
    // Far from the swell (t = 50) the brightness m is 1 and the overall scale 1.
    EXPECT_NEAR(core.brightness, 1.0, 1e-9);
    EXPECT_NEAR(core.overallScale, 1.0f, 1e-6);
    EXPECT_NEAR(core.swarm.brightness, 1.0f, 1e-6);
}

TEST(FramePlan, PlansArePureFunctionsOfTimeAndSize) {
    // Planning into a used plan gives what a fresh one gives, whatever came before.
    FramePlan reused;
    planFrame(msAt(321), 1280, 960, reused);
    planFrame(msAt(600), 640, 480, reused);
    planFrame(msAt(50), 640, 480, reused);
    const FramePlan fresh = planFrame(msAt(50), 640, 480);
    ASSERT_TRUE(reused.core && fresh.core);
    EXPECT_EQ(reused.bandLayers.size(), fresh.bandLayers.size());
    EXPECT_EQ(reused.sceneLayers.size(), fresh.sceneLayers.size());
    EXPECT_EQ(reused.titles.size(), fresh.titles.size());
    EXPECT_EQ(reused.core->swarm.particles.back().spiralX, fresh.core->swarm.particles.back().spiralX);
    EXPECT_EQ(reused.lensWarp.grid[16][16].s, fresh.lensWarp.grid[16][16].s);
}

TEST(FramePlan, LayersFollowTheTimeline) {
    // t = 50: no burst, no swell; level k at (1 - k/8)^2, its corners at 0.1 (k/8)(1 - k/8),
    // all at offset 0; no streaks. Only the swell layer over the scenes (the flash is 0).
    const FramePlan plain = planFrame(msAt(50), 640, 480);
    ASSERT_EQ(plain.bandLayers.size(), 45u);
    for (int k = 0; k < kGlowLevelCount; ++k) {
        const double f = k / 8.0;
        EXPECT_NEAR(plain.bandLayers[5 * k].alpha, (1 - f) * (1 - f), 1e-6) << k;
        EXPECT_NEAR(plain.bandLayers[5 * k + 1].alpha, 0.1 * f * (1 - f), 1e-6) << k;
        EXPECT_EQ(plain.bandLayers[5 * k + 4].offsetX, 0.0f);
    }
    ASSERT_EQ(plain.sceneLayers.size(), 1u);
    EXPECT_EQ(plain.sceneLayers[0].width, 128);
    EXPECT_EQ(plain.sceneLayers[0].scaleY, -2.0f);
    // The lens outside the swell: strength 1.5 * 1.25 * 96.
    EXPECT_NEAR(plain.lensWarp.strength, 180.0f, 1e-3);
    EXPECT_EQ(plain.lensWarp.width, 640);
    EXPECT_EQ(plain.lensWarp.height, 480);

    // Burst 2 at its apex: the flash over the scenes and four streaks a level.
    const FramePlan burst = planFrame(msAt(321), 640, 480);
    EXPECT_EQ(burst.sceneLayers.size(), 2u);
    EXPECT_EQ(burst.bandLayers.size(), 81u);

    // Logo full at t = 64 and off at 300; credits half in at t = 496, 64 lower, gone at 544.
    const FramePlan logo = planFrame(msAt(64), 640, 480);
    ASSERT_EQ(logo.titles.size(), 1u);
    EXPECT_NEAR(logo.titles[0].alpha, 1.0f, 1e-3);
    EXPECT_LE(planFrame(msAt(300), 640, 480).titles[0].alpha, 0.0f);
    const FramePlan credits = planFrame(msAt(496), 640, 480);
    ASSERT_EQ(credits.titles.size(), 2u);
    EXPECT_EQ(credits.titles[1].image, ImageId::Credits);
    EXPECT_NEAR(credits.titles[1].alpha, 0.5f, 1e-3);
    EXPECT_EQ(credits.titles[1].offsetY, 64.0f);
    EXPECT_EQ(planFrame(msAt(545), 640, 480).titles.size(), 1u);
}

}  // namespace
