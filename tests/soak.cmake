# The soak harness: the whole game, headless, for a long stretch of game time (tools/soak.sh).
add_executable(whirlbeak_soak ${CMAKE_CURRENT_LIST_DIR}/soak/soak.cpp)
target_link_libraries(whirlbeak_soak PRIVATE whirlbeak_in_process)
