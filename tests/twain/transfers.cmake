# Native, memory and file transfers over a source that holds synthetic images; the log is on
# (label "threads").
add_library(twain_transfer_fixtures STATIC ImageSource.cpp)
target_link_libraries(twain_transfer_fixtures PUBLIC twain_test_fixtures)

foreach(test transfer_native transfer_memory transfer_file transfer_file_setup transfer_debug_copy
             transfer_memory_fuzz)
  add_executable(twain_${test}_test ${test}_test.cpp)
  target_link_libraries(twain_${test}_test PRIVATE twain_transfer_fixtures GTest::gtest_main)
  gtest_discover_tests(twain_${test}_test PROPERTIES LABELS threads)
endforeach()
