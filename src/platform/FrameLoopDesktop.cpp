// The frame loop on a desktop: a plain loop.
#include "platform/FrameLoop.h"

namespace platform {

void runFrameLoop(FrameLoop loop) {
    if (loop.begin) loop.begin();
    while (loop.step()) {
    }
    if (loop.end) loop.end();
}

}  // namespace platform
