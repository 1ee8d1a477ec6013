# The browser build's outside libraries (preset `web`): the same imported target names as
# cmake/VantoDeps.cmake, pointing at the WebAssembly builds tools/web-deps made from Debian's
# source packages (VANTO_WEB_DEPS, its install prefix). GLM and nlohmann-json are headers: the
# installed ones are used through a folder that holds only them, so no other host header can
# shadow the WebAssembly system headers.
set(VANTO_WEB_DEPS "" CACHE PATH "The prefix tools/web-deps built the WebAssembly libraries into")
if(NOT VANTO_WEB_DEPS OR NOT EXISTS "${VANTO_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "VANTO_WEB_DEPS does not hold the WebAssembly libraries; build with tools/web")
endif()

set(_hdr ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${_hdr})
foreach(dir nlohmann glm)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} missing (tools/install-deps installs it)")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${_hdr}/${dir} SYMBOLIC)
endforeach()

function(_vanto_web_lib target)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES;LINK" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(paths)
  foreach(l ${ARG_LIBS})
    list(APPEND paths ${VANTO_WEB_DEPS}/lib/lib${l}.a)
  endforeach()
  set(inc)
  foreach(i ${ARG_INCLUDES})
    list(APPEND inc ${VANTO_WEB_DEPS}/include/${i})
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${paths};${ARG_LINK}"
                        INTERFACE_INCLUDE_DIRECTORIES "${inc}")
endfunction()

add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)  # no threads in the page
_vanto_web_lib(fmt::fmt LIBS fmt INCLUDES .)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_hdr})
add_library(glm::glm INTERFACE IMPORTED GLOBAL)
set_target_properties(glm::glm PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_hdr})
_vanto_web_lib(SQLite::SQLite3 LIBS sqlite3 INCLUDES .)
_vanto_web_lib(GIF::GIF LIBS gif INCLUDES .)
_vanto_web_lib(PkgConfig::SODIUM LIBS sodium INCLUDES .)
_vanto_web_lib(PkgConfig::PCRE2 LIBS pcre2-8 INCLUDES .)
_vanto_web_lib(PkgConfig::SDL2 LIBS SDL2 INCLUDES SDL2)
_vanto_web_lib(PkgConfig::SDL2_TTF LIBS SDL2_ttf freetype INCLUDES SDL2 freetype2 LINK PkgConfig::SDL2)
_vanto_web_lib(PkgConfig::SDL2_MIXER LIBS SDL2_mixer INCLUDES SDL2 LINK PkgConfig::SDL2)
_vanto_web_lib(PkgConfig::SDL2_IMAGE LIBS SDL2_image INCLUDES SDL2 LINK PkgConfig::SDL2)
include(BulletFromSource)  # vanto_bullet: the same physics build as natively
# WebGL 2 is OpenGL ES 3.0; there is no EGL in the page (SDL makes the context).
add_library(PkgConfig::GLESV2 INTERFACE IMPORTED GLOBAL)
set_target_properties(PkgConfig::GLESV2 PROPERTIES INTERFACE_LINK_OPTIONS
                      "-sMIN_WEBGL_VERSION=2;-sMAX_WEBGL_VERSION=2")
add_library(PkgConfig::EGL INTERFACE IMPORTED GLOBAL)
