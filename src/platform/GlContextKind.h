#pragma once
// The kind of OpenGL context a window asks for, chosen before the window opens.
namespace platform {

enum class GlContextKind {
    Compatibility,  // desktop GL 2.1 or later with the fixed-function pipeline (the GL 1.1 renderers)
    OpenGlEs3,      // OpenGL ES 3.0 or later (the shader renderer)
    Core33,         // desktop GL 3.3 core profile (the shader renderer where a driver offers no ES)
};

}  // namespace platform
