# Tests of the sensor set, its dialog records and the sensor code's message boxes.
add_executable(source_message_box_test message_box_test.cpp)
target_link_libraries(source_message_box_test PRIVATE qv_source GTest::gtest_main)
gtest_discover_tests(source_message_box_test)
