// The window services over SDL2 (X11 under Linux).
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/HeldStderr.h"
#include "platform/SdlEvents.h"
#include "platform/SdlVideo.h"
#include "platform/WindowSystem.h"

namespace platform {

namespace {

// Puts the WindowSystem interface over SDL2 with one window and at most one GL context, owned here
// and torn down context first. createWindow must come before createContext: it starts SDL video,
// makes the hidden GL window and may change kind_ from an ES request to a 3.3 core one, which
// createContext then reads for its own fallback. createContext shows and focuses the window once
// its context is current, unless the object was made to stay hidden; placeWindow keeps the same
// rule. Failing calls leave SDL's message in error_ for lastError. Display modes and full-screen
// switches work on display 0 only.
class SdlWindowSystem : public WindowSystem {
public:
    // The context is made not current and deleted before the window it was made for goes;
    // releaseContext does nothing when createContext never made one.
    ~SdlWindowSystem() override {
        releaseContext();
        if (window_) SDL_DestroyWindow(window_);
    }

    // requireDisplay turns SDL's off-screen and dummy drivers into a failure of createWindow;
    // stayHidden keeps createContext and placeWindow from showing the window.
    SdlWindowSystem(bool requireDisplay, bool stayHidden, GlContextKind kind)
        : requireDisplay_(requireDisplay), stayHidden_(stayHidden), kind_(kind) {}

    bool createWindow(const std::string& title, int width, int height) override {
        // initSdlVideo starts SDL video only once per process, so the driver checked below is the
        // one chosen at that first start.
        if (!initSdlVideo(&error_)) return false;
        // With no display SDL falls back to drivers that draw where nobody sees it.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (requireDisplay_ && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
            error_ = "no display: set DISPLAY, or play on a virtual one with xvfb-run";
            return false;
        }
        const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                             SDL_WINDOW_HIDDEN;
        // What the GL driver prints while it loads is played back only when no window can be made.
        HeldStderr held;  // the GL driver's notes while it loads
        // Passing &kind_ lets createGlWindow write back the Core33 kind it fell back to, so
        // createContext asks for the context the window was made for.
        window_ = createGlWindow(title.c_str(), 0, 0, width, height, flags, &kind_);
        if (!window_) {
            held.replay();
            error_ = SDL_GetError();
            return false;
        }
        return true;
    }

    ContextResult createContext() override {
        if (!window_) return ContextResult::NoDeviceContext;
        HeldStderr held;
        context_ = SDL_GL_CreateContext(window_);
        // Second try on the same window after requesting 3.3 core attributes, for a driver that
        // made the window but refuses an ES context.
        if (!context_ && kind_ == GlContextKind::OpenGlEs3) {
            // A driver without ES contexts: the same shaders run in a desktop 3.3 core one.
            requestGlAttributes(GlContextKind::Core33);
            context_ = SDL_GL_CreateContext(window_);
        }
        if (!context_) {
            held.replay();
            error_ = SDL_GetError();
            return ContextResult::NoRenderingContext;
        }
        // context_ is kept even when it cannot be made current, so releaseContext and the
        // destructor still delete it.
        if (SDL_GL_MakeCurrent(window_, context_) != 0) {
            error_ = SDL_GetError();
            return ContextResult::NotCurrent;
        }
        if (!stayHidden_) {
            SDL_ShowWindow(window_);
            SDL_RaiseWindow(window_);
            SDL_SetWindowInputFocus(window_);
        }
        return ContextResult::Ok;
    }

    void releaseContext() override {
        if (!context_) return;
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
    }

    std::string lastError() const override { return error_; }

    // Outer rectangle: the client position and size widened by the frame; borders SDL cannot
    // report count as zero. Example: client at (10, 30), 640x480, borders top 20 and left, right,
    // bottom 5 give left 5, top 10, right 655, bottom 515.
    Rect windowRect() const override {
        Rect r;
        if (!window_) return r;
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(window_, &x, &y);
        SDL_GetWindowSize(window_, &w, &h);
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
        r.left = x - left;
        r.top = y - top;
        r.right = x + w + right;
        r.bottom = y + h + bottom;
        return r;
    }

    bool decorated() const override {
        return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_BORDERLESS) == 0;
    }

    void setDecorated(bool decorated) override {
        if (window_) SDL_SetWindowBordered(window_, decorated ? SDL_TRUE : SDL_FALSE);
    }

