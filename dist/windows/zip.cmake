# Packs the Windows zip: whirlbeak-VERSION-win64/ with the stripped exe, the font, LICENSE.txt and
# README.txt (CRLF line ends, as Notepad keeps them), each file dated by the release's commit
# time when there is one (SOURCE_DATE_EPOCH), so the same sources pack the same bytes.
set(dir whirlbeak-${VERSION}-win64)
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/${dir})
execute_process(COMMAND ${STRIP} -o ${STAGE}/${dir}/whirlbeak.exe ${EXE} COMMAND_ERROR_IS_FATAL ANY)
file(COPY ${FONT} DESTINATION ${STAGE}/${dir})

file(READ ${LICENSE} text)
file(READ ${NOTICES} notices)
string(APPEND text "\n${notices}")
foreach(lib IN LISTS LIBRARIES)
  get_filename_component(name ${lib} NAME)
  file(READ ${lib} notice)
  string(APPEND text "\n\n==== ${name} ====\n\n${notice}")
endforeach()
file(WRITE ${STAGE}/license.txt "${text}")
configure_file(${STAGE}/license.txt ${STAGE}/${dir}/LICENSE.txt NEWLINE_STYLE CRLF)
configure_file(${README} ${STAGE}/${dir}/README.txt @ONLY NEWLINE_STYLE CRLF)

set(mtime "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(mtime --mtime=@$ENV{SOURCE_DATE_EPOCH})
endif()
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${mtime}
                        ${dir}/LICENSE.txt ${dir}/README.txt ${dir}/rowmant.jhf ${dir}/whirlbeak.exe
                WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
