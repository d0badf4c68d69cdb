# The processing binding against the built bridge, and the sensor's processing step and reductions
# against the simulated SDK (an acquisition thread delivers the image: label "threads").
set(QV_FAKE_BRIDGE_DIR "${CMAKE_CURRENT_BINARY_DIR}/fake_bridge")
add_library(fake_tonalbridge_incomplete MODULE fake_tonalbridge.c)
set_target_properties(fake_tonalbridge_incomplete PROPERTIES OUTPUT_NAME tonalbridge PREFIX "lib"
                      LIBRARY_OUTPUT_DIRECTORY "${QV_FAKE_BRIDGE_DIR}")

add_executable(source_imageprocessing_test imageprocessing_test.cpp)
target_link_libraries(source_imageprocessing_test PRIVATE qv_source qv_test_support GTest::gtest_main)
target_compile_definitions(source_imageprocessing_test PRIVATE QV_PROCESSING_DIR="${QV_PROCESSING_DIR}"
                           QV_FAKE_BRIDGE_DIR="${QV_FAKE_BRIDGE_DIR}")
add_dependencies(source_imageprocessing_test tonalbridge fake_tonalbridge_incomplete)
# Not under ThreadSanitizer: its only threads are OpenCV's workers inside the bridge, which it
# cannot follow.
gtest_discover_tests(source_imageprocessing_test)

add_executable(source_device_processing_test device_processing_test.cpp)
target_link_libraries(source_device_processing_test PRIVATE qv_source qv_test_support GTest::gtest_main)
target_compile_definitions(source_device_processing_test PRIVATE QV_PROCESSING_DIR="${QV_PROCESSING_DIR}")
add_dependencies(source_device_processing_test tonalbridge sensa2usb)
# Not under ThreadSanitizer: the bridge runs OpenCV, whose worker threads it cannot follow; the
# acquisition thread that delivers the image is covered by the device tests.
gtest_discover_tests(source_device_processing_test)
