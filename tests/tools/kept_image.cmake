# twain-acquire keeps an image exposed while its output fails: the program in the test's process (the
# test plays the person at the sensor through the simulated SDK's controls), on a small file system
# that the test fills or makes read-only when it runs as root.
add_executable(tools_kept_image_test kept_image_test.cpp)
target_link_libraries(tools_kept_image_test PRIVATE qv_twain_acquire qv_test_support GTest::gtest_main)
add_dependencies(tools_kept_image_test quorviktwain sensa2usb tonalbridge processing)
if(QV_SANITIZE STREQUAL "thread") # the bridge's OpenCV runs serially (see the test's set-up)
  target_link_libraries(tools_kept_image_test PRIVATE qv_opencv)
  target_compile_definitions(tools_kept_image_test PRIVATE QV_SERIAL_OPENCV)
endif()
# The source's acquisition threads run in the test's process.
gtest_discover_tests(tools_kept_image_test PROPERTIES LABELS threads ENVIRONMENT
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/tests/support/qt5-tsan.supp")
