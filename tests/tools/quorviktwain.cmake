# twain-acquire on the built data source: it needs the source and the SDK it installs.
target_link_libraries(tools_test PRIVATE qv_test_support)
add_dependencies(tools_test quorviktwain sensa2usb)

# twain-acquire with the built source's dialog, in the test's process (the pump observer plays the
# person at the dialog): offscreen, and the x11 twins on the X server that scripts/test.sh starts.
add_executable(tools_dialog_acquire_test dialog_acquire_test.cpp
                                         ${PROJECT_SOURCE_DIR}/tests/support/QtLeakSuppressions.cpp)
target_link_libraries(tools_dialog_acquire_test PRIVATE qv_twain_acquire qv_test_support Qt5::Widgets
                                                        GTest::gtest_main)
target_compile_definitions(tools_dialog_acquire_test PRIVATE QV_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
add_dependencies(tools_dialog_acquire_test quorviktwain sensa2usb tonalbridge)
if(QV_SANITIZE STREQUAL "thread") # the bridge's OpenCV runs serially (see the test's set-up)
  target_link_libraries(tools_dialog_acquire_test PRIVATE qv_opencv)
  target_compile_definitions(tools_dialog_acquire_test PRIVATE QV_SERIAL_OPENCV)
endif()
set(QV_TOOLS_TSAN_OPTIONS
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/tests/support/qt5-tsan.supp")
gtest_discover_tests(tools_dialog_acquire_test TEST_PREFIX "offscreen." PROPERTIES LABELS threads
                     ENVIRONMENT "${QV_TOOLS_TSAN_OPTIONS}")
gtest_discover_tests(tools_dialog_acquire_test TEST_PREFIX "x11." TEST_LIST QV_X11_DIALOG_ACQUIRE_TESTS)
# A list of labels cannot pass through gtest_discover_tests' properties: set from a file CTest reads
# after the discovered tests.
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/dialog_acquire_labels.cmake"
     "if(QV_X11_DIALOG_ACQUIRE_TESTS)\n"
     "  set_tests_properties(\${QV_X11_DIALOG_ACQUIRE_TESTS} PROPERTIES LABELS \"threads;x11\"\n"
     "                      ENVIRONMENT \"QV_SCREEN=x11;${QV_TOOLS_TSAN_OPTIONS}\")\n"
     "endif()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_CURRENT_BINARY_DIR}/dialog_acquire_labels.cmake")
