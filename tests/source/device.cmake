# The sensor device against the simulated SDK: serial number, acquisition, parameter and flat-field
# files, events. The acquisition and event tests run threads (label "threads").
foreach(test device_serial device_parameters device_ffc device_acquisition device_events)
  add_executable(source_${test}_test ${test}_test.cpp)
  target_link_libraries(source_${test}_test PRIVATE qv_source qv_test_support GTest::gtest_main)
  add_dependencies(source_${test}_test sensa2usb)
endforeach()
foreach(test device_serial device_parameters device_ffc)
  gtest_discover_tests(source_${test}_test)
endforeach()
foreach(test device_acquisition device_events)
  gtest_discover_tests(source_${test}_test PROPERTIES LABELS threads)
endforeach()
