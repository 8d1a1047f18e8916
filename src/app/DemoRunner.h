#pragma once
// The demo runner: loads the content, then plays the show in its music-timed main loop.
//
// The loop's clock is a millisecond count from the tick counter, started 400 ms ahead of the
// moment the soundtrack is told to play and moved by the seek keys (keypad minus and plus,
// 5,333 ms, clock and soundtrack together; the left and right arrow keys too). The soundtrack's
// position is never read back.
// The show ends at beat 608 (ms 251,587 and later), on Escape, or when the window is closed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "content/DemoContent.h"
#include "render/FrameComposer.h"
#include "render/RenderPath.h"
#include "music/MusicTrack.h"
#include "platform/Clock.h"

namespace app {

class GlWindow;

class DemoRunner {
public:
    using TrackFactory = std::function<std::unique_ptr<music::MusicTrack>()>;

    static constexpr const char* soundtrackPath = "data\\Vorthalimex.mp3";
    static constexpr std::int32_t seekStepMs = 5333;
    static constexpr std::int32_t leadMs = 400;       // the clock's lead over the soundtrack start
    static constexpr std::uint32_t pauseMs = 1000;    // messages pumped before the music starts
    static constexpr float endBeat = 608.0f;

    // The real tick counter and soundtrack; the other form takes both (tests pass fakes). The
    // show draws on `path` (render/RenderPath.h), if the window's context allows.
    explicit DemoRunner(render::RenderPath path = render::RenderPath::Faithful);
    DemoRunner(platform::Clock& clock, TrackFactory makeTrack,
               render::RenderPath path = render::RenderPath::Faithful);
    virtual ~DemoRunner();
    DemoRunner(const DemoRunner&) = delete;
    DemoRunner& operator=(const DemoRunner&) = delete;

    // Stores the window, loads every resource of the show and makes the renderer of the runner's
    // render path, or the faithful one when the window's context cannot draw it (the reason in
    // renderNote). The window's GL context must be current.
    void init(GlWindow* window);
    // Plays the show in the platform's frame loop (start, then step until it ends, then finish).
    // On a desktop it returns when the show has ended and the soundtrack has faded out and
    // stopped; in a browser it never returns, and the page's animation frames call the steps.
    void run();
    // Loads the soundtrack and starts the moment of message pumping before it plays.
    void start();
    // One pass of the main loop: messages pumped, and after the moment's pause the soundtrack's
    // start, the seek keys and one frame drawn and presented while the window is active. False
    // once the show has ended (Escape, the window closed, or the end beat reached).
    bool step();
    // Fades the soundtrack out and stops it.
    void finish();
    // Destroys the renderer and the content.
    void shutdown();

    // Beats at music time ms: ms * 145 / 1000 / 60 in extended precision, rounded to float.
    static float beatAt(std::int32_t ms);

    std::unique_ptr<content::DemoContent> content;
    std::unique_ptr<render::FrameComposer> composer;  // the renderer drawing the show
    render::RenderPath renderPath = render::RenderPath::Faithful;  // the path drawn, once init confirmed it
    std::string renderNote;  // why init fell back to the faithful renderer; empty when it did not
    GlWindow* window = nullptr;

    // Draws the complete frame for ms (the frame composer).
    virtual void drawFrame(std::int32_t ms);

private:
    platform::Clock& clock_;
    TrackFactory makeTrack_;
    render::RenderPath requestedPath_;
    std::unique_ptr<music::MusicTrack> track_;
    std::uint32_t pauseStartTick_ = 0;
    std::uint32_t startTick_ = 0;
    bool playing_ = false;
};

}  // namespace app
