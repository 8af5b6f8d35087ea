# Every way a run ends, and faults of the surroundings, end to end (tests/reliability/*.sh).
# 77: the machine cannot host the test (no Xvfb, no tmpfs mounts, no mount namespaces).
set(reliability_dir ${CMAKE_CURRENT_SOURCE_DIR}/reliability)

foreach(case ends no-display disk-full font)
  whirlbeak_test(NAME reliability_headless_${case} LABELS reliability
    COMMAND bash ${reliability_dir}/headless.sh ${case} $<TARGET_FILE:whirlbeak>
            ${CMAKE_CURRENT_BINARY_DIR}/reliability_headless_${case}
    PROPERTIES TIMEOUT 120)
endforeach()

# Command lines, captures and displays as a user meets them: one table of whole runs.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_library(failcall MODULE ${reliability_dir}/failcall.c)
target_link_libraries(failcall PRIVATE ${CMAKE_DL_LIBS})
whirlbeak_test(NAME reliability_cli LABELS reliability
  COMMAND ${Python3_EXECUTABLE} ${reliability_dir}/cli.py $<TARGET_FILE:whirlbeak>
          $<TARGET_FILE:failcall> ${CMAKE_CURRENT_BINARY_DIR}/reliability_cli
  PROPERTIES TIMEOUT 120)
# Bad inputs and hostile surroundings: unreadable key files, a file named twice, links, pipes,
# control characters in names, the file size limit, fatal signals.
whirlbeak_test(NAME reliability_faults LABELS reliability
  COMMAND ${Python3_EXECUTABLE} ${reliability_dir}/faults.py $<TARGET_FILE:whirlbeak>
          ${CMAKE_CURRENT_BINARY_DIR}/reliability_faults
  PROPERTIES TIMEOUT 120)

if(TARGET window_xclose)
  set(window_cases signals close tiny auto display-lost scale)
  if(WHIRLBEAK_SOUND)
    list(APPEND window_cases audio)  # no device, a lost device
  endif()
  # close and tiny time their actions to the game's pauses.
  set(realtime_close REALTIME)
  set(realtime_tiny REALTIME)
  foreach(case ${window_cases})
    whirlbeak_test(NAME reliability_window_${case} NEEDS x11 LABELS reliability
      ${realtime_${case}}
      COMMAND bash ${reliability_dir}/window.sh ${case} $<TARGET_FILE:whirlbeak>
              $<TARGET_FILE:window_xclose> ${CMAKE_CURRENT_BINARY_DIR}/reliability_window_${case}
      PROPERTIES TIMEOUT 180)
  endforeach()
endif()

# A key script typed at a terminal (a headless run: any build).
whirlbeak_test(NAME reliability_pty_keys-typed NEEDS pty LABELS reliability
  COMMAND ${Python3_EXECUTABLE} ${reliability_dir}/pty.py keys-typed $<TARGET_FILE:whirlbeak>
          ${CMAKE_CURRENT_BINARY_DIR}/reliability_pty_keys-typed
  PROPERTIES TIMEOUT 60)
if(WHIRLBEAK_TERMINAL)
  # Terminals that stop reading, go away without a SIGHUP, lose the screen, cannot place text.
  foreach(case stall stall-quit hangup deaf dumb)
    whirlbeak_test(NAME reliability_pty_${case} NEEDS pty LABELS reliability
      COMMAND ${Python3_EXECUTABLE} ${reliability_dir}/pty.py ${case} $<TARGET_FILE:whirlbeak>
              ${CMAKE_CURRENT_BINARY_DIR}/reliability_pty_${case}
      PROPERTIES TIMEOUT 120)
  endforeach()
endif()
if(WHIRLBEAK_TERMINAL AND TMUX_PROGRAM)
  foreach(case ends tiny auto job-control)
    whirlbeak_test(NAME reliability_terminal_${case} NEEDS tmux LABELS reliability
      COMMAND bash ${reliability_dir}/terminal.sh ${case} $<TARGET_FILE:whirlbeak>
              ${CMAKE_CURRENT_BINARY_DIR}/reliability_terminal_${case}
      PROPERTIES TIMEOUT 120)
  endforeach()
endif()
