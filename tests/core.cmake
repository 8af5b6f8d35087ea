# The pure parts of the platform layer: key buffer, key scripts, command line, captures.
add_executable(test_core
  ${PROJECT_SOURCE_DIR}/tests/test_core_keys.cpp
  ${PROJECT_SOURCE_DIR}/tests/test_core_options.cpp
  ${PROJECT_SOURCE_DIR}/tests/test_core_capture.cpp
  ${PROJECT_SOURCE_DIR}/tests/test_core_rf64.cpp
  ${PROJECT_SOURCE_DIR}/tests/test_core_gif.cpp
  ${PROJECT_SOURCE_DIR}/tests/test_core_record.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/gif_read.cpp)
target_compile_definitions(test_core PRIVATE WHIRLBEAK_VERSION="${PROJECT_VERSION}")
target_link_libraries(test_core PRIVATE whirlbeak_run whirlbeak_png_reader GIF::GIF GTest::gtest_main)
whirlbeak_gtests(test_core)

# Gamepads as keystrokes (named gamepad.* with the window's and the browser's gamepad tests).
add_executable(test_gamepad ${PROJECT_SOURCE_DIR}/tests/test_gamepad.cpp)
target_link_libraries(test_gamepad PRIVATE whirlbeak_input GTest::gtest_main)
whirlbeak_gtests(test_gamepad PREFIX gamepad.)

# The one key table against each naming of its keys: the key scripts' and the gamepads' here,
# each backend's added by its own tests' file (window.cmake, terminal.cmake, web.cmake).
add_executable(test_key_table ${PROJECT_SOURCE_DIR}/tests/keys/test_key_table.cpp)
target_link_libraries(test_key_table PRIVATE whirlbeak_input GTest::gtest_main)
whirlbeak_gtests(test_key_table)
