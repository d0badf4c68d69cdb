# Enabling with the dialog through our manager and the built quorviktwain.ds: offscreen, and on the
# X server that scripts/test.sh starts for the tests labelled x11. The test process plays the host:
# without Qt of its own unless a test makes one, it finds the source's widgets in the one libQt5.
set(QV_DIALOG_X11_PROPERTIES "")

foreach(test entry_dialog main_dialog entry_dialog_reentry)
  add_executable(source_${test}_test ${test}_test.cpp ${PROJECT_SOURCE_DIR}/tests/support/QtLeakSuppressions.cpp)
  target_link_libraries(source_${test}_test PRIVATE qv_test_support Qt5::Widgets GTest::gtest_main xcb)
  target_compile_definitions(source_${test}_test PRIVATE QV_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
  if(QV_SANITIZE STREQUAL "thread") # OpenCV's own thread pool is invisible to TSan: run it serially
    target_link_libraries(source_${test}_test PRIVATE qv_opencv)
    target_compile_definitions(source_${test}_test PRIVATE QV_SERIAL_OPENCV)
  endif()
  add_dependencies(source_${test}_test quorviktwain sensa2usb tonalbridge)
  # DialogOnX11 needs real X11 windows: it has no offscreen twin.
  gtest_discover_tests(source_${test}_test TEST_PREFIX "offscreen." TEST_FILTER "-DialogOnX11.*"
                       PROPERTIES LABELS threads ENVIRONMENT "${QV_UI_TSAN_OPTIONS}")
  # The x11 twins, for the X server that scripts/test.sh starts; their labels and environment are
  # set from the file below (a list of labels cannot pass through gtest_discover_tests' properties).
  gtest_discover_tests(source_${test}_test TEST_PREFIX "x11." TEST_LIST QV_X11_${test}_TESTS)
  string(APPEND QV_DIALOG_X11_PROPERTIES
         "if(QV_X11_${test}_TESTS)\n"
         "  set_tests_properties(\${QV_X11_${test}_TESTS} PROPERTIES LABELS \"threads;x11\"\n"
         "                      ENVIRONMENT \"QV_SCREEN=x11;${QV_UI_TSAN_OPTIONS}\")\n"
         "endif()\n")
endforeach()

# The sensor tab: offscreen; on X11 only its pictures.
add_executable(source_dialog_sensortab_test dialog_sensortab_test.cpp)
target_link_libraries(source_dialog_sensortab_test PRIVATE qv_dialog_harness GTest::gtest_main)
target_compile_definitions(source_dialog_sensortab_test PRIVATE QV_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
if(QV_SANITIZE STREQUAL "thread")
  target_link_libraries(source_dialog_sensortab_test PRIVATE qv_opencv)
  target_compile_definitions(source_dialog_sensortab_test PRIVATE QV_SERIAL_OPENCV)
endif()
add_dependencies(source_dialog_sensortab_test quorviktwain sensa2usb tonalbridge)
gtest_discover_tests(source_dialog_sensortab_test TEST_PREFIX "offscreen."
                     PROPERTIES LABELS threads ENVIRONMENT "${QV_UI_TSAN_OPTIONS}")
gtest_discover_tests(source_dialog_sensortab_test TEST_PREFIX "x11." TEST_FILTER "*Pictures*"
                     TEST_LIST QV_X11_dialog_sensortab_TESTS)
string(APPEND QV_DIALOG_X11_PROPERTIES
       "if(QV_X11_dialog_sensortab_TESTS)\n"
       "  set_tests_properties(\${QV_X11_dialog_sensortab_TESTS} PROPERTIES LABELS \"threads;x11\"\n"
       "                      ENVIRONMENT \"QV_SCREEN=x11;${QV_UI_TSAN_OPTIONS}\")\n"
       "endif()\n")

# The sensors' failures under the dialog (unplugged, arming refused): offscreen, and on X11 for the
# pictures of the boxes and of Standby.
add_executable(source_dialog_failures_test dialog_failures_test.cpp)
target_link_libraries(source_dialog_failures_test PRIVATE qv_dialog_harness GTest::gtest_main)
target_compile_definitions(source_dialog_failures_test PRIVATE QV_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
if(QV_SANITIZE STREQUAL "thread")
  target_link_libraries(source_dialog_failures_test PRIVATE qv_opencv)
  target_compile_definitions(source_dialog_failures_test PRIVATE QV_SERIAL_OPENCV)
endif()
add_dependencies(source_dialog_failures_test quorviktwain sensa2usb tonalbridge)
gtest_discover_tests(source_dialog_failures_test TEST_PREFIX "offscreen."
                     PROPERTIES LABELS threads ENVIRONMENT "${QV_UI_TSAN_OPTIONS}")
gtest_discover_tests(source_dialog_failures_test TEST_PREFIX "x11." TEST_LIST QV_X11_dialog_failures_TESTS)
string(APPEND QV_DIALOG_X11_PROPERTIES
       "if(QV_X11_dialog_failures_TESTS)\n"
       "  set_tests_properties(\${QV_X11_dialog_failures_TESTS} PROPERTIES LABELS \"threads;x11\"\n"
       "                      ENVIRONMENT \"QV_SCREEN=x11;${QV_UI_TSAN_OPTIONS}\")\n"
       "endif()\n")

# gtest_discover_tests hands its properties on as a flat list, which splits a list of labels: the
# labels go on after the discovery, from a file CTest reads after the discovered tests.
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/dialog_labels.cmake"
     "${QV_DIALOG_X11_PROPERTIES}")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_CURRENT_BINARY_DIR}/dialog_labels.cmake")
