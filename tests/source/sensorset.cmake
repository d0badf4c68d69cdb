# Tests of the sensor set, its dialog records and the sensor code's message boxes.
add_executable(source_message_box_test message_box_test.cpp)
target_link_libraries(source_message_box_test PRIVATE qv_source GTest::gtest_main)
gtest_discover_tests(source_message_box_test)

# A stand-in for the processing bridge that records what it receives; the tests copy it to where the
# source looks for the bridge.
add_library(fake_tonalbridge MODULE fake_tonalbridge.cpp)
set_target_properties(fake_tonalbridge PROPERTIES OUTPUT_NAME tonalbridge PREFIX "lib"
                      LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/fake_bridge_scripted")
target_include_directories(fake_tonalbridge PRIVATE "${PROJECT_SOURCE_DIR}")

foreach(test sensor_search sensor_scan)
  add_executable(source_${test}_test ${test}_test.cpp)
  target_link_libraries(source_${test}_test PRIVATE qv_source qv_test_support GTest::gtest_main)
  target_compile_definitions(source_${test}_test PRIVATE QV_FAKE_BRIDGE_PATH="$<TARGET_FILE:fake_tonalbridge>")
  add_dependencies(source_${test}_test fake_tonalbridge)
endforeach()
gtest_discover_tests(source_sensor_search_test)
# The scans run the sensors' acquisition threads.
# TODO: label these "threads" once they have been run clean under ThreadSanitizer.
gtest_discover_tests(source_sensor_scan_test)
