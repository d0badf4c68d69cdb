# Capability negotiation through the source base's dispatcher.
add_library(twain_capability_client STATIC CapabilityClient.cpp)
target_link_libraries(twain_capability_client PUBLIC twain_test_fixtures qv_twain_test_memory GTest::gtest)

foreach(test capability_negotiation capability_units capability_fuzz)
  add_executable(twain_${test}_test ${test}_test.cpp)
  target_link_libraries(twain_${test}_test PRIVATE twain_capability_client GTest::gtest_main)
  gtest_discover_tests(twain_${test}_test)
endforeach()
