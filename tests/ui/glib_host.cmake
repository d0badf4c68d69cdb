# A host without a Qt application of its own whose loop is GLib's, as GTK programs are (a child process
# per case, source_glib_host): closes from its callback, disables (or closes) from its transfer-ready
# callback and from a GLib timer under the dialog's boxes, or exits there, then unloads with the source
# left open. Offscreen, and on the X server that scripts/test.sh starts (label x11).
add_executable(source_glib_host glib_host.cpp ${PROJECT_SOURCE_DIR}/tests/support/QtLeakSuppressions.cpp)
target_link_libraries(source_glib_host PRIVATE qv_test_support Qt5::Widgets PkgConfig::GLIB)
target_compile_definitions(source_glib_host PRIVATE QV_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
add_dependencies(source_glib_host quorviktwain sensa2usb tonalbridge)
if(QV_SANITIZE STREQUAL "thread") # OpenCV's own thread pool is invisible to TSan: run it serially
  target_link_libraries(source_glib_host PRIVATE qv_opencv)
  target_compile_definitions(source_glib_host PRIVATE QV_SERIAL_OPENCV)
endif()
add_executable(source_glib_host_test glib_host_test.cpp)
target_link_libraries(source_glib_host_test PRIVATE qv_test_support qv_test_child_process Qt5::Widgets
                      GTest::gtest_main)
target_compile_definitions(source_glib_host_test PRIVATE QV_GLIB_HOST="$<TARGET_FILE:source_glib_host>")
add_dependencies(source_glib_host_test source_glib_host)
gtest_discover_tests(source_glib_host_test TEST_PREFIX "offscreen." PROPERTIES ENVIRONMENT "${QV_UI_TSAN_OPTIONS}")
gtest_discover_tests(source_glib_host_test TEST_PREFIX "x11." TEST_LIST QV_X11_glib_host_TESTS)
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/glib_host_labels.cmake"
     "if(source_glib_host_test_TESTS)\n"
     "  set_tests_properties(\${source_glib_host_test_TESTS} PROPERTIES LABELS \"threads;child-process\")\n"
     "endif()\n"
     "if(QV_X11_glib_host_TESTS)\n"
     "  set_tests_properties(\${QV_X11_glib_host_TESTS} PROPERTIES LABELS \"threads;child-process;x11\"\n"
     "                      ENVIRONMENT \"QV_SCREEN=x11;${QV_UI_TSAN_OPTIONS}\")\n"
     "endif()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_CURRENT_BINARY_DIR}/glib_host_labels.cmake")
