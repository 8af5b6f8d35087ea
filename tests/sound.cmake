# The speaker through a real PulseAudio server started by the test (tests/sound/pulse_e2e.sh),
# natively and through ALSA's pulse plugin. 77: Xvfb or the sound server cannot start here.
if(WHIRLBEAK_WINDOW AND WHIRLBEAK_SOUND)
  foreach(case native alsa lost underrun dead pipewire pipewire_pulse restart late)
    add_test(NAME sound_pulse_e2e_${case}
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/sound/pulse_e2e.sh ${case}
                     $<TARGET_FILE:whirlbeak> ${CMAKE_CURRENT_BINARY_DIR}/sound_pulse_e2e_${case})
    # Real-time runs: kept apart from the other timed ones.
    set_tests_properties(sound_pulse_e2e_${case} PROPERTIES
                         TIMEOUT 120 SKIP_RETURN_CODE 77 RESOURCE_LOCK window_e2e_cpu)
  endforeach()
endif()
