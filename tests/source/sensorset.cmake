# Tests of the sensor set, its dialog records and the sensor code's message boxes.
add_executable(source_message_box_test message_box_test.cpp)
target_link_libraries(source_message_box_test PRIVATE qv_source qv_test_home GTest::gtest_main)
# Without a display the box goes to the log, whose flushing thread runs (label "threads").
gtest_discover_tests(source_message_box_test PROPERTIES LABELS threads ENVIRONMENT "${QV_SOURCE_TSAN_OPTIONS}")

# A stand-in for the processing bridge that records what it receives; the tests copy it to where the
# source looks for the bridge.
add_library(recording_tonalbridge MODULE recording_tonalbridge.cpp)
set_target_properties(recording_tonalbridge PROPERTIES OUTPUT_NAME tonalbridge PREFIX "lib"
                      LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/recording_bridge")
target_include_directories(recording_tonalbridge PRIVATE "${PROJECT_SOURCE_DIR}")

foreach(test sensor_search sensor_scan image_preparation)
  add_executable(source_${test}_test ${test}_test.cpp)
  target_link_libraries(source_${test}_test PRIVATE qv_source qv_test_support GTest::gtest_main)
endforeach()
target_compile_definitions(source_image_preparation_test PRIVATE
                           QV_RECORDING_BRIDGE_PATH="$<TARGET_FILE:recording_tonalbridge>")
add_dependencies(source_image_preparation_test recording_tonalbridge)
# The searches start the sensors' event threads, the scans their acquisition threads.
foreach(test sensor_search sensor_scan image_preparation)
  gtest_discover_tests(source_${test}_test PROPERTIES LABELS threads ENVIRONMENT "${QV_SOURCE_TSAN_OPTIONS}")
endforeach()