    // The inverse of windowRect: rect is the outer size, so the client moves in by the left and
    // top borders and shrinks by both pairs. Example: rect (0, 0, 800, 600) with the borders above
    // puts the client at (5, 20), 790x575. Skipped in full screen so the mode's size stays.
    void placeWindow(const Rect& rect, bool topMost) override {
        if (!window_) return;
        SDL_SetWindowAlwaysOnTop(window_, topMost ? SDL_TRUE : SDL_FALSE);
        if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) == 0) {
            int top = 0, left = 0, bottom = 0, right = 0;
            if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
            SDL_SetWindowPosition(window_, rect.left + left, rect.top + top);
            SDL_SetWindowSize(window_, rect.width() - left - right, rect.height() - top - bottom);
        }
        // A hidden window is moved and sized but never shown or focused.
        if (stayHidden_) return;
        SDL_ShowWindow(window_);
        // Leaving or entering full screen may unmap the window, and X then drops the keyboard
        // focus that createContext gave it.
        SDL_RaiseWindow(window_);
        SDL_SetWindowInputFocus(window_);
    }

    // Stops at the first mode SDL cannot return, so each mode's index is its enumeration position,
    // the one changeDisplayMode looks up again.
    std::vector<DisplayMode> displayModes() override {
        std::vector<DisplayMode> modes;
        const int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode m;
            if (SDL_GetDisplayMode(0, i, &m) != 0) break;
            DisplayMode mode;
            mode.width = m.w;
            mode.height = m.h;
            mode.bitsPerPixel = SDL_BITSPERPIXEL(m.format);
            mode.refreshRate = m.refresh_rate;
            mode.index = i;
            modes.push_back(mode);
        }
        return modes;
    }

    // The mode is fetched again by index rather than rebuilt from the stored width and height; any
    // failing step leaves SDL's message in error_.
    bool changeDisplayMode(const DisplayMode& mode) override {
        SDL_DisplayMode m;
        if (!window_ || SDL_GetDisplayMode(0, mode.index, &m) != 0 || SDL_SetWindowDisplayMode(window_, &m) != 0) {
            error_ = SDL_GetError();
            return false;
        }
        // Cover the screen as a window first: without a window manager (a bare X server) SDL's
        // full-screen request switches the mode but leaves the window's size alone.
        if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) == 0) {
            SDL_SetWindowPosition(window_, 0, 0);
            SDL_SetWindowSize(window_, m.w, m.h);
        }
        // SDL_WINDOW_FULLSCREEN, not the desktop variant, is what actually switches the display
        // mode.
        if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) != 0) {
            error_ = SDL_GetError();
            return false;
        }
        return true;
    }

    void restoreDisplayMode() override {
        // Leaving full screen returns the display to the desktop's mode; with no window nothing
        // happens.
        if (window_) SDL_SetWindowFullscreen(window_, 0);
    }

    // Drains SDL's queue until one event translates; events translateSdlEvent does not map are
    // consumed on the way. False once the queue is empty, so it never waits.
    bool pollEvent(WindowEvent& event) override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (translateSdlEvent(e, event)) return true;
        }
        return false;
    }

    // SDL's pointer visibility is global, not tied to this window.
    void showPointer(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

    void swapBuffers() override {
        // Does nothing before a context exists.
        if (window_ && context_) SDL_GL_SwapWindow(window_);
    }

    void* procAddress(const char* name) override { return SDL_GL_GetProcAddress(name); }

    // std::exit runs static destructors and atexit handlers but not the destructors of objects on
    // the stack or owned through it, this one included.
    void exitProcess(int code) override { std::exit(code); }

private:
    const bool requireDisplay_;
    const bool stayHidden_;  // never shown: drawn into and read back only
    GlContextKind kind_;  // the kind asked for, or the one the window fell back to
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::string error_;
};

}  // namespace

// The shown window, checked for a real display only when requireDisplay is set.
std::unique_ptr<WindowSystem> createSdlWindowSystem(bool requireDisplay, GlContextKind kind) {
    return std::make_unique<SdlWindowSystem>(requireDisplay, false, kind);
}

// Never shown and never refused for lack of a display: for drawing that is only read back.
std::unique_ptr<WindowSystem> createHiddenSdlWindowSystem(GlContextKind kind) {
    return std::make_unique<SdlWindowSystem>(false, true, kind);
}

}  // namespace platform
