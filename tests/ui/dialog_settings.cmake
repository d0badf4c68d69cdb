# The dialog's settings through our manager and the built quorviktwain.ds: offscreen, and on the X
# server that scripts/test.sh starts (label x11). The sensor's threads run (label threads).
find_package(Qt5 REQUIRED COMPONENTS Test)
add_executable(source_dialog_settings_test ${CMAKE_CURRENT_LIST_DIR}/dialog_settings_test.cpp
                                           ${PROJECT_SOURCE_DIR}/tests/support/QtLeakSuppressions.cpp)
target_link_libraries(source_dialog_settings_test PRIVATE qv_test_support Qt5::Widgets Qt5::Test GTest::gtest_main)
target_compile_definitions(source_dialog_settings_test PRIVATE QV_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
if(QV_SANITIZE STREQUAL "thread") # OpenCV's own thread pool is invisible to TSan: run it serially
  target_link_libraries(source_dialog_settings_test PRIVATE qv_opencv)
  target_compile_definitions(source_dialog_settings_test PRIVATE QV_SERIAL_OPENCV)
endif()
add_dependencies(source_dialog_settings_test quorviktwain sensa2usb tonalbridge)
gtest_discover_tests(source_dialog_settings_test TEST_PREFIX "offscreen."
                     PROPERTIES LABELS threads ENVIRONMENT "${QV_UI_TSAN_OPTIONS}")
# A list of labels cannot pass through gtest_discover_tests' properties: the x11 twins get theirs
# from a file that CTest reads after the discovered tests.
gtest_discover_tests(source_dialog_settings_test TEST_PREFIX "x11." TEST_LIST QV_X11_dialog_settings_TESTS)
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/dialog_settings_labels.cmake"
     "if(QV_X11_dialog_settings_TESTS)\n"
     "  set_tests_properties(\${QV_X11_dialog_settings_TESTS} PROPERTIES LABELS \"threads;x11\"\n"
     "                      ENVIRONMENT \"QV_SCREEN=x11;${QV_UI_TSAN_OPTIONS}\")\n"
     "endif()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_CURRENT_BINARY_DIR}/dialog_settings_labels.cmake")
