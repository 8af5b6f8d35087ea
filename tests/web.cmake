# The browser page: built with emscripten into web/ beside the tests, then played in headless
# Chromium over the DevTools protocol (tests/web/cdp.py). Both skip (77) only when emcc or
# chromium is not installed; `make test` installs them. The build takes the cores it compiles
# on, and each page the share of a real-time test, so that the timed tests beside them keep
# their time.
set(WHIRLBEAK_WEB_TEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/web)
whirlbeak_test(NAME web_build NEEDS browser
  COMMAND ${PROJECT_SOURCE_DIR}/tools/build-web.sh ${WHIRLBEAK_WEB_TEST_DIR}
  PROPERTIES FIXTURES_SETUP web_page TIMEOUT 900 ENVIRONMENT JOBS=4 PROCESSORS 4
             COST 1000)  # the longest: started first
# web_page: the page and its keys; web_page_gamepad: gamepads through a scripted Gamepad API;
# web_life_*: the page as people meet it (test_web_life.py: failures, loading, offline, a hidden
# page, a phone's controls, a shared link).
foreach(test web_page:test_web:PageTest web_page_gamepad:test_web:GamepadTest
        web_life_failures:test_web_life:FailureTest web_life_loading:test_web_life:LoadTest
        web_life_offline:test_web_life:OfflineTest web_life_hidden:test_web_life:HiddenTest
        web_life_touch:test_web_life:TouchTest web_life_share:test_web_life:ShareTest)
  string(REPLACE ":" ";" test ${test})
  list(GET test 0 name)
  list(GET test 1 file)
  list(GET test 2 class)
  whirlbeak_test(NAME ${name} NEEDS browser REALTIME
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/web/${file}.py ${WHIRLBEAK_WEB_TEST_DIR}
            $<TARGET_FILE:whirlbeak> ${CMAKE_CURRENT_LIST_DIR}/game/golden ${class}
    PROPERTIES FIXTURES_REQUIRED web_page TIMEOUT 300)
endforeach()

# The page's key names through the shared key table: pure, built natively.
add_executable(test_web_keys ${CMAKE_CURRENT_LIST_DIR}/web/test_web_keys.cpp
  ${PROJECT_SOURCE_DIR}/platform/backends/web/web_keys.cpp)
target_link_libraries(test_web_keys PRIVATE whirlbeak_platform GTest::gtest_main)
whirlbeak_gtests(test_web_keys PREFIX web.)
target_sources(test_key_table PRIVATE ${CMAKE_CURRENT_LIST_DIR}/web/key_table_web.cpp
  ${PROJECT_SOURCE_DIR}/platform/backends/web/web_keys.cpp)
