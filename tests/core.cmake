# The pure parts of the platform layer: key buffer, key scripts, command line, captures.
# Built from their sources so that the tests do not wait for the rest of whirlbeak_platform.
add_executable(test_core
  ${PROJECT_SOURCE_DIR}/tests/test_core_keys.cpp
  ${PROJECT_SOURCE_DIR}/tests/test_core_options.cpp
  ${PROJECT_SOURCE_DIR}/tests/test_core_capture.cpp
  ${PROJECT_SOURCE_DIR}/tests/test_core_gif.cpp
  ${PROJECT_SOURCE_DIR}/tests/test_core_record.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/gif_read.cpp
  ${PROJECT_SOURCE_DIR}/platform/keybuffer.cpp
  ${PROJECT_SOURCE_DIR}/platform/script.cpp
  ${PROJECT_SOURCE_DIR}/platform/options.cpp
  ${PROJECT_SOURCE_DIR}/platform/atomic_file.cpp
  ${PROJECT_SOURCE_DIR}/platform/png.cpp
  ${PROJECT_SOURCE_DIR}/platform/wav.cpp
  ${PROJECT_SOURCE_DIR}/platform/trace.cpp
  ${PROJECT_SOURCE_DIR}/platform/tones.cpp
  ${PROJECT_SOURCE_DIR}/platform/gif.cpp
  ${PROJECT_SOURCE_DIR}/platform/record.cpp
  ${PROJECT_SOURCE_DIR}/platform/clock.cpp)
target_include_directories(test_core PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(test_core PRIVATE WHIRLBEAK_VERSION="${PROJECT_VERSION}")
target_link_libraries(test_core PRIVATE CLI11::CLI11 whirlbeak_png_reader GIF::GIF GTest::gtest_main)
gtest_discover_tests(test_core)

# Gamepads as keystrokes (named gamepad.* with the window's and the browser's gamepad tests).
add_executable(test_gamepad
  ${PROJECT_SOURCE_DIR}/tests/test_gamepad.cpp
  ${PROJECT_SOURCE_DIR}/platform/gamepad.cpp
  ${PROJECT_SOURCE_DIR}/platform/keybuffer.cpp)
target_include_directories(test_gamepad PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(test_gamepad PRIVATE GTest::gtest_main)
gtest_discover_tests(test_gamepad TEST_PREFIX gamepad.)
