// The GL context a browser offers: OpenGL ES 3.0, which is WebGL 2.
#include <SDL.h>

#include "platform/SdlVideo.h"

namespace platform {

void requestGlProfile() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
}

}  // namespace platform
