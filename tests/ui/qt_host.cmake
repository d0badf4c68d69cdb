# Hosts built on Qt that tear the source down under one of the dialog's boxes, or delete their
# QApplication first (a child process per case, source_qt_host): offscreen, and on the X server
# that scripts/test.sh starts (label x11).
add_executable(source_qt_host qt_host.cpp ${PROJECT_SOURCE_DIR}/tests/support/QtLeakSuppressions.cpp)
target_link_libraries(source_qt_host PRIVATE qv_test_support Qt5::Widgets)
add_dependencies(source_qt_host quorviktwain sensa2usb tonalbridge)
add_executable(source_qt_host_test qt_host_test.cpp)
target_link_libraries(source_qt_host_test PRIVATE qv_test_support qv_test_child_process Qt5::Widgets
                      GTest::gtest_main)
target_compile_definitions(source_qt_host_test PRIVATE QV_QT_HOST="$<TARGET_FILE:source_qt_host>")
add_dependencies(source_qt_host_test source_qt_host)
gtest_discover_tests(source_qt_host_test TEST_PREFIX "offscreen." PROPERTIES ENVIRONMENT "${QV_UI_TSAN_OPTIONS}")
gtest_discover_tests(source_qt_host_test TEST_PREFIX "x11." TEST_LIST QV_X11_qt_host_TESTS)
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/qt_host_labels.cmake"
     "if(source_qt_host_test_TESTS)\n"
     "  set_tests_properties(\${source_qt_host_test_TESTS} PROPERTIES LABELS \"threads;child-process\")\n"
     "endif()\n"
     "if(QV_X11_qt_host_TESTS)\n"
     "  set_tests_properties(\${QV_X11_qt_host_TESTS} PROPERTIES LABELS \"threads;child-process;x11\"\n"
     "                      ENVIRONMENT \"QV_SCREEN=x11;${QV_UI_TSAN_OPTIONS}\")\n"
     "endif()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_CURRENT_BINARY_DIR}/qt_host_labels.cmake")
