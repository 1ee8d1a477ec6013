# Warnings for every target of the tree. The project's own code builds without any, and
# VANTO_WERROR (on for the native gcc builds: default, debug, asan) keeps it so. Outside code
# built here is quiet on its own terms (vanto_bullet compiles with -w), so -Werror reaches only
# our sources. The clang fuzz build, the emscripten builds and the arm64 cross build are not
# yet held to it.
add_compile_options(-Wall -Wextra -Wpedantic)
if(VANTO_FUZZ OR EMSCRIPTEN OR CMAKE_CROSSCOMPILING)
  set(_vanto_werror_default OFF)
else()
  set(_vanto_werror_default ON)
endif()
option(VANTO_WERROR "Treat compiler warnings as errors" ${_vanto_werror_default})
if(VANTO_WERROR)
  add_compile_options(-Werror)
endif()
