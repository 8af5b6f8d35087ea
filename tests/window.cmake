# The window and the speaker: pure parts as unit tests, the real program under Xvfb end to end.
if(NOT WHIRLBEAK_WINDOW)
  return()
endif()
find_package(SDL2 REQUIRED)
add_executable(test_window
  ${CMAKE_CURRENT_LIST_DIR}/window/test_window_keymap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window/test_window_picture.cpp)
if(WHIRLBEAK_SOUND)
  target_sources(test_window PRIVATE ${CMAKE_CURRENT_LIST_DIR}/window/test_window_tone.cpp)
endif()
target_link_libraries(test_window PRIVATE whirlbeak_platform SDL2::SDL2 GTest::gtest_main)
target_sources(test_key_table PRIVATE ${CMAKE_CURRENT_LIST_DIR}/window/key_table_window.cpp)
target_link_libraries(test_key_table PRIVATE whirlbeak_backend_window)
# Named window.* so that `ctest -R window` runs them with the end-to-end tests.
gtest_discover_tests(test_window TEST_PREFIX window.)

# Helpers of the end-to-end scripts.
find_package(X11 REQUIRED)
add_executable(window_xclose ${CMAKE_CURRENT_LIST_DIR}/window/xclose.c)
target_link_libraries(window_xclose PRIVATE X11::X11)
add_executable(window_shotcmp ${CMAKE_CURRENT_LIST_DIR}/window/shotcmp.cpp)
target_link_libraries(window_shotcmp PRIVATE whirlbeak_platform whirlbeak_png_reader)
add_executable(window_driver ${CMAKE_CURRENT_LIST_DIR}/window/driver.cpp)
target_link_libraries(window_driver PRIVATE whirlbeak_platform SDL2::SDL2 X11::X11)

foreach(script keys play close sound fullscreen frame held depth16 gamepad gamepad_game)
  add_test(NAME window_e2e_${script}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/window/e2e.sh ${script}
            $<TARGET_FILE:whirlbeak> $<TARGET_FILE:window_driver>
            $<TARGET_FILE:window_xclose> $<TARGET_FILE:window_shotcmp>
            ${CMAKE_CURRENT_BINARY_DIR}/window_e2e_${script}
            $<TARGET_FILE:window_gamepad_game>)
  # 77: Xvfb cannot start on this machine (and only then).
  set_tests_properties(window_e2e_${script} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
                       RESOURCE_LOCK window_e2e_cpu)
endforeach()

# The speaker on a device slower than real time keeps to the wall clock.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME window_sound_slow_device
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/window/slow_device.py
          $<TARGET_FILE:window_driver> ${CMAKE_CURRENT_BINARY_DIR}/window_sound_slow_device)
set_tests_properties(window_sound_slow_device PROPERTIES TIMEOUT 60)
add_executable(window_gamepad_game ${CMAKE_CURRENT_LIST_DIR}/window/gamepad_game.cpp)
target_link_libraries(window_gamepad_game PRIVATE whirlbeak_in_process SDL2::SDL2)

# The window on a Wayland compositor of the test's own (sway, headless; tests/lib/wayland.sh).
# 77: sway, wtype or grim is not installed (and only then).
foreach(case native fit xwayland hidpi csd)
  add_test(NAME window_wayland_${case}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/window/wayland_e2e.sh ${case}
            $<TARGET_FILE:whirlbeak> $<TARGET_FILE:window_shotcmp>
            ${CMAKE_CURRENT_BINARY_DIR}/window_wayland_${case})
  set_tests_properties(window_wayland_${case} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
                       RESOURCE_LOCK window_e2e_cpu)
endforeach()
