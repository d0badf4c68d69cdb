# The dialog's controller and its Qt hosting, in the test process: the hosting rules, what each
# display makes, the capability helpers and the dialog's actions outside state 5. Offscreen windows.
add_executable(ui_controller_test controller_test.cpp ${PROJECT_SOURCE_DIR}/tests/support/QtLeakSuppressions.cpp)
target_link_libraries(ui_controller_test PRIVATE qv_ui qv_test_support GTest::gtest_main)
add_dependencies(ui_controller_test tonalbridge sensa2usb)
# One test calls from a second thread (label "threads").
gtest_discover_tests(ui_controller_test PROPERTIES LABELS threads ENVIRONMENT "${QV_UI_TSAN_OPTIONS}")
