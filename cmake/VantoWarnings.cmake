# Warnings for every target of the tree. The project's own code builds without any, and
# VANTO_WERROR (on for the native builds: default, debug, asan, and clang's fuzz, and for the
# emscripten builds: web, wasm-core) keeps it so. Outside code built here is quiet on its own
# terms (vanto_bullet compiles with -w), so -Werror reaches only our sources. The arm64 cross
# build is not yet held to it.
add_compile_options(-Wall -Wextra -Wpedantic)
if(EMSCRIPTEN)
  # emscripten 3.1.6's C++ library has C++20's coroutine names only in std::experimental (our
  # <coroutine> in cmake/web-include takes them into std), and its clang says so at every co_await
  # in our code. The only warning of that library that reaches our sources.
  add_compile_options(-Wno-deprecated-experimental-coroutine)
  set(_vanto_werror_default ON)
elseif(CMAKE_CROSSCOMPILING)
  set(_vanto_werror_default OFF)
else()
  set(_vanto_werror_default ON)
endif()
option(VANTO_WERROR "Treat compiler warnings as errors" ${_vanto_werror_default})
if(VANTO_WERROR)
  add_compile_options(-Werror)
endif()
