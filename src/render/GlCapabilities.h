#pragma once
// What the current GL context offers, read once when a renderer is chosen for it: its version,
// its shading language's version, its extensions, the limits the renderers use and its entry
// points (one loader, through the platform layer). The program and the tools make one record per
// context and hand it on; nothing probes the GL during a frame.
#include <set>
#include <string>

namespace render {

// A "major.minor" version and whether it is OpenGL ES's.
struct GlVersion {
    int major = 0;
    int minor = 0;
    bool es = false;

    bool atLeast(int wantMajor, int wantMinor) const {
        return major > wantMajor || (major == wantMajor && minor >= wantMinor);
    }
};

// The version a GL_VERSION or GL_SHADING_LANGUAGE_VERSION string gives: "4.5 (Compatibility
// Profile) Mesa 22.3.6", "OpenGL ES 3.2 Mesa 22.3.6", "1.30", "OpenGL ES GLSL ES 3.20". {0, 0}
// for a null string or one with no version where one is expected.
GlVersion parseGlVersion(const char* text);

struct GlCapabilities {
    GlVersion version;
    GlVersion shadingLanguage;  // {0, 0}: no GLSL
    std::string vendor;
    std::string renderer;       // GL_RENDERER, as the timedemo reports it
    std::set<std::string> extensions;
    int maxTextureSize = 0;
    int maxTextureImageUnits = 0;   // fragment stage (0 without GLSL)
    int maxVaryingComponents = 0;   // varying floats between the stages (0 without GLSL)

    bool hasExtension(const std::string& name) const { return extensions.count(name) != 0; }
    // The context's entry point `name` (null when the driver lacks it). Look a function up only
    // once the version or an extension says the context has it.
    void* entryPoint(const char* name) const;

    // Reads the current context (which must be current on this thread).
    static GlCapabilities ofCurrentContext();
};

}  // namespace render
