# Tests of the sensor set and its dialog records.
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
