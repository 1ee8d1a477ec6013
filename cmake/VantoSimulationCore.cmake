# VANTO_SIMULATION_CORE: only the simulation's maths, the engine core and the physics (with Bullet
# from source), and sim-fingerprint. Needs no library but fmt, which comes from Debian's source
# package too (tools/debian-source libfmt-dev), so the build works for any target the compiler
# does: the arm64 preset builds it this way.
execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/debian-source libfmt-dev
                OUTPUT_VARIABLE _fmt_tree OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _fmt_rc)
if(NOT _fmt_rc EQUAL 0 OR NOT EXISTS "${_fmt_tree}/src/format.cc")
  message(FATAL_ERROR "tools/debian-source libfmt-dev failed")
endif()
add_library(vanto_fmt STATIC "${_fmt_tree}/src/format.cc" "${_fmt_tree}/src/os.cc")
target_include_directories(vanto_fmt SYSTEM PUBLIC "${_fmt_tree}/include")
target_compile_options(vanto_fmt PRIVATE -w)
add_library(fmt::fmt ALIAS vanto_fmt)
find_package(Threads REQUIRED)

include(BulletFromSource)
add_subdirectory(engine/math)
add_subdirectory(engine/core)
add_subdirectory(engine/physics)
add_subdirectory(tests/cross)
