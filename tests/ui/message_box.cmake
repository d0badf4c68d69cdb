# The sensor code's message boxes on Qt Widgets: the user interface linked whole, as the data source
# links it, so its desktop alerts are registered with the source. The tests make (or do not make) the
# Qt application themselves.
add_executable(ui_message_box_test message_box_test.cpp)
target_link_libraries(ui_message_box_test PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,qv_ui>" qv_test_home
                                                  GTest::gtest_main)
# Without a display the box goes to the log, whose flushing thread runs (label "threads").
gtest_discover_tests(ui_message_box_test PROPERTIES LABELS threads ENVIRONMENT
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/tests/support/qt5-tsan.supp")
