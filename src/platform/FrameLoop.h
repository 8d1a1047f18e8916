#pragma once
// The program's frame loop. On a desktop it is an ordinary loop that returns when the show ends;
// in a browser the page's animation frames call the step, and runFrameLoop returns at once
// without unwinding its caller (FrameLoopDesktop.cpp, FrameLoopWeb.cpp).
#include <functional>

namespace platform {

struct FrameLoop {
    std::function<void()> begin;    // before the first step
    std::function<bool()> step;     // one frame; false once the loop is to end
    std::function<void()> end;      // after the last step
    std::function<void(int ms)> drawAt;  // the complete frame of music time ms (the web test hook)
};

// Calls begin, then step until it returns false, then end. In a browser the loop can be played
// again from its beginning (begin, steps, end) when the page asks for it after the end.
void runFrameLoop(FrameLoop loop);

}  // namespace platform
