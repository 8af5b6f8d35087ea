# The manual page: renders cleanly and documents exactly the options of --help.
whirlbeak_test(NAME docs_manpage
  COMMAND ${PROJECT_SOURCE_DIR}/tests/docs/check_manpage.sh
          ${PROJECT_SOURCE_DIR}/docs/whirlbeak.6 $<TARGET_FILE:whirlbeak>)
# The key script tokens of the manual page and the README are the key table's.
add_executable(key_docs ${CMAKE_CURRENT_LIST_DIR}/docs/key_docs.cpp)
target_link_libraries(key_docs PRIVATE whirlbeak_input)
whirlbeak_test(NAME docs_key_tokens
  COMMAND key_docs --check ${PROJECT_SOURCE_DIR}/docs/whirlbeak.6 ${PROJECT_SOURCE_DIR}/README.md)
# The Debian package's copyright file is the one an upstream install writes (from LICENSE).
if(EXISTS ${PROJECT_SOURCE_DIR}/debian/copyright)
  whirlbeak_test(NAME docs_debian_copyright
    COMMAND diff -u ${PROJECT_SOURCE_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/dist/copyright)
endif()
# The check of which room may include which (platform/rooms.cmake, run by every build) on a
# small tree of allowed and refused includes.
whirlbeak_test(NAME rooms_includes
  COMMAND ${CMAKE_COMMAND} -DSCRIPT=${PROJECT_SOURCE_DIR}/platform/rooms.cmake
          -DTREE=${CMAKE_CURRENT_SOURCE_DIR}/rooms/tree -P ${CMAKE_CURRENT_SOURCE_DIR}/rooms/check.cmake)
