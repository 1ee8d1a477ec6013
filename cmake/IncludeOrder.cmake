# Fails when an include points up the floors (docs/ARCHITECTURE.md, "Layers"):
#   cmake -DROOT=<repository> -P cmake/IncludeOrder.cmake
# Inside platform/ each room may include its own files and those of rooms on lower floors; two
# rooms on one floor include neither. Across the tree: engine/ includes none of game/, platform/,
# sdk/, server/; sdk/ no server/, platform/ or game/; server/ no sdk/, platform/ or game/;
# platform/ no game/.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()

# platform/ from the bottom floor up: "room=floor".
set(platform_rooms core=0 net=1 ads=2 ui/shell=3 facade=4 ui/store=5 ui/account=6 ui/tournaments=6)
set(forbidden
  "engine:game platform sdk server content app"
  "sdk:game platform server content app"
  "server:game platform sdk content app"
  "platform:game content app")

set(faults "")
function(_floor_of room out)
  set(${out} "" PARENT_SCOPE)
  foreach(entry ${platform_rooms})
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 name)
    list(GET pair 1 floor)
    if(room STREQUAL name)
      set(${out} ${floor} PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# The room of a path below platform/: the longest room name it starts with.
function(_room_of rel out)
  set(best "")
  foreach(entry ${platform_rooms})
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 name)
    string(LENGTH "${name}" len)
    string(LENGTH "${best}" bestLen)
    if((rel STREQUAL name OR rel MATCHES "^${name}/") AND len GREATER bestLen)
      set(best ${name})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${ROOT}
     ${ROOT}/engine/*.h ${ROOT}/engine/*.cpp ${ROOT}/sdk/*.h ${ROOT}/sdk/*.cpp
     ${ROOT}/server/*.h ${ROOT}/server/*.cpp ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp)
set(checked 0)
foreach(src ${sources})
  file(STRINGS ${ROOT}/${src} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  string(REGEX MATCH "^[a-z]+" layer "${src}")
  set(room "")
  if(layer STREQUAL "platform")
    get_filename_component(dir "${src}" DIRECTORY)
    string(REGEX REPLACE "^platform/?" "" dir "${dir}")
    _room_of("${dir}" room)
    if(room STREQUAL "")
      list(APPEND faults "${src}: in no room of platform/ (add its folder to cmake/IncludeOrder.cmake)")
    else()
      _floor_of(${room} floor)
    endif()
  endif()
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" target "${line}")
    string(REGEX MATCH "^[a-z]+" targetLayer "${target}")
    foreach(rule ${forbidden})
      string(REGEX REPLACE ":.*" "" from "${rule}")
      string(REGEX REPLACE "^[^:]*:" "" banned "${rule}")
      string(REPLACE " " ";" banned "${banned}")
      if(layer STREQUAL from AND targetLayer IN_LIST banned AND target MATCHES "/")
        list(APPEND faults "${src}: ${layer}/ includes ${target}")
      endif()
    endforeach()
    if(NOT room STREQUAL "" AND target MATCHES "^platform/")
      get_filename_component(tdir "${target}" DIRECTORY)
      string(REGEX REPLACE "^platform/?" "" tdir "${tdir}")
      _room_of("${tdir}" troom)
      if(troom STREQUAL "")
        list(APPEND faults "${src}: includes ${target}, in no room of platform/")
      elseif(NOT troom STREQUAL room)
        _floor_of(${troom} tfloor)
        if(NOT tfloor LESS floor)
          list(APPEND faults "${src}: platform/${room} (floor ${floor}) includes ${target} (platform/${troom}, floor ${tfloor})")
        endif()
      endif()
    endif()
  endforeach()
  math(EXPR checked "${checked} + 1")
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "includes that point up:\n  ${text}")
endif()
message(STATUS "includes point down in ${checked} files")
