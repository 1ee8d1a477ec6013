# VANTO_SIMULATION_CORE: the simulation alone, for any target the compiler builds: the maths, the
# engine core and the physics (with Bullet from source), sim-fingerprint, and the replay check
# vanto-verify with the run's own code (game/, content/game, the engine's components) over null
# devices: no window, GL, sound, fonts, pictures, file stores or platform (the *None.cpp files
# and game/run/PlatformLinkOffline.cpp stand in). Needs no library but fmt, which comes from
# Debian's source package too (tools/debian-source libfmt-dev): the arm64 preset builds it this way.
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
foreach(part math core physics input render audio ui store device)
  add_subdirectory(engine/${part})
endforeach()
add_subdirectory(game)
add_subdirectory(content)
add_subdirectory(app/verify)
add_subdirectory(tests/cross)
