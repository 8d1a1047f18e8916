/*
 * Reads the current GL context into one GlCapabilities record: versions, vendor, renderer, limits
 * and extensions, version strings going through parseGlVersion. ofCurrentContext clears pending GL
 * errors first so that glInteger can tell a failed query of its own, and reads extensions from the
 * single string or, where the context refuses it, one at a time through glGetStringi.
 */
#include "render/GlCapabilities.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/GlEntryPoint.h"

namespace render {

GlVersion parseGlVersion(const char* text) {
    GlVersion version;
    if (!text) return version;
    // OpenGL ES names itself first ("OpenGL ES 3.2 ...", "OpenGL ES GLSL ES 3.20 ...").
    if (std::strncmp(text, "OpenGL ES", 9) == 0) {
        version.es = true;
        text += 9;
        while (*text && !std::isdigit(static_cast<unsigned char>(*text))) ++text;
    }
    int major = 0, minor = 0;
    // Both numbers are needed; a lone "4" or text without digits gives {0, 0} with es cleared as
    // well.
    if (std::sscanf(text, "%d.%d", &major, &minor) != 2 || major < 0 || minor < 0) return GlVersion{};
    version.major = major;
    version.minor = minor;
    return version;
}

void* GlCapabilities::entryPoint(const char* name) const { return platform::glEntryPoint(name); }

namespace {

std::string glString(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

int glInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    // 0 when the query raised an error, which is how the varying-count fallback below notices an
    // enum the profile lacks.
    return glGetError() == GL_NO_ERROR ? value : 0;
}

}  // namespace

GlCapabilities GlCapabilities::ofCurrentContext() {
    GlCapabilities c;
    while (glGetError() != GL_NO_ERROR) {
    }
    c.version = parseGlVersion(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    c.vendor = glString(GL_VENDOR);
    c.renderer = glString(GL_RENDERER);
    // GLSL exists from ES 2 or desktop 2.0; otherwise the GLSL fields stay 0.
    const bool glsl = c.version.es ? c.version.major >= 2 : c.version.atLeast(2, 0);
    if (glsl) {
        c.shadingLanguage = parseGlVersion(reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION)));
        c.maxTextureImageUnits = glInteger(GL_MAX_TEXTURE_IMAGE_UNITS);
        // GL_MAX_VARYING_FLOATS is gone from core and ES 3 profiles, where the components are asked.
        c.maxVaryingComponents = glInteger(GL_MAX_VARYING_FLOATS);
        if (c.maxVaryingComponents == 0) c.maxVaryingComponents = glInteger(GL_MAX_VARYING_COMPONENTS);
    }
    c.maxTextureSize = glInteger(GL_MAX_TEXTURE_SIZE);

    // The one-string list where the context still has it; the indexed one (GL 3, ES 3) otherwise.
    if (const auto* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS))) {
        const char* p = all;
        while (*p) {
            while (*p == ' ') ++p;
            const char* end = p;
            while (*end && *end != ' ') ++end;
            // Runs of spaces are skipped and the set drops repeated names.
            if (end > p) c.extensions.emplace(p, end);
            p = end;
        }
    } else {
        // In a core context glGetString(GL_EXTENSIONS) raises GL_INVALID_ENUM; cleared so
        // glInteger below does not read it as its own failure and return 0.
        while (glGetError() != GL_NO_ERROR) {
        }
        const auto getStringi = reinterpret_cast<PFNGLGETSTRINGIPROC>(c.entryPoint("glGetStringi"));
        const int count = glInteger(GL_NUM_EXTENSIONS);
        // Without glGetStringi the list stays empty.
        for (int i = 0; getStringi && i < count; ++i) {
            if (const auto* name = reinterpret_cast<const char*>(getStringi(GL_EXTENSIONS, static_cast<GLuint>(i))))
                c.extensions.emplace(name);
        }
    }
    return c;
}

}  // namespace render
