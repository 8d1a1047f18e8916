/*
 * Fills each GlesApi pointer through the context's loader and reports the first function still
 * missing. A GL 1.1 function the loader lacks falls back to the library's own symbol, whose
 * address is never null, so only functions past GL 1.1 can be missing.
 */
#include "render/gles3/GlesApi.h"

namespace render::gles3 {

bool GlesApi::load(const Loader& loader, std::string* missing) {
    bool complete = true;
    // Only the first miss is recorded: once complete is false, later misses leave *missing alone,
    // though every pointer is still looked up.
    auto note = [&](const char* name, bool found) {
        if (found || !complete) return;
        complete = false;
        if (missing) *missing = name;
    };
#define VX_LOAD_CORE(name)                                                        \
    name = reinterpret_cast<decltype(name)>(loader(#name));                       \
    if (!name) name = &::name;                                                    \
    note(#name, name != nullptr);
#define VX_LOAD_EXTENDED(name, type)                                              \
    name = reinterpret_cast<type>(loader(#name));                                 \
    note(#name, name != nullptr);
    VX_GLES_CORE_FUNCTIONS(VX_LOAD_CORE)
    VX_GLES_EXTENDED_FUNCTIONS(VX_LOAD_EXTENDED)
#undef VX_LOAD_CORE
#undef VX_LOAD_EXTENDED
    return complete;
}

}  // namespace render::gles3
