#pragma once
// Which renderer draws the show's frames (render/Renderers.h), chosen once at start-up, before the
// window's context is made: --renderer NAME on the program and the capture tool, else the
// VX_RENDER_PATH environment variable, else the default.
//
// Faithful: the GL 1.1 fixed-function drawing exactly as the show describes it, call for call.
// Fast: the same picture (every frame within 2 levels of the faithful one, checked by the
// picture gate, tools/picturegate) drawn with fewer calls: draws that add nothing are skipped,
// sprites are batched, and pieces that need more than GL 1.1 use it where the GL offers it
// (each piece checks what the GL offers when the content is created and falls back otherwise).
// FastFixedFunction: the fast path as it draws on a GL without GLSL (the band's layers drawn by
// the fixed-function pipeline), whatever the GL offers; for checking that fallback.
// Gles3: the shader renderer (render/gles3), OpenGL ES 3.0 / GLSL ES 3.00 only, in an ES 3
// context or, where the driver offers none, a desktop 3.3 core one; within the picture gate.
#include <optional>
#include <string>

#include "platform/GlContextKind.h"

namespace render {

enum class RenderPath { Faithful, Fast, FastFixedFunction, Gles3 };

// Every path, in the order --help lists them.
constexpr RenderPath kRenderPaths[] = {RenderPath::Faithful, RenderPath::Fast, RenderPath::FastFixedFunction,
                                       RenderPath::Gles3};

// "faithful", "fast", "fast-fixed" or "gles3".
const char* renderPathName(RenderPath path);
// Every name, for messages: "faithful, fast or fast-fixed".
std::string renderPathNameList();
// The path `text` names, or nothing with "unknown renderer 'TEXT' (faithful, fast or
// fast-fixed)" in *error.
std::optional<RenderPath> parseRendererOption(const std::string& text, std::string* error);
// The path named by text ("faithful", "fast", "fast-fixed" or "gles3", lower case); nothing for
// any other text.
std::optional<RenderPath> parseRenderPath(const std::string& text);

// The kind of GL context the path's window asks for: an ES 3 one for gles3 (the window falls back
// to a desktop 3.3 core context where there is none), the compatibility profile for the others.
platform::GlContextKind contextKindFor(RenderPath path);

// The environment variable that selects the path when no explicit request is made.
constexpr const char* kRenderPathVariable = "VX_RENDER_PATH";

// The choice: the explicit request if there is one (a command-line option), else the value of
// VX_RENDER_PATH given as `environment` (null when unset), else `byDefault` (the build's default,
// render::defaultRenderPath in render/Renderers.h). An environment value that names no path is
// ignored with a reason in *warning (when given); an empty value counts as unset.
RenderPath chooseRenderPath(std::optional<RenderPath> requested, const char* environment,
                            std::string* warning = nullptr, RenderPath byDefault = RenderPath::Fast);

}  // namespace render
