#pragma once
// Shared SDL video set-up of the platform layer (includes SDL: platform sources only).
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/GlContextKind.h"
#include "platform/WindowSystem.h"

namespace platform {

// Starts SDL's video subsystem once per process; false with the reason in *error.
bool initSdlVideo(std::string* error);

// Asks for the context a window of the program uses: double-buffered 8-bit RGBA with a 24-bit
// depth buffer, of the kind given: by default the system's profile (requestGlProfile), else an
// OpenGL ES 3 or a desktop 3.3 core context. Set before the window opens.
void requestGlAttributes(GlContextKind kind = GlContextKind::Compatibility);

// SDL_CreateWindow for a GL window of context kind *kind (its attributes requested first). A
// system whose GL has no ES library for SDL to load (Windows' drivers, Wine's among them) refuses
// the window itself when ES is asked for: it is made again for a desktop 3.3 core context, the
// shader renderer's other kind, and *kind says so. Null when no window can be made.
SDL_Window* createGlWindow(const char* title, int x, int y, int width, int height, Uint32 flags,
                           GlContextKind* kind);
// The profile and version: on a desktop the compatibility profile (fixed function), in a browser
// OpenGL ES 3.0 (GlProfileDesktop.cpp, GlProfileWeb.cpp).
void requestGlProfile();

// SDL's window services on whatever video driver SDL picks, the window never shown: for drawing
// that is only read back (the off-screen window where there is no off-screen driver).
std::unique_ptr<WindowSystem> createHiddenSdlWindowSystem(GlContextKind kind = GlContextKind::Compatibility);

}  // namespace platform
