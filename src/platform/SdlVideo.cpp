#include "platform/SdlVideo.h"

#include <SDL.h>

#include "platform/HeldStderr.h"

namespace platform {

bool initSdlVideo(std::string* error) {
    if (SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO) return true;
    // A full-screen window must stay full screen when a message box or another window takes
    // the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Looking for a display, SDL tries Wayland and X11 in turn; what their libraries print about
    // the environment matters only when no driver comes up at all.
    HeldStderr held;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    held.replay();
    if (error) *error = SDL_GetError();
    return false;
}

SDL_Window* createGlWindow(const char* title, int x, int y, int width, int height, Uint32 flags,
                           GlContextKind* kind) {
    requestGlAttributes(*kind);
    SDL_Window* window = SDL_CreateWindow(title, x, y, width, height, flags);
    if (window || *kind != GlContextKind::OpenGlEs3) return window;
    *kind = GlContextKind::Core33;
    requestGlAttributes(*kind);
    return SDL_CreateWindow(title, x, y, width, height, flags);
}

void requestGlAttributes(GlContextKind kind) {
    switch (kind) {
        case GlContextKind::Compatibility:
            requestGlProfile();
            break;
        case GlContextKind::OpenGlEs3:
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
            break;
        case GlContextKind::Core33:
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
            break;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
}

}  // namespace platform
