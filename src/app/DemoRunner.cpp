/*
 * Plays the show. init builds the content and the frame composer through setUpShow, and run hands
 * start, step and finish to the platform's frame loop. start loads the track and notes the tick.
 * Each step pumps messages until pauseMs has passed, then starts the track and sets the clock's
 * origin leadMs earlier. After that, each step applies the seek keys, stops at endBeat, and draws
 * and presents a frame. finish fades the track out.
 */
#include "app/DemoRunner.h"

#include <GL/gl.h>

#include "app/GlWindow.h"
#include "content/Timeline.h"
#include "platform/FrameLoop.h"
#include "platform/VirtualKeys.h"
#include "render/Renderers.h"

namespace app {

DemoRunner::DemoRunner(render::RenderPath path)
    : DemoRunner(platform::systemClock(), [] { return std::make_unique<music::MusicTrack>(); }, path) {}

DemoRunner::DemoRunner(platform::Clock& clock, TrackFactory makeTrack, render::RenderPath path)
    : clock_(clock), makeTrack_(std::move(makeTrack)), requestedPath_(path) {}

DemoRunner::~DemoRunner() = default;

void DemoRunner::init(GlWindow* window) {
    this->window = window;
    render::ShowSetUp show = render::setUpShow(requestedPath_, *window);
    content = std::move(show.content);
    composer = std::move(show.composer);
    // The path drawn may differ from requestedPath_ when the window's context cannot draw it;
    // renderNote then holds the reason.
    renderPath = show.path;
    renderNote = show.note;
}

void DemoRunner::shutdown() {
    composer.reset();
    content.reset();
}

float DemoRunner::beatAt(std::int32_t ms) {
    return content::beatAt(ms);
}

void DemoRunner::drawFrame(std::int32_t ms) {
    if (composer) composer->drawFrame(ms);
}

void DemoRunner::run() {
    platform::FrameLoop loop;
    loop.begin = [this] { start(); };
    loop.step = [this] { return step(); };
    loop.end = [this] { finish(); };
    loop.drawAt = [this](int ms) { drawFrame(ms); };
    platform::runFrameLoop(std::move(loop));
}

void DemoRunner::start() {
    pauseStartTick_ = clock_.ticks();
    track_ = makeTrack_();
    track_->load(soundtrackPath);
    playing_ = false;
}

bool DemoRunner::step() {
    using namespace platform;
    if (!playing_) {
        // Messages are pumped for a moment before the soundtrack starts.
        if (clock_.ticks() < pauseStartTick_ + pauseMs) {
            window->pumpMessages();
            return true;
        }
        track_->play();
        // E.g. play at tick 5000 gives startTick_ 4600, so the first frame drawn is at ms 400 or
        // later.
        startTick_ = clock_.ticks() - leadMs;
        playing_ = true;
    }
    int* keys = window->keys;
    if (keys[vk::Escape] || window->quitRequested) return false;
    // An inactive window draws nothing, but the clock keeps running, so the show moves on
    // regardless.
    if (window->active) {
        std::int32_t ms = static_cast<std::int32_t>(clock_.ticks() - startTick_);
        // Minus before plus: both in one pass cancel in the clock, and the soundtrack is
        // set twice. The arrow keys seek as the keypad's do.
        for (int key : {vk::Subtract, vk::Left}) {
            if (!keys[key]) continue;
            // Moving the origin forward keeps later frames rewound as well; e.g. ms 10000 becomes
            // 4667. Clearing the key makes one press seek once.
            startTick_ += seekStepMs;
            ms -= seekStepMs;
            keys[key] = 0;
            track_->seek(ms);
        }
        for (int key : {vk::Add, vk::Right}) {
            if (!keys[key]) continue;
            startTick_ -= seekStepMs;
            ms += seekStepMs;
            keys[key] = 0;
            track_->seek(ms);
        }
        // Checked before drawing, so no frame is drawn at or past beat 608.
        if (beatAt(ms) >= endBeat) return false;
        // Every frame starts with depth writes on, whatever the last one left.
        glDepthMask(GL_TRUE);
        drawFrame(ms);
        window->present();
    }
    window->pumpMessages();
    return true;
}

void DemoRunner::finish() {
    // track_ is empty when start never ran or finish already did; then there is nothing to stop.
    if (!track_) return;
    track_->fadeOutAndStop();
    track_.reset();
}

}  // namespace app
