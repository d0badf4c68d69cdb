# The sensor device against the simulated SDK: serial number, acquisition, parameter and flat-field
# files, events. All but the serial number's run threads (label "threads"): the logger's, and the
# acquisition and event threads.
foreach(test device_serial device_parameters device_ffc device_acquisition device_events)
  add_executable(source_${test}_test ${test}_test.cpp)
  target_link_libraries(source_${test}_test PRIVATE qv_source qv_test_support GTest::gtest_main)
  add_dependencies(source_${test}_test sensa2usb)
endforeach()
gtest_discover_tests(source_device_serial_test)
foreach(test device_parameters device_ffc device_acquisition device_events)
  gtest_discover_tests(source_${test}_test PROPERTIES LABELS threads ENVIRONMENT "${QV_SOURCE_TSAN_OPTIONS}")
endforeach()

# The same files in data folders that a group shares, written by users made for the test (root only;
# each user a forked child that runs the logger's and the SDK's threads).
add_executable(source_device_shared_files_test device_shared_files_test.cpp)
target_link_libraries(source_device_shared_files_test PRIVATE qv_source qv_test_support qv_test_shared_data
                                                              GTest::gtest_main)
add_dependencies(source_device_shared_files_test sensa2usb)
gtest_discover_tests(source_device_shared_files_test PROPERTIES LABELS threads ENVIRONMENT "${QV_SOURCE_TSAN_OPTIONS}")
