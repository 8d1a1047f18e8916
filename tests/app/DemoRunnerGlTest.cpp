#include "app/RunnerFixture.h"
#include "support/GlTestContext.h"

namespace {

using testsupport::RunnerTest;

// Every frame starts with depth writes on, whatever the frame before left.
TEST_F(RunnerTest, DepthWritesAreOnBeforeEveryFrame) {
    ASSERT_NE(testsupport::glSurface(), nullptr);
    glDepthMask(GL_FALSE);
    std::vector<GLboolean> seen;
    runner.onDraw = [&] {
        GLboolean mask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        seen.push_back(mask);
        glDepthMask(GL_FALSE);
    };
    window.script = [&](testsupport::FakeWindow& w) {
        if (runner.frames.size() == 3) w.keys[27] = 1;
    };
    runner.run();
    EXPECT_EQ(seen, (std::vector<GLboolean>{GL_TRUE, GL_TRUE, GL_TRUE}));
}

// The runner draws with the renderer of its render path; by default the faithful one.
TEST(RunnerInit, TheShowDrawsOnTheRunnersRenderPath) {
    ASSERT_NE(testsupport::glSurface(), nullptr);
    // Files missing from the test's folder are reported; that is not what this test is about.
    const app::FatalErrorHandler previous = app::setFatalErrorHandler([](const std::string&) {});
    testsupport::FakeClock clock;
    testsupport::AudioLog log;
    const auto track = [&] { return std::make_unique<music::MusicTrack>(testsupport::FakeAudioApi::make(log), clock); };
    app::GlWindow window;
    window.width = 640;
    window.height = 480;
    for (const render::RenderPath path : {render::RenderPath::Faithful, render::RenderPath::Fast}) {
        app::DemoRunner runner(clock, track, path);
        runner.init(&window);
        ASSERT_NE(runner.content, nullptr);
        ASSERT_NE(runner.composer, nullptr);
        EXPECT_EQ(runner.renderPath, path) << render::renderPathName(path);
        EXPECT_STREQ(runner.composer->renderer().name(), render::renderPathName(path));
        EXPECT_TRUE(runner.renderNote.empty()) << runner.renderNote;
        runner.shutdown();
    }
    app::DemoRunner byDefault(clock, track);
    byDefault.init(&window);
    EXPECT_EQ(byDefault.renderPath, render::RenderPath::Faithful);
    EXPECT_STREQ(byDefault.composer->renderer().name(), "faithful");
    app::setFatalErrorHandler(previous);
}

}  // namespace
