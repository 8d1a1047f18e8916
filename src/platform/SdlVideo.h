#pragma once
// Shared SDL video set-up of the platform layer (includes SDL: platform sources only).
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
// The profile and version: on a desktop the compatibility profile (fixed function), in a browser
// OpenGL ES 3.0 (GlProfileDesktop.cpp, GlProfileWeb.cpp).
void requestGlProfile();

// SDL's window services on whatever video driver SDL picks, the window never shown: for drawing
// that is only read back (the off-screen window where there is no off-screen driver).
std::unique_ptr<WindowSystem> createHiddenSdlWindowSystem(GlContextKind kind = GlContextKind::Compatibility);

}  // namespace platform
