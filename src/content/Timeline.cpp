/*
 * Computes the show's envelopes from scene time t. burstAt picks the triangle of whichever burst
 * window holds t, and flashAt and glowMix read its strength and ramp. The swells, field of view
 * and core swell follow cosines of t. showSections names the spans between the same marks, and
 * showSectionAt finds t among them.
 */
#include "content/Timeline.h"

#include <algorithm>
#include <cmath>

#include "effects/Orbit.h"

namespace content {

using effects::kPi;
using effects::kSwellRate;

float sceneTime(int ms) {
    return beatAt(ms) - 1.0f;
}

float swell(float u) {
    const float c = static_cast<float>(0.495 * std::cos(u * kPi * kSwellRate) + 0.505);
    const float x = 1.0f - c;
    // x^50 is built as x10 times x10^4, with the powers taken in double and each product rounded
    // to float.
    const float x10 = static_cast<float>(std::pow(static_cast<double>(x), 10));
    const float x50 = static_cast<float>(x10 * std::pow(static_cast<double>(x10), 4));
    return static_cast<float>(2.0 * x50);
}

Burst burstAt(float t) {
    for (const BurstWindow& b : kBurstWindows) {
        if (t >= b.from && t < b.from + 2 * b.half) {
            const double apex = b.from + b.half;
            // Example: burst 2 covers 310 <= t < 332 with its apex at 321, so t = 315.5 gives ramp
            // 5.5 / 11 = 0.5 and strength 2.
            const double ramp = t < apex ? (t - b.from) / b.half : 1.0 - (t - apex) / b.half;
            return {b.strength, ramp};
        }
    }
    // Outside every burst the ramp is 0, so the flash is 0 and the glow mix is 0.
    return {1.0, 0.0};
}

float flashAt(float t, const Burst& burst) {
    const double d = burst.ramp;
    return static_cast<float>(
        0.5 * (1 + 0.5 * std::cos(2.3478643 * t) + 0.5 * std::sin(t * kPi * 3.86231234)) * 0.3 *
        burst.strength * d * d);
}

double glowMix(const Burst& burst) {
    const double rest = 1.0 - burst.ramp;
    return burst.strength * (1.0 - rest * rest);
}

TitleShape titleShapeAt(float t) {
    if (t < 96) return {0.53675, 0.915, 0.0};
    if (t >= kTitleShapeEnd) return {1.0, 1.0, 1.0};
    // At t = 128, a = 0.5 and s = 0.25, giving k = 0.6525625, l = 0.93625 and b = 0.25.
    const float a = (t - 96.0f) / 64.0f;
    const float s = a * a;
    return {0.53675 + 0.46325 * s, 0.915 + 0.085 * s, s};
}

GlowLevelWeights glowLevelWeights(int level, double glowMix, float swell2, double spread) {
    const double f = level / 8.0;
    // H = 0 favours the low levels and H = 1 the high ones; for level 2 and H = 0.5, f = 0.25 and
    // w = 0.375 + 0.125 = 0.5.
    const double w = std::clamp((1 - glowMix) * (1 - f) + glowMix * f, 0.0, 1.0);
    const double g = f - 120 * swell2 * (1 - f);
    return {(1 - g) * w, (0.2 - 0.2 * (1 - g)) * w * 0.5, 32 * spread * f * f};
}

float logoAlpha(float t) {
    // At t = 64, x = 64 * 3.1416 / 128 ≈ 1.5708, so the sine is about 1 and the alpha about 1.
    if ((t >= 128 && t < 448) || t > 576) return 0.0f;
    const double x = t * kPi * 0.125 * 0.125 * 0.5;
    return static_cast<float>(1.5 * (t < 384 ? std::sin(x) : std::cos(x)) - 0.5);
}

std::optional<float> creditsAlpha(float t) {
    if (t < kCreditsStart || t >= kWhiteOutStart) return std::nullopt;
    return std::min((t - 480.0f) / 32.0f, 1.0f);
}

StarSphereTone starSphereToneAt(float t) {
    if (t < 32) {
        const float a = t / 32.0f;
        return {0.0f, a * a * a};
    }
    if (t < kCreditsStart) return {0.0f, 1.0f};
    if (t < kWhiteOutStart) {
        const float f = std::clamp((t - 480.0f) / 64.0f, 0.0f, 1.0f);
        return {f * f * f, 1.0f - f};
    }
    if (t < kEndFadeStart) return {16.0f, 1e-7f};
    const float f = std::clamp(1.0f - (t - 576.0f) / 32.0f, 0.0f, 1.0f);
    return {f * f * f, f};
}

float starSphereFov(float t) {
    const float u = static_cast<float>(1.0 - (0.55 + 0.45 * std::cos(t * kPi * kSwellRate)));
    return static_cast<float>(230.0 * std::pow(static_cast<double>(u), 10) + 95.0);
}

CoreSwell coreSwellAt(float t) {
    const double u = 1.0 - effects::orbitZoomExact(t);
    const double u16 = std::pow(u, 16);
    const double g = 1.1 * u16;
    return {0.5 * (1 - u16) + 0.5, static_cast<float>(1 - 1.5 * g), static_cast<float>(1 + 2.35 * g)};
}

const std::array<ShowSection, kShowSectionCount>& showSections() {
    auto burstStart = [](int k) { return static_cast<float>(kBurstWindows[k].from); };
    auto burstEnd = [](int k) { return static_cast<float>(kBurstWindows[k].from + 2 * kBurstWindows[k].half); };
    static const std::array<ShowSection, kShowSectionCount> sections = {{
        {"title", -1.0f, kTitleShapeEnd},
        {"plain", kTitleShapeEnd, burstStart(0)},
        {"burst 1", burstStart(0), burstEnd(0)},
        {"swell", burstEnd(0), burstStart(1)},
        {"burst 2", burstStart(1), burstEnd(1)},
        {"streaks", burstEnd(1), burstStart(2)},
        {"burst 3", burstStart(2), burstEnd(2)},
        {"breakdown", burstEnd(2), kCreditsStart},
        {"credits", kCreditsStart, kWhiteOutStart},
        {"white-out", kWhiteOutStart, kEndFadeStart},
        {"end fade", kEndFadeStart, kShowEnd},
    }};
    return sections;
}

int showSectionAt(float t) {
    const auto& sections = showSections();
    int k = 0;
    while (k + 1 < kShowSectionCount && t >= sections[k + 1].from) ++k;
    return k;
}

int particleStep(int i) {
    // Early particles are sparse: i = 0 gives a step of 5, and the step falls to 1 as i nears
    // 8000.
    const float rest = 1.0f - i / static_cast<float>(kParticleLimit);
    return static_cast<int>(4.0f * rest * rest + 1.0f);
}

}  // namespace content
