# The dialog's settings tab on a settings object of the test's own, offscreen; its pictures also on
# the X server that scripts/test.sh starts (label x11).
add_executable(ui_settings_tab_test ${CMAKE_CURRENT_LIST_DIR}/settings_tab_test.cpp
                                    ${PROJECT_SOURCE_DIR}/tests/support/QtLeakSuppressions.cpp)
target_link_libraries(ui_settings_tab_test PRIVATE qv_ui qv_test_support Qt5::Test
                                                   GTest::gtest_main)
target_compile_definitions(ui_settings_tab_test PRIVATE QV_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
add_dependencies(ui_settings_tab_test tonalbridge sensa2usb)
gtest_discover_tests(ui_settings_tab_test TEST_PREFIX "offscreen.")
gtest_discover_tests(ui_settings_tab_test TEST_PREFIX "x11." TEST_FILTER "SettingsTab.Pictures*"
                     PROPERTIES LABELS x11 ENVIRONMENT "QV_SCREEN=x11")
