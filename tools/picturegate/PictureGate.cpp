/*
 * Lists the gate frames, maps their scene times to music times, draws them on a chosen render path
 * and measures how far two pictures differ. renderFrames groups the requested frames by window
 * size and calls renderAtSize once per size. Each of those calls opens its own window, loads the
 * show on that path, draws the frames of its size and stores each picture at the frame's index, so
 * the output lines up with the input. compareImages and passes judge each pair against the
 * header's limits, and comparePngFiles applies the same measure to two files.
 */
#include "PictureGate.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "FrameReadback.h"
#include "app/FatalError.h"
#include "app/GlWindow.h"
#include "render/Renderers.h"
#include "content/Timeline.h"

namespace picturegate {

const std::vector<GateFrame>& gateFrames() {
    // Built once, on the first call, and shared by every later call.
    static const std::vector<GateFrame> frames = {
        {"title-inset", 64.0f, 640, 480},    // narrow title picture, logo at full alpha
        {"title-widening", 128.0f, 640, 480},
        {"plain", 200.0f, 640, 480},
        {"first-burst", 259.0f, 640, 480},   // G 0.75 at its peak
        {"second-burst", 321.0f, 640, 480},  // G 2 at its peak: streaks, mirrored scene
        {"swell-peak", 352.0f, 640, 480},
        {"swell-streaks", 368.0f, 640, 480}, // S2 at its peak
        {"third-burst", 422.0f, 640, 480},
        {"breakdown", 452.0f, 640, 480},     // the swell gone, the logo returning
        {"credits", 512.0f, 640, 480},
        {"white-out", 560.0f, 640, 480},
        {"end-fade", 600.0f, 640, 480},
        {"band-1280-plain", 200.0f, 1280, 960},
        {"band-1280-swell", 352.0f, 1280, 960},
    };
    return frames;
}

std::vector<GateFrame> quickGateFrames() {
    // Keeps the four named frames, in the order gateFrames lists them.
    std::vector<GateFrame> quick;
    for (const GateFrame& f : gateFrames()) {
        if (f.name == "title-inset" || f.name == "second-burst" || f.name == "white-out" ||
            f.name == "band-1280-swell")
            quick.push_back(f);
    }
    return quick;
}

int msAtSceneTime(float t) {
    // Starts from a linear estimate a little below the answer and steps forward one ms until
    // sceneTime reaches t; for t = 64 the estimate is floor(65 * 60000 / 145) - 2 = 26894. The
    // loop only moves forward, so the result is never earlier than the estimate.
    int ms = static_cast<int>(std::floor((t + 1.0) * 60000.0 / 145.0)) - 2;
    while (content::sceneTime(ms) < t) ++ms;
    return ms;
}

FrameDifference compareImages(const capture::RgbImage& reference, const capture::RgbImage& candidate) {
    FrameDifference d;
    // The pixel count comes from the reference, in the size-mismatch case below as well.
    d.pixels = static_cast<std::int64_t>(reference.width) * reference.height;
    const std::size_t bytes = static_cast<std::size_t>(d.pixels) * 3;
    if (reference.width != candidate.width || reference.height != candidate.height ||
        reference.pixels.size() != bytes || candidate.pixels.size() != bytes) {
        d.maxLevel = 255;
        d.overOne = d.overTwo = d.pixels;
        d.psnr = 0;
        return d;
    }
    double squares = 0;
    // The squares sum every channel, while maxLevel and the over counts use each pixel's worst
    // channel. For example, in a 640x480 pair with one channel 3 levels off, maxLevel is 3 and
    // overOne and overTwo are 1. The mse is then 9 / 921600, giving a PSNR near 98.2 dB.
    for (std::size_t i = 0; i < bytes; i += 3) {
        int worst = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            const int diff = std::abs(int(reference.pixels[i + c]) - int(candidate.pixels[i + c]));
            squares += double(diff) * diff;
            if (diff > worst) worst = diff;
        }
        if (worst > d.maxLevel) d.maxLevel = worst;
        if (worst > 1) ++d.overOne;
        if (worst > 2) ++d.overTwo;
    }
    // Zero-size pictures give an mse of 0 and so an infinite PSNR.
    const double mse = bytes ? squares / double(bytes) : 0;
    d.psnr = mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : std::numeric_limits<double>::infinity();
    return d;
}

