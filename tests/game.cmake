# End-to-end tests of the game: the real binary, headless, driven by key scripts and judged by
# its trace and its pictures (some of them against golden PNGs in tests/game/golden).
add_executable(test_game
  ${CMAKE_CURRENT_LIST_DIR}/game/harness.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game/test_screens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game/test_flight.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game/test_bomb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game/test_clouds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game/test_pilot.cpp)
target_link_libraries(test_game PRIVATE whirlbeak_png_reader GTest::gtest_main)
target_include_directories(test_game PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(test_game PRIVATE
  WHIRLBEAK_BIN="$<TARGET_FILE:whirlbeak>"
  WHIRLBEAK_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/game/golden")
add_dependencies(test_game whirlbeak)
gtest_discover_tests(test_game PROPERTIES LABELS game)
