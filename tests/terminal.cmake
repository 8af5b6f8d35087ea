# The text-terminal backend: key decoding and picture tests, and whole runs under tmux.
if(WHIRLBEAK_TERMINAL)
  add_executable(test_terminal
    terminal/test_terminal_keys.cpp
    terminal/test_terminal_picture.cpp)
  target_link_libraries(test_terminal PRIVATE whirlbeak_platform PkgConfig::CHAFA PkgConfig::TERMKEY
                        GTest::gtest_main)
  gtest_discover_tests(test_terminal)

  find_program(TMUX_PROGRAM tmux)
  if(TMUX_PROGRAM)
    foreach(scenario play ctrlc-title ctrlc-flight sigterm sighup sigsegv)
      add_test(NAME terminal_tmux_${scenario}
               COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/terminal/tmux_e2e.sh
                       $<TARGET_FILE:whirlbeak> ${scenario}
                       ${CMAKE_CURRENT_BINARY_DIR}/terminal_tmux_${scenario})
      set_tests_properties(terminal_tmux_${scenario} PROPERTIES TIMEOUT 90)
    endforeach()
  else()
    message(WARNING "tmux not found: the terminal end-to-end tests are left out")
  endif()
endif()
