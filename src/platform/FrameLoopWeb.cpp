// The frame loop in a browser: the step runs once per animation frame. runFrameLoop never
// returns to its caller (emscripten unwinds the stack, keeping everything on the heap alive), so
// the program's objects outlive main. The page drives the rest through the functions exported
// below (web/show.js).
#include <GLES3/gl3.h>
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <vector>

#include "platform/FrameLoop.h"

namespace platform {

namespace {

FrameLoop theLoop;
bool running = false;
int frameCount = 0;  // the steps taken since the page opened
std::vector<unsigned char> stillPixels;

void stepOnce() {
    if (theLoop.step()) {
        ++frameCount;
        return;
    }
    emscripten_cancel_main_loop();
    running = false;
    if (theLoop.end) theLoop.end();
    // The page offers to play again.
    EM_ASM({
        if (Module['onShowEnded']) Module['onShowEnded']();
    });
}

void start() {
    if (theLoop.begin) theLoop.begin();
    running = true;
    // 0: at the browser's own frame rate (requestAnimationFrame); 1: unwind, do not return.
    emscripten_set_main_loop(&stepOnce, 0, 1);
}

}  // namespace

void runFrameLoop(FrameLoop loop) {
    theLoop = std::move(loop);
    start();
}

}  // namespace platform

extern "C" {

// The steps taken since the page opened (one per animation frame while the show plays).
EMSCRIPTEN_KEEPALIVE int vx_frame_count() { return platform::frameCount; }

// Plays the show again from its beginning once it has ended; 0 while it still plays.
EMSCRIPTEN_KEEPALIVE int vx_play_again() {
    using namespace platform;
    if (running || !theLoop.step) return 0;
    start();  // does not return
    return 1;
}

// The test hook: draws the complete frame of music time ms into the canvas's frame buffer and
// reads it back (640 x 480 or the canvas's size, RGBA, bottom row first). Returns the pixels'
// address in the module's memory, valid until the next call; null without a loop to draw.
EMSCRIPTEN_KEEPALIVE unsigned char* vx_draw_still(int ms, int width, int height) {
    using namespace platform;
    if (!theLoop.drawAt || width <= 0 || height <= 0) return nullptr;
    theLoop.drawAt(ms);
    stillPixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, stillPixels.data());
    return stillPixels.data();
}

}  // extern "C"
