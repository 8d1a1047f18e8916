/*
 * Owns the show's window and GL context through a platform::WindowSystem. create opens the window,
 * createContext sets the initial GL state, and setDisplayMode switches between a framed window and
 * a full-screen mode chosen by findDisplayMode. loadExtensions then resolves the multitexture
 * entry point. Each frame, pumpMessages drains the events, turning Alt+Enter into the toggle
 * command and passing events on to windowProc, which updates the key slots, the viewport and
 * quitRequested. Failures go through fatalError, which runs destroy before the report. destroy
 * releases the context and display mode only once, guarded by released_.
 */
#include "app/GlWindow.h"

#include <algorithm>

#include "app/FatalError.h"
#include "platform/VirtualKeys.h"

namespace app {

const char* const windowTitle = "qel - vorthalimex | the halcyrne, part 1";

namespace {
// Stands in for glActiveTextureARB on a driver without multitexturing, so that the drawing code
// draws with one texture unit instead of calling through a null pointer.
void APIENTRY noActiveTexture(GLenum) {}  // the GL's calling convention (stdcall on 32-bit Windows)
}  // namespace

GlWindow::~GlWindow() { destroy(); }

bool GlWindow::create(int width, int height, bool fullScreen, platform::GlContextKind kind) {
    return create(platform::createSdlWindowSystem(true, kind), width, height, fullScreen);
}

bool GlWindow::create(std::unique_ptr<platform::WindowSystem> windowSystem, int width, int height,
                      bool fullScreen) {
    // State is reset here so that after destroy a later create releases again.
    active = false;
    system_ = std::move(windowSystem);
    contextLive_ = false;
    released_ = false;
    requestedWidth = width;
    requestedHeight = height;
    this->width = width;
    this->height = height;

    if (!system_->createWindow(windowTitle, width, height)) {
        fatalError("cannot create window (" + system_->lastError() + ")");
        return false;
    }
    // The frame flag and the rectangle are captured before any mode switch, so the first return to
    // a window restores them.
    savedStyle = system_->decorated();
    savedRect = system_->windowRect();

    if (!createContext(this->width, this->height)) return false;

    // windowed starts at 1, so setDisplayMode(true) goes full screen. If that fails, windowed is
    // already 0, and the second call toggles back to a window. When fullScreen is false, the first
    // call re-applies window mode, which never returns false.
    if (!setDisplayMode(fullScreen) && !setDisplayMode(true)) return false;
    accelerators = true;
    loadExtensions();
    active = true;
    return true;
}

bool GlWindow::createContext(int width, int height) {
    const char* failure = nullptr;
    // Only Ok leaves failure null. Each other result picks its own report text.
    switch (system_->createContext()) {
        case platform::ContextResult::Ok: break;
        case platform::ContextResult::NoDeviceContext: failure = "cannot create devicecontext"; break;
        case platform::ContextResult::NoPixelFormat: failure = "no suitable pixelformat"; break;
        case platform::ContextResult::PixelFormatNotSet: failure = "cannot set pixelformat"; break;
        case platform::ContextResult::NoRenderingContext: failure = "no rendering context"; break;
        case platform::ContextResult::NotCurrent: failure = "cannot activate glrc"; break;
    }
    if (failure) {
        fatalError(failure);
        return false;
    }
    // Once this is set, present swaps buffers.
    contextLive_ = true;

#ifndef VX_NO_FIXED_FUNCTION
    // This and the matrix and shade calls below belong to the fixed-function pipeline, so they are
    // compiled out under VX_NO_FIXED_FUNCTION.
    glEnable(GL_TEXTURE_2D);
#endif
    glClearColor(0.2f, 0.2f, 0.2f, 0.0f);
    glClearDepth(1.0);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
#ifndef VX_NO_FIXED_FUNCTION
    glShadeModel(GL_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
#endif
    setViewport(width, height);
    return true;
}

bool GlWindow::setDisplayMode(bool toggle) {
    // The current rectangle is recorded before toggling, so leaving full screen later puts the
    // window back where it was.
    if (windowed) savedRect = system_->windowRect();
    if (toggle) windowed = !windowed;

    if (windowed) {
        system_->setDecorated(savedStyle);
        // The outer size, frame included: the drawing size until the next resize arrives.
        width = savedRect.width();
        height = savedRect.height();
        system_->restoreDisplayMode();
        system_->placeWindow(savedRect, false);
        system_->showPointer(true);
    } else {
        system_->setDecorated(false);
        platform::DisplayMode mode;
        // The requested size is tried first, then double that size: 640 x 480 falls back to 1280 x
        // 960.
        if (!findDisplayMode(requestedWidth, requestedHeight, mode) &&
            !findDisplayMode(2 * requestedWidth, 2 * requestedHeight, mode))
            return false;
        if (!system_->changeDisplayMode(mode)) return false;
        // width and height now hold the mode size written by findDisplayMode.
        system_->placeWindow(platform::Rect{0, 0, width, height}, true);
        // No pointer over the full-screen picture.
        system_->showPointer(false);
    }
    setViewport(width, height);
    return true;
}

bool GlWindow::findDisplayMode(int width, int height, platform::DisplayMode& mode) {
    // bitsPerPixel starts at zero, so any exact size match wins. The strict > keeps the first of
    // equal depths.
    mode = platform::DisplayMode{};
    for (const platform::DisplayMode& candidate : system_->displayModes()) {
        if (candidate.width == width && candidate.height == height && candidate.bitsPerPixel > mode.bitsPerPixel) {
            this->width = width;
            this->height = height;
            mode = candidate;
        }
    }
    // A 16-bit mode passes and an 8-bit mode does not.
    return mode.bitsPerPixel >= 15;
}

void GlWindow::setViewport(int width, int height) {
    // A zero-size resize leaves a 1 x 1 viewport and a positive stored size.
    if (width <= 0) width = 1;
    if (height <= 0) height = 1;
    glViewport(0, 0, width, height);
    this->width = width;
    this->height = height;
}

void GlWindow::loadExtensions() {
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    if (maxTextureSize < 512) fatalError("support for atleast 512*512 resolution textures required");
    glActiveTextureARB = reinterpret_cast<ActiveTextureProc>(system_->procAddress("glActiveTextureARB"));
    if (!glActiveTextureARB) {
        // The fallback is assigned before the report, because fatalError returns to the caller and
        // drawing may still call through the pointer.
        glActiveTextureARB = &noActiveTexture;
        fatalError("support for GL_ARB_multitexture required");
    }
}

void GlWindow::fatalError(const std::string& text) {
    // destroy runs first, so the pointer and display mode are restored before the report.
    destroy();
    reportFatalError(text);
}

void GlWindow::destroy() {
    active = false;
    accelerators = false;
    // active and accelerators are cleared on every call. released_ makes a second call, such as
    // the destructor's, release nothing.
    if (!system_ || released_) return;
    released_ = true;
    system_->showPointer(true);
    system_->releaseContext();
    contextLive_ = false;
    system_->restoreDisplayMode();
}

void GlWindow::present() {
    glFinish();
    glFlush();
    // There is nothing to swap without a live context, for example after destroy.
    if (system_ && contextLive_) system_->swapBuffers();
}

bool GlWindow::translateAccelerator(const platform::WindowEvent& event, platform::WindowEvent& command) const {
    if (!accelerators || event.type != platform::WindowEvent::SysKeyDown || event.key != platform::vk::Return)
        return false;
    command = platform::WindowEvent{};
    command.type = platform::WindowEvent::Command;
    command.command = toggleFullScreenCommand;
    return true;
}

void GlWindow::pumpMessages() {
    if (!system_) return;
    using platform::WindowEvent;
    // A key released in the same pump that saw it go down (a short press during a long frame)
    // stays down until the next pump, so the main loop sees every press at least once.
    for (int key : heldKeyUps_) keys[key] = 0;
    heldKeyUps_.clear();
    bool wentDown[platform::vk::Count] = {};
    WindowEvent event, command;
    while (system_->pollEvent(event)) {
        // The command is dispatched first. The raw event still goes on through the checks below.
        if (translateAccelerator(event, command)) windowProc(command);
        const bool validKey = event.key >= 0 && event.key < platform::vk::Count;
        if (event.type == WindowEvent::KeyDown && validKey) {
            wentDown[event.key] = true;
            // A key pressed again in the same pump cancels its pending key-up.
            heldKeyUps_.erase(std::remove(heldKeyUps_.begin(), heldKeyUps_.end(), event.key), heldKeyUps_.end());
        } else if (event.type == WindowEvent::KeyUp && validKey && wentDown[event.key]) {
            // A key-up is deferred only for a key that went down in this pump. For example, if
            // down and up both arrive in one pump, keys stays 1 until the next pump clears it.
            // Other key-ups go straight to windowProc.
            heldKeyUps_.push_back(event.key);
            continue;
        }
        windowProc(event);
    }
}

void GlWindow::windowProc(const platform::WindowEvent& event) {
    using platform::WindowEvent;
    switch (event.type) {
        case WindowEvent::Close:
            quitRequested = 1;
            break;
        case WindowEvent::Size:
            // active is false during a mode switch, so resize events from the switch itself do not
            // overwrite the size.
            if (active) setViewport(event.width, event.height);
            break;
        case WindowEvent::KeyDown:
        case WindowEvent::KeyUp:
            if (event.key >= 0 && event.key < platform::vk::Count) keys[event.key] = event.type == WindowEvent::KeyDown;
            break;
        case WindowEvent::Command:
            if (event.command != toggleFullScreenCommand || !active) break;
            // Drawing stops while the mode changes. If the toggle fails, the second call toggles
            // back. If both fail, the process ends with status 0.
            active = false;
            if (!setDisplayMode(true) && !setDisplayMode(true)) {
                destroy();
                system_->exitProcess(0);
                return;
            }
            active = true;
            break;
        default:  // system keys never touch the key state
            break;
    }
}

}  // namespace app
