/*
 * Checks how the render path is chosen. An explicit request wins, then the environment value, then
 * Fast. An unknown environment value falls back to Fast with a warning that names VX_RENDER_PATH.
 * The tests also check that path names parse back to their paths, the exact error for an unknown
 * renderer option, and the GL context kind each path asks for.
 */
#include "render/RenderPath.h"

#include <gtest/gtest.h>

namespace {

using render::RenderPath;

TEST(RenderPathTest, ExplicitRequestThenEnvironmentThenFast) {
    struct Case {
        std::optional<RenderPath> requested;
        const char* environment;
        RenderPath expected;
        bool warns;
    };
    // Environment values must match exactly, so case and a trailing space both count. A null value
    // and an empty one both mean unset and give no warning.
    const Case cases[] = {
        {std::nullopt, nullptr, RenderPath::Fast, false},
        {std::nullopt, "", RenderPath::Fast, false},
        {std::nullopt, "faithful", RenderPath::Faithful, false},
        {std::nullopt, "fast", RenderPath::Fast, false},
        {std::nullopt, "fast-fixed", RenderPath::FastFixedFunction, false},
        {std::nullopt, "gles3", RenderPath::Gles3, false},
        {std::nullopt, "fast-", RenderPath::Fast, true},
        {std::nullopt, "Faithful", RenderPath::Fast, true},  // names are lower case
        {std::nullopt, "faithful ", RenderPath::Fast, true},
        {RenderPath::Faithful, "fast", RenderPath::Faithful, false},
        {RenderPath::Fast, "faithful", RenderPath::Fast, false},
        {RenderPath::Faithful, "bogus", RenderPath::Faithful, false},  // not even looked at
    };
    for (const Case& c : cases) {
        std::string warning;
        // Only a label for failure messages; the null environment itself is still passed to
        // chooseRenderPath.
        const char* env = c.environment ? c.environment : "(unset)";
        EXPECT_EQ(render::chooseRenderPath(c.requested, c.environment, &warning), c.expected) << env;
        // A warning appears only for a rejected environment value. When a request is given, even a
        // bogus environment value is ignored silently.
        EXPECT_EQ(!warning.empty(), c.warns) << env << ": " << warning;
        if (c.warns) {
            EXPECT_NE(warning.find("VX_RENDER_PATH"), std::string::npos) << warning;
        }
    }
}

TEST(RenderPathTest, NamesRoundTrip) {
    // Every entry of kRenderPaths must parse back from its own name.
    for (RenderPath path : render::kRenderPaths) {
        EXPECT_EQ(render::parseRenderPath(render::renderPathName(path)), path);
        // Every name is in the list the messages and --help give.
        EXPECT_NE(render::renderPathNameList().find(render::renderPathName(path)), std::string::npos);
    }
    EXPECT_FALSE(render::parseRenderPath("").has_value());
    EXPECT_FALSE(render::parseRenderPath("fastest").has_value());
    std::string error;
    EXPECT_FALSE(render::parseRendererOption("fastest", &error).has_value());
    // The error text must match exactly: the rejected name in quotes, followed by the full name
    // list in parentheses.
    EXPECT_EQ(error, "unknown renderer 'fastest' (" + render::renderPathNameList() + ")");
}

// The window is made for the renderer: only the shader renderer asks for an ES context.
TEST(RenderPathTest, OnlyTheShaderRendererAsksForAnEsContext) {
    for (RenderPath path : render::kRenderPaths)
        EXPECT_EQ(render::contextKindFor(path), path == RenderPath::Gles3 ? platform::GlContextKind::OpenGlEs3
                                                                         : platform::GlContextKind::Compatibility)
            << render::renderPathName(path);
}

}  // namespace
