# The concrete source's capabilities, enabling and transfers through our manager with the built
# quorviktwain.ds, the simulated SDK and the built processing bridge in a temporary application folder.
foreach(test capability_table)
  add_executable(source_${test}_test ${test}_test.cpp)
  target_link_libraries(source_${test}_test PRIVATE qv_test_support GTest::gtest_main)
  add_dependencies(source_${test}_test quorviktwain sensa2usb)
  gtest_discover_tests(source_${test}_test)
endforeach()
