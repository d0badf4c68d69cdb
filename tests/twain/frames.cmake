# Frames and paper sizes, the frame container, and the typed-value formatters of the log.
foreach(test internal_frame container_frame typed_value_formatters)
  add_executable(twain_${test}_test ${test}_test.cpp)
  target_link_libraries(twain_${test}_test PRIVATE qv_twain_test_memory GTest::gtest_main)
  gtest_discover_tests(twain_${test}_test)
endforeach()
