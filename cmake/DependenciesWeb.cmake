# The libraries of the browser build (built for WebAssembly by scripts/web-deps, found through the
# toolchain file cmake/toolchains/emscripten.cmake), under the same target names as on Linux. All
# are static. The browser has no font service: the web content carries its font (SystemFontWeb.cpp).

# vx_web_package(TARGET HEADER-FOLDER LIBRARY...): an imported target of the static libraries named,
# with the include folder of the prefix that holds the first, plus HEADER-FOLDER below it if given.
function(vx_web_package target subfolder)
  set(libraries)
  set(includes)
  foreach(name ${ARGN})
    find_library(vx_web_${name} NAMES ${name} REQUIRED)
    list(APPEND libraries ${vx_web_${name}})
    if(NOT includes)
      get_filename_component(prefix "${vx_web_${name}}" DIRECTORY)
      get_filename_component(prefix "${prefix}" DIRECTORY)
      set(includes "${prefix}/include")
      if(subfolder)
        set(includes "${prefix}/include/${subfolder}")
      endif()
    endif()
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${includes}"
    INTERFACE_LINK_LIBRARIES "${libraries}")
endfunction()

vx_web_package(PkgConfig::SDL2 SDL2 SDL2)
vx_web_package(PkgConfig::MPG123 "" mpg123)
vx_web_package(PkgConfig::PNG "" png16 z)
vx_web_package(PkgConfig::FREETYPE freetype2 freetype z)
vx_web_package(JPEG::JPEG "" jpeg)
vx_web_package(vx_glu_tess "" GLU)

# WebGL 2 (OpenGL ES 3.0) and GLU's tessellator.
add_library(vx_gl INTERFACE)
target_link_libraries(vx_gl INTERFACE vx_glu_tess)
target_link_options(vx_gl INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
