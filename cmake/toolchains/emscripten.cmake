# The browser build: WebAssembly with Debian's emscripten, linking the libraries scripts/web-deps
# built (their prefixes are read from the list it writes). Configure with scripts/web, which also
# sets the emscripten configuration (EM_CONFIG) the compiler runs with.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

if(DEFINED ENV{VX_WEB_DEPS_DIR})
  set(vx_web_deps_dir "$ENV{VX_WEB_DEPS_DIR}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(vx_web_deps_dir "$ENV{XDG_CACHE_HOME}/vorthalimex/web-deps")
else()
  set(vx_web_deps_dir "$ENV{HOME}/.cache/vorthalimex/web-deps")
endif()
set(VX_WEB_DEPS_FILE "${vx_web_deps_dir}/prefixes.cmake" CACHE FILEPATH
    "The library prefixes scripts/web-deps listed")
if(NOT EXISTS "${VX_WEB_DEPS_FILE}")
  message(FATAL_ERROR "No ${VX_WEB_DEPS_FILE}: run scripts/web-deps (or scripts/web) first")
endif()
include("${VX_WEB_DEPS_FILE}")
list(APPEND CMAKE_FIND_ROOT_PATH ${VX_WEB_DEPS_PREFIXES})
