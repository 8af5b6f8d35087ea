# platform/rooms.cmake on the small tree beside this file (cmake -DSCRIPT=rooms.cmake
# -DTREE=tree -P check.cmake): it fails naming exactly the includes that run up, sideways, past
# a room or into a room's own headers, and none of those that are allowed.
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${TREE} -P ${SCRIPT}
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "the includes that the rooms do not allow passed")
endif()
# CMake wraps the message's lines.
string(REGEX REPLACE "[ \n]+" " " err "${err}")
set(faults
  "platform/render/up.cpp: #include \"platform/run/run.h\": render/ reaches no other room"
  "platform/dos/down.cpp: #include \"platform/run/waits.h\": run/ keeps waits.h to itself"
  "platform/backends/window/side.cpp: #include \"platform/backends/terminal/terminal_mode.h\": a backend's headers are its own"
  "game/skip.cpp: #include \"platform/run/options.h\": game/ reaches only dos, chopper, clouds, guy")
foreach(fault IN LISTS faults)
  string(FIND "${err}" "${fault}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not reported: ${fault}\nthe report: ${err}")
  endif()
endforeach()
string(REGEX MATCHALL "[a-z/]+\\.cpp: #include" reported "${err}")
list(LENGTH reported n)
if(NOT n EQUAL 4)
  message(FATAL_ERROR "${n} includes reported, 4 expected: ${err}")
endif()
