# The manual page: renders cleanly and documents exactly the options of --help.
add_test(NAME docs_manpage
  COMMAND ${PROJECT_SOURCE_DIR}/tests/docs/check_manpage.sh
          ${PROJECT_SOURCE_DIR}/docs/whirlbeak.6 $<TARGET_FILE:whirlbeak>)
