/*
 * Maps the frames of a fixed-rate run to music times and turns the --fps, --from and --to option
 * texts into a checked frame plan. parseStepOption fills StepOptions one option at a time.
 * checkStepRange runs once every option is read. planFrames then converts the range into a first
 * frame and a frame count, using firstFrameAtOrAfter, which is msForFrame inverted and rounded up.
 */
#include "app/FixedStep.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace app {

int msForFrame(int64_t n, int fps) {
    // The multiplication is done in int64_t and the division truncates. For example, n = 1 at 60
    // fps gives 1000 / 60 = 16, so the frame shows 416 ms.
    return kFirstFrameMs + static_cast<int>(n * 1000 / fps);
}

namespace {
// The first frame whose music time is at least ms.
int64_t firstFrameAtOrAfter(int ms, int fps) {
    // This also catches negative times. Any start at or before 400 ms begins at frame 0.
    if (ms <= kFirstFrameMs) return 0;
    const int64_t span = static_cast<int64_t>(ms - kFirstFrameMs) * fps;
    // This is a ceiling division by 1000. For example, ms 417 at 60 fps gives span 1020, and (1020
    // + 999) / 1000 = 2. Frame 1 shows 416, which is too early, and frame 2 shows 433.
    return (span + 999) / 1000;
}
}  // namespace

FramePlan planFrames(int fps, int fromMs, int toMs) {
    FramePlan plan;
    plan.fps = fps;
    const int end = toMs < 0 ? kShowEndMs : std::min(toMs, kShowEndMs);
    plan.firstFrame = firstFrameAtOrAfter(fromMs, fps);
    // Frames run over the range [from, end). For example, from 400 to end 500 at 60 fps gives 6 -
    // 0 = 6 frames. Frame 5 shows 483 ms, and frame 6 shows 500 ms, which is excluded. An end at
    // or before the start clamps the count to 0.
    plan.frameCount = std::max<int64_t>(0, firstFrameAtOrAfter(end, fps) - plan.firstFrame);
    return plan;
}

bool parseWholeNumber(const std::string& text, int* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol sets errno only on failure, so it is cleared first.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The end check refuses trailing text. The range check matters where long is wider than int.
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
    *value = static_cast<int>(v);
    return true;
}

bool parseStepOption(const std::string& name, const std::string& text, StepOptions* options,
                     std::string* error) {
    int* target = nullptr;
    const char* what = "a music time in milliseconds";
    if (name == "--fps") {
        target = &options->fps;
        what = "a whole number of frames per second";
    } else if (name == "--from") {
        target = &options->fromMs;
    } else if (name == "--to") {
        target = &options->toMs;
        options->toGiven = true;
    } else {
        *error = "unknown option '" + name + "'";
        return false;
    }
    // parseWholeNumber writes *target only on success, so a refused value leaves the option as it
    // was.
    if (!parseWholeNumber(text, target)) {
        *error = "option " + name + ": '" + text + "' is not " + what;
        return false;
    }
    // The rate is written before this check, so on refusal options->fps already holds the
    // out-of-range value.
    if (target == &options->fps && (options->fps < 1 || options->fps > kMaxFps)) {
        *error = "option --fps: " + std::to_string(options->fps) + " is out of range (1 to " +
                 std::to_string(kMaxFps) + " frames per second)";
        return false;
    }
    return true;
}

bool checkStepRange(const StepOptions& o, std::string* error) {
    if (o.fromMs < kFirstFrameMs) {
        *error = "option --from: " + std::to_string(o.fromMs) + " is before the show's first frame (" +
                 std::to_string(kFirstFrameMs) + " ms)";
        return false;
    }
    if (o.fromMs >= kShowEndMs) {
        *error = "option --from: " + std::to_string(o.fromMs) + " is at or after the end of the show (" +
                 std::to_string(kShowEndMs) + " ms)";
        return false;
    }
    if (o.toGiven && o.toMs <= o.fromMs) {
        *error = "the time range " + std::to_string(o.fromMs) + " to " + std::to_string(o.toMs) +
                 " ms is empty";
        return false;
    }
    // A range can lie inside the show and still miss every frame. For example, from 401 to 1000 at
    // 1 fps: frame 0 is 400 ms and frame 1 is 1400 ms, so the count is 0.
    if (planFrames(o.fps, o.fromMs, o.toGiven ? o.toMs : -1).frameCount == 0) {
        *error = "no frame at " + std::to_string(o.fps) + " fps falls between " + std::to_string(o.fromMs) +
                 (o.toGiven ? " and " + std::to_string(o.toMs) + " ms"
                            : " ms and the end of the show (" + std::to_string(kShowEndMs) + " ms)");
        return false;
    }
    return true;
}

}  // namespace app
