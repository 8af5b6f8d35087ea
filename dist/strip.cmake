# Run by CPack on the staged files before it packs them: the binary loses the sections that
# strip leaves (the compilers' .comment, .note), as Debian's own packages do.
file(GLOB_RECURSE binaries "${CPACK_TEMPORARY_DIRECTORY}/*/games/*")
foreach(binary IN LISTS binaries)
  execute_process(COMMAND "${CPACK_WHIRLBEAK_STRIP}" --remove-section=.comment
                          --remove-section=.note "${binary}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
if(NOT binaries)
  message(FATAL_ERROR "no binary staged below ${CPACK_TEMPORARY_DIRECTORY}")
endif()
