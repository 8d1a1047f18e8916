/*
 * Names, parses and chooses the render path. The name table in renderPathName is the one text
 * form: parseRenderPath matches against it in kRenderPaths order, and renderPathNameList joins it
 * for messages. chooseRenderPath takes an explicit request first, then an environment value, then
 * the given default.
 */
#include "render/RenderPath.h"

#include <iterator>

namespace render {

const char* renderPathName(RenderPath path) {
    switch (path) {
    case RenderPath::Faithful: return "faithful";
    case RenderPath::Fast: return "fast";
    case RenderPath::FastFixedFunction: return "fast-fixed";
    case RenderPath::Gles3: return "gles3";
    }
    // Reached only for a value outside the enumeration.
    return "fast";
}

std::optional<RenderPath> parseRenderPath(const std::string& text) {
    // The match is exact and case-sensitive, so "Fast" names no path.
    for (RenderPath path : kRenderPaths)
        if (text == renderPathName(path)) return path;
    return std::nullopt;
}

platform::GlContextKind contextKindFor(RenderPath path) {
    return path == RenderPath::Gles3 ? platform::GlContextKind::OpenGlEs3 : platform::GlContextKind::Compatibility;
}

std::string renderPathNameList() {
    std::string list;
    const std::size_t count = std::size(kRenderPaths);
    for (std::size_t k = 0; k < count; ++k) {
        // A comma goes before every name but the last, and " or " before the last: "faithful,
        // fast, fast-fixed or gles3".
        if (k > 0) list += k + 1 == count ? " or " : ", ";
        list += renderPathName(kRenderPaths[k]);
    }
    return list;
}

std::optional<RenderPath> parseRendererOption(const std::string& text, std::string* error) {
    const std::optional<RenderPath> path = parseRenderPath(text);
    // *error is written only on failure.
    if (!path && error) *error = "unknown renderer '" + text + "' (" + renderPathNameList() + ")";
    return path;
}

RenderPath chooseRenderPath(std::optional<RenderPath> requested, const char* environment,
                            std::string* warning, RenderPath byDefault) {
    if (requested) return *requested;
    // An empty value is treated as unset and gives no warning.
    if (environment && *environment) {
        if (const std::optional<RenderPath> named = parseRenderPath(environment)) return *named;
        if (warning) {
            *warning = std::string(kRenderPathVariable) + "=" + environment + " names no renderer (" +
                       renderPathNameList() + "); drawing with the " + renderPathName(byDefault) + " one";
        }
    }
    // An unknown environment value also ends here, after the warning.
    return byDefault;
}

}  // namespace render
