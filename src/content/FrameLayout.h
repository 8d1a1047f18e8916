#pragma once
// The frame's fixed geometry, shared by the plan and every renderer: the working area the scenes
// draw into, the glow chain's levels, the band copied for the lens warp, the title strips.
namespace content {

// The scenes draw into the lower-left 512 x 256 of the window (the working area).
constexpr int kWorkWidth = 512;
constexpr int kWorkHeight = 256;

// The glow chain: level 0 is the working area (512 x 256), levels 1 to 8 squares of 256 down to
// 2. Level 1 comes from level 0, levels 2 to 7 from level 1; level 8 is never filled (black).
constexpr int kGlowLevelCount = 9;
constexpr int kFilledGlowLevels = 8;
constexpr int glowLevelWidth(int level) { return level == 0 ? kWorkWidth : kWorkWidth >> level; }
constexpr int glowLevelHeight(int level) { return level == 0 ? kWorkHeight : kWorkWidth >> level; }

// The band region copied for the lens warp, fixed whatever the window size: 640 x 272 from row
// 104 of the window, into the lower left of a 1024 x 512 repeating texture.
constexpr int kBandCopyBottom = 104;
constexpr int kBandCopyWidth = 640;
constexpr int kBandCopyHeight = 272;
constexpr int kBandCopyTextureWidth = 1024;
constexpr int kBandCopyTextureHeight = 512;

// The layer space of the lens warp and the titles: 640 x 480 whatever the window size.
constexpr int kLayerSpaceWidth = 640;
constexpr int kLayerSpaceHeight = 480;
// The flash and swell layers' space: 128 x 128, which leaves the working area's viewport.
constexpr int kSceneLayerSide = 128;

// The title strips: 512 x 64 units of the layer space, flipped upright; the credits 64 lower.
constexpr float kStripScaleX = 0.8f;
constexpr float kStripScaleY = -0.13333334f;
constexpr float kCreditsOffsetY = 64.0f;

// The core scene's twenty ring bands.
constexpr int kRingBandCount = 20;

}  // namespace content
