# Bullet, built from Debian's source package as part of the project, with the project's compiler
# and floating-point flags, for every target (native, sanitizers, fuzzing, arm64, WebAssembly).
# The physics is part of the simulation, so its version is pinned here, in one place: the
# simulation's version (game/run/Replay.h) names it and the build fails when the two disagree.
#
#   VANTO_BULLET_SOURCE_DIR   an unpacked Bullet source tree (its top folder); when empty,
#                             configure runs tools/debian-source bullet=<pinned version>, which
#                             fetches it once into ~/.cache/vanto/debian-src.
#
# The modules the engine uses (LinearMath, BulletCollision, BulletDynamics) are copied from the
# tree into the build folder, cmake/patches/bullet-own-maths.patch is applied to the copy (Bullet's
# maths functions through engine/math/DetMath.h), and they become the static library
# vanto_bullet. Nothing of Bullet is kept in the repository.
set(VANTO_BULLET_DEBIAN_VERSION "3.24+dfsg-2")
set(VANTO_BULLET_SOURCE_DIR "" CACHE PATH "Unpacked Bullet source tree (empty: fetched by tools/debian-source)")

set(_bullet_tree "${VANTO_BULLET_SOURCE_DIR}")
if(_bullet_tree STREQUAL "")
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/debian-source "bullet=${VANTO_BULLET_DEBIAN_VERSION}"
                  OUTPUT_VARIABLE _bullet_tree OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE _bullet_rc)
  if(NOT _bullet_rc EQUAL 0)
    message(FATAL_ERROR "tools/debian-source bullet=${VANTO_BULLET_DEBIAN_VERSION} failed; "
                        "pass -DVANTO_BULLET_SOURCE_DIR=<unpacked tree> or fix the package source")
  endif()
endif()
if(NOT EXISTS "${_bullet_tree}/src/LinearMath/btScalar.h")
  message(FATAL_ERROR "no Bullet source tree at ${_bullet_tree}")
endif()
# The tree's own changelog names its version: it must be the pinned one.
file(STRINGS "${_bullet_tree}/debian/changelog" _bullet_head LIMIT_COUNT 1)
string(FIND "${_bullet_head}" "bullet (${VANTO_BULLET_DEBIAN_VERSION})" _bullet_at)
if(NOT _bullet_at EQUAL 0)
  message(FATAL_ERROR "the Bullet tree at ${_bullet_tree} is not version ${VANTO_BULLET_DEBIAN_VERSION}: ${_bullet_head}")
endif()

# The patched copy; made again when the tree or the patch changes.
set(_bullet_patch "${PROJECT_SOURCE_DIR}/cmake/patches/bullet-own-maths.patch")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_bullet_patch}")
file(SHA256 "${_bullet_patch}" _bullet_patch_hash)
set(_bullet_key "${_bullet_tree} ${_bullet_patch_hash}")
set(_bullet_src "${CMAKE_BINARY_DIR}/_deps/bullet/src")
if(NOT EXISTS "${_bullet_src}/.vanto-key" OR NOT EXISTS "${_bullet_src}/LinearMath/btScalar.h")
  set(_bullet_old_key "")
else()
  file(READ "${_bullet_src}/.vanto-key" _bullet_old_key)
endif()
if(NOT _bullet_old_key STREQUAL _bullet_key)
  file(REMOVE_RECURSE "${_bullet_src}")
  file(MAKE_DIRECTORY "${_bullet_src}")
  foreach(module LinearMath BulletCollision BulletDynamics)
    file(COPY "${_bullet_tree}/src/${module}" DESTINATION "${_bullet_src}")
  endforeach()
  file(COPY "${_bullet_tree}/src/btBulletCollisionCommon.h" "${_bullet_tree}/src/btBulletDynamicsCommon.h"
       DESTINATION "${_bullet_src}")
  find_program(VANTO_PATCH patch REQUIRED)
  execute_process(COMMAND ${VANTO_PATCH} -p1 --forward --silent -i "${_bullet_patch}"
                  WORKING_DIRECTORY "${_bullet_src}" RESULT_VARIABLE _bullet_patch_rc)
  if(NOT _bullet_patch_rc EQUAL 0)
    message(FATAL_ERROR "cmake/patches/bullet-own-maths.patch does not apply to ${_bullet_tree}")
  endif()
  file(WRITE "${_bullet_src}/.vanto-key" "${_bullet_key}")
endif()

file(GLOB_RECURSE _bullet_sources
     "${_bullet_src}/LinearMath/*.cpp" "${_bullet_src}/BulletCollision/*.cpp" "${_bullet_src}/BulletDynamics/*.cpp")
add_library(vanto_bullet STATIC ${_bullet_sources})
# Bullet's headers include each other from src/; the patched btScalar.h includes engine/math.
target_include_directories(vanto_bullet SYSTEM PUBLIC "${_bullet_src}")
target_include_directories(vanto_bullet PRIVATE "${PROJECT_SOURCE_DIR}")
target_compile_options(vanto_bullet PRIVATE -w)
target_link_libraries(vanto_bullet PUBLIC vanto_engine_math)
set_target_properties(vanto_bullet PROPERTIES CXX_STANDARD 20)
set(VANTO_PHYSICS_SOURCE "bullet ${VANTO_BULLET_DEBIAN_VERSION}")
