# The speaker through a real PulseAudio server or PipeWire session started by the test, with an
# X server of its own (tests/sound/pulse_e2e.sh), natively and through ALSA's pulse plugin.
# 77: Xvfb or the sound server cannot start here. Real-time runs: the tones' edges are timed.
if(WHIRLBEAK_WINDOW AND WHIRLBEAK_SOUND)
  foreach(case native alsa lost underrun dead pipewire pipewire_pulse restart late silence)
    whirlbeak_test(NAME sound_pulse_e2e_${case} NEEDS sound x11 REALTIME
      COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/sound/pulse_e2e.sh ${case}
              $<TARGET_FILE:whirlbeak> ${CMAKE_CURRENT_BINARY_DIR}/sound_pulse_e2e_${case}
      PROPERTIES TIMEOUT 120)
  endforeach()
endif()
