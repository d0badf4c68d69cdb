# Capability negotiation through the source base's dispatcher; the log is on (label "threads").
foreach(test capability_negotiation capability_units capability_fuzz)
  add_executable(twain_${test}_test ${test}_test.cpp)
  target_link_libraries(twain_${test}_test PRIVATE twain_capability_client GTest::gtest_main)
  gtest_discover_tests(twain_${test}_test PROPERTIES LABELS threads)
endforeach()
