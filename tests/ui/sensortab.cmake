# The sensor tab of a dialog that has no sensor, or more than it can show: in the test process, on
# the controller of an initialised source. Offscreen windows.
add_executable(ui_sensor_tab_unfilled_test sensor_tab_unfilled_test.cpp
                                           ${PROJECT_SOURCE_DIR}/tests/support/QtLeakSuppressions.cpp)
target_link_libraries(ui_sensor_tab_unfilled_test PRIVATE qv_ui qv_test_support GTest::gtest_main)
add_dependencies(ui_sensor_tab_unfilled_test tonalbridge sensa2usb)
gtest_discover_tests(ui_sensor_tab_unfilled_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
