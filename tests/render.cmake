# The software renderer: primitives, images, dirty boxes and both fonts.
add_executable(test_render
  ${CMAKE_CURRENT_LIST_DIR}/test_render.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_render_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_render_shapes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_render_images.cpp
  ${PROJECT_SOURCE_DIR}/platform/dos/font_file.cpp)
target_link_libraries(test_render PRIVATE whirlbeak_render GTest::gtest_main)
target_compile_definitions(test_render PRIVATE
  WHIRLBEAK_FONT_DIR="/usr/share/hershey-fonts")
whirlbeak_gtests(test_render)
