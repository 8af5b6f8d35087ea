# The text-terminal backend: key decoding and picture tests, and whole runs under tmux.
if(WHIRLBEAK_TERMINAL)
  add_executable(test_terminal
    terminal/test_terminal_keys.cpp
    terminal/test_terminal_picture.cpp)
  target_link_libraries(test_terminal PRIVATE whirlbeak_platform PkgConfig::CHAFA PkgConfig::TERMKEY
                        GTest::gtest_main)
  whirlbeak_gtests(test_terminal)
  target_sources(test_key_table PRIVATE terminal/key_table_terminal.cpp)
  target_link_libraries(test_key_table PRIVATE whirlbeak_backend_terminal)

  # The picture on an emulated screen (libvterm), fed the pictures of a real headless flight.
  pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
  add_executable(test_terminal_screen
    terminal/test_terminal_screen.cpp
    game/harness.cpp
    game/spawn.cpp)
  target_link_libraries(test_terminal_screen PRIVATE whirlbeak_platform PkgConfig::CHAFA
                        PkgConfig::VTERM whirlbeak_png_reader GTest::gtest_main)
  target_compile_definitions(test_terminal_screen PRIVATE
    WHIRLBEAK_BIN="$<TARGET_FILE:whirlbeak>"
    WHIRLBEAK_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/game/golden")
  add_dependencies(test_terminal_screen whirlbeak)
  whirlbeak_gtests(test_terminal_screen)

  find_program(TMUX_PROGRAM tmux)
  if(TMUX_PROGRAM)
    # Preloaded to make libtermkey crash.
    add_library(crash_in_termkey MODULE terminal/crash_in_termkey.c)
    target_link_libraries(crash_in_termkey PRIVATE ${CMAKE_DL_LIBS})
    foreach(scenario play redraw held ctrlc-title ctrlc-flight sigterm sighup sigsegv sigquit noise
                     letters intr kitty foot crash-segv crash-stack crash-fpe crash-ill crash-abort)
      whirlbeak_test(NAME terminal_tmux_${scenario} NEEDS tmux
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/terminal/tmux_e2e.sh
                $<TARGET_FILE:whirlbeak> ${scenario}
                ${CMAKE_CURRENT_BINARY_DIR}/terminal_tmux_${scenario}
                $<TARGET_FILE:crash_in_termkey>
        PROPERTIES TIMEOUT 90)
    endforeach()
    whirlbeak_test(NAME terminal_tmux_signals NEEDS tmux
      COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/terminal/tmux_signals.sh
              $<TARGET_FILE:whirlbeak> ${CMAKE_CURRENT_BINARY_DIR}/terminal_tmux_signals
      PROPERTIES TIMEOUT 240)
  else()
    message(WARNING "tmux not found: the terminal end-to-end tests are left out")
  endif()
endif()
