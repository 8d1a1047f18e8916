/*
 * Checks that parseGlVersion reads the major and minor numbers and the ES flag from desktop, ES
 * and shading-language version strings, giving 0.0 where no version can be read, even from a null
 * pointer. It also checks that GlVersion::atLeast orders versions by major, then by minor.
 */
#include "render/GlCapabilities.h"

#include <gtest/gtest.h>

namespace {

using render::GlVersion;
using render::parseGlVersion;

TEST(GlCapabilities, VersionStringsOfEveryKindOfContext) {
    struct Case {
        const char* text;
        int major, minor;
        bool es;
    };
    const Case cases[] = {
        {"4.5 (Compatibility Profile) Mesa 22.3.6", 4, 5, false},
        {"1.4 (2.1 Mesa 7.0.4)", 1, 4, false},
        {"OpenGL ES 3.2 Mesa 22.3.6", 3, 2, true},
        {"OpenGL ES GLSL ES 3.20", 3, 20, true},  // the shading language of an ES context
        {"1.30", 1, 30, false},
        {"4.50 NVIDIA", 4, 50, false},
        {"OpenGL ES 2.0 (ANGLE 2.1.0 git hash: 0)", 2, 0, true},
        // Nothing to read: no version.
        {"", 0, 0, false},
        {"Mesa", 0, 0, false},
        {"4", 0, 0, false},
        {"-1.5", 0, 0, false},
    };
    for (const Case& c : cases) {
        const GlVersion v = parseGlVersion(c.text);
        EXPECT_EQ(v.major, c.major) << c.text;
        EXPECT_EQ(v.minor, c.minor) << c.text;
        // The ES flag is compared only where a version was read. For unreadable strings the test
        // leaves it unchecked.
        if (c.major != 0) EXPECT_EQ(v.es, c.es) << c.text;
    }
    EXPECT_EQ(parseGlVersion(nullptr).major, 0);
}

TEST(GlCapabilities, VersionsCompareByMajorThenMinor) {
    const GlVersion v{2, 1, false};
    EXPECT_TRUE(v.atLeast(2, 0));
    EXPECT_TRUE(v.atLeast(2, 1));
    EXPECT_TRUE(v.atLeast(1, 5));
    EXPECT_FALSE(v.atLeast(2, 2));
    EXPECT_FALSE(v.atLeast(3, 0));
    // Minors compare as whole numbers, so "1.30" has minor 30, not 3, and 1.20 stays below 1.30.
    EXPECT_TRUE((GlVersion{1, 30, false}.atLeast(1, 30)));
    EXPECT_FALSE((GlVersion{1, 20, false}.atLeast(1, 30)));
}

}  // namespace
