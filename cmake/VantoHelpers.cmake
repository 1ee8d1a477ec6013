# Adds every direct sub-folder of the current source folder that has a CMakeLists.txt,
# so that a new subsystem folder needs no edit of its parent.
function(vanto_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# vanto_library(name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# Include paths are rooted at the repository: #include "engine/core/GameObject.h".
function(vanto_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# vanto_test(name SOURCES ... LIBS ...): a GoogleTest program whose tests CTest lists one by one.
function(vanto_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} vanto_test_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # The test main sets VANTO_TEST_TMP and SDL_AUDIODRIVER=dummy unless the caller did.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()

# vanto_bench(name SOURCES ... LIBS ...): a Google Benchmark program (not run by CTest).
function(vanto_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
