// The system font in a browser: there is no font service, so the web content carries one outline
// font (fonts/, beside blow.job), the one fontconfig picks for the show's face on a desktop:
// every family and weight comes from it.
#include "platform/FileAccess.h"
#include "platform/SystemFont.h"

namespace platform {

const char* const kWebFontFile = "fonts/LiberationSans-Bold.ttf";

SystemFontData systemFont(const std::string& /*family*/, int /*weight*/) {
    SystemFontData font;
    if (!readWholeFile(kWebFontFile, kMaxSystemFontBytes, font.bytes)) font = SystemFontData{};
    return font;
}

}  // namespace platform
