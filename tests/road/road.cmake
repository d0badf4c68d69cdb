# The concrete source's capabilities, enabling and transfers through our manager with the built
# quorviktwain.ds, the simulated SDK and the built processing bridge in a temporary application folder.
foreach(test capability_table unload)
  add_executable(road_${test}_test ${test}_test.cpp)
  target_link_libraries(road_${test}_test PRIVATE qv_test_support GTest::gtest_main)
  add_dependencies(road_${test}_test quorviktwain sensa2usb)
endforeach()
# The stored fixed-point values are read from a source object made in the test's own process.
target_link_libraries(road_capability_table_test PRIVATE qv_source)
gtest_discover_tests(road_capability_table_test)
# Unloading ends the sensors' acquisition threads.
gtest_discover_tests(road_unload_test PROPERTIES LABELS threads)