bool passes(const FrameDifference& difference) {
    // At 640x480 the share allows 307 pixels more than one level off; at 1280x960 it allows 1228.
    return difference.maxLevel <= kMaxLevelDifference &&
           double(difference.overOne) <= kMaxShareOverOne * double(difference.pixels);
}

bool comparePngFiles(const std::string& reference, const std::string& candidate, FrameDifference* difference,
                     std::string* error) {
    capture::RgbImage first, second;
    // The second file is read only when the first succeeds; on failure *difference is left
    // untouched.
    if (!capture::readPng(reference, &first, error) || !capture::readPng(candidate, &second, error)) return false;
    *difference = compareImages(first, second);
    return true;
}

namespace {

// Frames of one window size drawn by one content.
bool renderAtSize(const std::vector<GateFrame>& frames, int width, int height, render::RenderPath path,
                  std::vector<capture::RgbImage>* images, std::string* error,
                  const std::function<void(const GateFrame&)>& progress) {
    std::vector<std::string> reports;
    // Fatal errors raised while the window opens or the content loads are collected rather than
    // handled as usual; Restore puts the previous handler back on every return.
    const app::FatalErrorHandler previous =
        app::setFatalErrorHandler([&reports](const std::string& text) { reports.push_back(text); });
    struct Restore {
        app::FatalErrorHandler handler;
        ~Restore() { app::setFatalErrorHandler(handler); }
    } restore{previous};

    app::GlWindow window;
    if (!window.create(width, height, false, render::contextKindFor(path))) {
        *error = "cannot open a " + std::to_string(width) + "x" + std::to_string(height) +
                 " window (is there an X display? xvfb-run -a provides one)" +
                 (reports.empty() ? "" : ": " + reports.front());
        return false;
    }
    window.pumpMessages();
    // The window may come up at another size, so the viewport is forced to the requested one to
    // keep pixels comparable across paths.
    if (window.width != width || window.height != height) window.setViewport(width, height);
    render::ShowSetUp show = render::setUpShow(path, window);
    if (!reports.empty()) {
        *error = "the content did not load: " + reports.front() + " (is the run directory the one with data/?)";
        return false;
    }
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const GateFrame& frame = frames[k];
        // Frames of other sizes are left to the call for their own size.
        if (frame.width != width || frame.height != height) continue;
        glDepthMask(GL_TRUE);  // as the main loop does before every frame
        show.composer->drawFrame(msAtSceneTime(frame.t));
        (*images)[k] = capture::readFrame(width, height);
        window.present();
        window.pumpMessages();
        if (window.width != width || window.height != height) window.setViewport(width, height);
        if (progress) progress(frame);
    }
    // Releases the show before the window it was set up on is destroyed.
    show = render::ShowSetUp{};
    window.destroy();
    return true;
}

}  // namespace

bool renderFrames(const std::vector<GateFrame>& frames, render::RenderPath path,
                  std::vector<capture::RgbImage>* images, std::string* error,
                  const std::function<void(const GateFrame&)>& progress) {
    // Presized so that renderAtSize can fill each slot by index.
    images->assign(frames.size(), capture::RgbImage{});
    std::vector<std::pair<int, int>> sizes;
    // Collects distinct sizes in first-seen order; gateFrames yields 640x480 and then 1280x960, so
    // it opens two windows.
    for (const GateFrame& f : frames) {
        const std::pair<int, int> size{f.width, f.height};
        bool seen = false;
        for (const auto& s : sizes) seen = seen || s == size;
        if (!seen) sizes.push_back(size);
    }
    for (const auto& [width, height] : sizes) {
        // Stops at the first size that fails; pictures drawn before it stay filled.
        if (!renderAtSize(frames, width, height, path, images, error, progress)) return false;
    }
    return true;
}

}  // namespace picturegate
