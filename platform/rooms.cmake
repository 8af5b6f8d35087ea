# The rooms and what each may include, checked by the build (cmake -DROOT=folder -P rooms.cmake,
# run from platform/CMakeLists.txt whenever a file of a room changed): an #include "..." of a
# header in a room that the including room may not reach fails the build, naming the file, the
# header and the rule. Tests, benchmarks, fuzz targets and the icons' drawers may include any
# header.
cmake_minimum_required(VERSION 3.25)

# A room includes its own headers and the public headers of the rooms it lists:
set(reaches_render)
set(reaches_sound render)
set(reaches_input sound render)
set(reaches_capture input sound render)
set(reaches_run capture input sound render)
set(reaches_backends run capture input sound render)  # backends/tables.cpp and each backend
set(reaches_dos backends run capture input sound render)  # backends/: the tables alone
set(reaches_game dos chopper clouds guy)  # game/: the game's main loop and its modules
set(reaches_chopper dos)
set(reaches_clouds dos)
set(reaches_guy dos)
# The headers a room keeps to itself. A backend's folder is a room of its own whose headers are
# all its own (rooms above reach a backend only through run/backend.h and sound/speaker.h).
set(private_render screen_rows.h screen_runs.h font8x8.h)
set(private_dos font_file.h)
set(private_run captures.h output.h waits.h)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=source-folder -P rooms.cmake")
endif()

# The room of a path below ROOT ("platform/run/run.h": run; "platform/backends/window/x.h":
# backends/window; "guy/guy.h": guy), empty when it is in none.
function(room_of path out)
  set(room "")
  if(path MATCHES "^platform/backends/([^/]+)/")
    set(room "backends/${CMAKE_MATCH_1}")
  elseif(path MATCHES "^platform/([^/]+)/")
    set(room "${CMAKE_MATCH_1}")
  elseif(path MATCHES "^(game|chopper|clouds|guy)/")
    set(room "${CMAKE_MATCH_1}")
  endif()
  set(${out} "${room}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE ${ROOT}
  ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp ${ROOT}/platform/*.c
  ${ROOT}/game/*.h ${ROOT}/game/*.cpp ${ROOT}/chopper/*.h ${ROOT}/chopper/*.cpp
  ${ROOT}/clouds/*.h ${ROOT}/clouds/*.cpp ${ROOT}/guy/*.h ${ROOT}/guy/*.cpp)
set(faults "")
foreach(file IN LISTS files)
  room_of(${file} room)
  # The rules are the top room's: a backend's folder reaches what backends/ reaches.
  string(REGEX REPLACE "/.*" "" top "${room}")
  file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    room_of(${header} to)
    if(to STREQUAL "" OR to STREQUAL room)
      continue()
    endif()
    get_filename_component(name ${header} NAME)
    if(to MATCHES "^backends/")
      set(why "a backend's headers are its own")
    elseif(room STREQUAL "")
      set(why "the file is in no room's folder")
    elseif(NOT to IN_LIST reaches_${top})
      string(REPLACE ";" ", " reach "${reaches_${top}}")
      if(reach)
        set(why "${top}/ reaches only ${reach}")
      else()
        set(why "${top}/ reaches no other room")
      endif()
    elseif(name IN_LIST private_${to})
      set(why "${to}/ keeps ${name} to itself")
    else()
      continue()
    endif()
    string(APPEND faults "${file}: #include \"${header}\": ${why}\n")
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "includes the rooms do not allow (platform/rooms.cmake):\n${faults}")
endif()
