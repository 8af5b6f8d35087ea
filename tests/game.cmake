# End-to-end tests of the game: the real binary, headless, driven by key scripts and judged by
# its trace and its pictures (some of them against golden PNGs in tests/game/golden).
add_executable(test_game
  ${CMAKE_CURRENT_LIST_DIR}/game/harness.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game/test_screens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game/test_flight.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game/test_bomb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game/test_clouds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game/test_pilot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game/test_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game/test_gif.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/gif_read.cpp)
target_link_libraries(test_game PRIVATE whirlbeak_png_reader GIF::GIF GTest::gtest_main)
target_include_directories(test_game PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(test_game PRIVATE
  WHIRLBEAK_BIN="$<TARGET_FILE:whirlbeak>"
  WHIRLBEAK_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/game/golden")
add_dependencies(test_game whirlbeak)
whirlbeak_gtests(test_game LABELS game)

# Live sessions in the window and the terminal, recorded and replayed headless.
add_executable(gifcheck ${CMAKE_CURRENT_LIST_DIR}/support/gifcheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/gif_read.cpp)
target_include_directories(gifcheck PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(gifcheck PRIVATE whirlbeak_png_reader GIF::GIF)
# The key table's keys as the window's and the terminal's typing tools name them.
add_executable(list_keys ${CMAKE_CURRENT_LIST_DIR}/keys/list_keys.cpp)
target_include_directories(list_keys PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(list_keys PRIVATE whirlbeak_input GTest::gtest)
set(record_modes)
if(WHIRLBEAK_WINDOW)
  list(APPEND record_modes window)
endif()
if(WHIRLBEAK_TERMINAL)
  list(APPEND record_modes terminal)
endif()
set(record_needs_window x11)
set(record_needs_terminal tmux)
# every paces its bursts by the wall clock: each must be read before the next comes.
set(record_realtime_every REALTIME)
foreach(mode ${record_modes})
  foreach(session extended help burst every pauses signal)
    whirlbeak_test(NAME record_${mode}_${session} NEEDS ${record_needs_${mode}} LABELS record
      ${record_realtime_${session}}
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/record/live.sh ${mode} ${session}
              $<TARGET_FILE:whirlbeak> $<TARGET_FILE:gifcheck>
              ${CMAKE_CURRENT_BINARY_DIR}/record_${mode}_${session}
              $<TARGET_FILE:list_keys>
      PROPERTIES TIMEOUT 120)
  endforeach()
endforeach()
