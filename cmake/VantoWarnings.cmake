# Warnings for every target of the tree. The project's own code builds without any, and
# VANTO_WERROR (on for the native builds: default, debug, asan, and clang's fuzz) keeps it so.
# Outside code built here is quiet on its own terms (vanto_bullet compiles with -w), so -Werror
# reaches only our sources. The emscripten builds and the arm64 cross build are not yet held to
# it (emscripten's clang warns about its own coroutine headers).
add_compile_options(-Wall -Wextra -Wpedantic)
if(EMSCRIPTEN OR CMAKE_CROSSCOMPILING)
  set(_vanto_werror_default OFF)
else()
  set(_vanto_werror_default ON)
endif()
option(VANTO_WERROR "Treat compiler warnings as errors" ${_vanto_werror_default})
if(VANTO_WERROR)
  add_compile_options(-Werror)
endif()
