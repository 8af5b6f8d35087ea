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
whirlbeak_gtests(test_window PREFIX window.)

# Helpers of the end-to-end scripts.
find_package(X11 REQUIRED)
add_executable(window_xclose ${CMAKE_CURRENT_LIST_DIR}/window/xclose.c)
target_link_libraries(window_xclose PRIVATE X11::X11)
add_executable(window_shotcmp ${CMAKE_CURRENT_LIST_DIR}/window/shotcmp.cpp)
target_link_libraries(window_shotcmp PRIVATE whirlbeak_platform whirlbeak_png_reader)
add_executable(window_driver ${CMAKE_CURRENT_LIST_DIR}/window/driver.cpp)
target_link_libraries(window_driver PRIVATE whirlbeak_platform SDL2::SDL2 X11::X11)

foreach(script keys play close sound fullscreen frame bare held depth16 gamepad gamepad_game)
  # 77: Xvfb cannot start on this machine (and only then).
  whirlbeak_test(NAME window_e2e_${script} NEEDS x11 REALTIME
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/window/e2e.sh ${script}
            $<TARGET_FILE:whirlbeak> $<TARGET_FILE:window_driver>
            $<TARGET_FILE:window_xclose> $<TARGET_FILE:window_shotcmp>
            ${CMAKE_CURRENT_BINARY_DIR}/window_e2e_${script}
            $<TARGET_FILE:window_gamepad_game>
    PROPERTIES TIMEOUT 120)
endforeach()

# The speaker on a device slower than real time keeps to the wall clock.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# SDL's file-writing sound driver: no server.
whirlbeak_test(NAME window_sound_slow_device REALTIME
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/window/slow_device.py
          $<TARGET_FILE:window_driver> ${CMAKE_CURRENT_BINARY_DIR}/window_sound_slow_device
  PROPERTIES TIMEOUT 60)
add_executable(window_gamepad_game ${CMAKE_CURRENT_LIST_DIR}/window/gamepad_game.cpp)
target_link_libraries(window_gamepad_game PRIVATE whirlbeak_in_process SDL2::SDL2)

# The window on a Wayland compositor of the test's own (sway, headless; tests/lib/wayland.sh).
# 77: sway, weston, wtype or grim is not installed (and only then).
foreach(case native fit frame xwayland hidpi csd replug damage seatless lost)
  whirlbeak_test(NAME window_wayland_${case} NEEDS wayland REALTIME
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/window/wayland_e2e.sh ${case}
            $<TARGET_FILE:whirlbeak> $<TARGET_FILE:window_shotcmp>
            ${CMAKE_CURRENT_BINARY_DIR}/window_wayland_${case}
    PROPERTIES TIMEOUT 120)
endforeach()
