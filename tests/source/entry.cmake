# The library's entry point and the concrete source, through our manager with the built quorviktwain.ds
# and the simulated SDK installed in a temporary application folder.
foreach(test entry_triplets entry_setup entry_random)
  add_executable(source_${test}_test ${test}_test.cpp)
  if(test STREQUAL "entry_random") # the walk shows the dialog offscreen
    target_sources(source_${test}_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/QtLeakSuppressions.cpp)
  endif()
  target_link_libraries(source_${test}_test PRIVATE qv_test_support GTest::gtest_main)
  add_dependencies(source_${test}_test quorviktwain sensa2usb)
endforeach()
# The walk reaches the bridge: under ThreadSanitizer its OpenCV runs serially (SourceThroughManager).
if(QV_SANITIZE STREQUAL "thread")
  target_link_libraries(source_entry_random_test PRIVATE qv_opencv)
  target_compile_definitions(source_entry_random_test PRIVATE QV_SERIAL_OPENCV)
endif()
target_compile_definitions(source_entry_setup_test PRIVATE
                           QV_INCOMPLETE_SDK="$<TARGET_FILE:fake_sensa2usb_incomplete>")
add_dependencies(source_entry_setup_test fake_sensa2usb_incomplete)

gtest_discover_tests(source_entry_triplets_test)
# Every sensor the source finds starts its event thread (label "threads").
foreach(test entry_setup entry_random)
  gtest_discover_tests(source_${test}_test PROPERTIES LABELS threads ENVIRONMENT "${QV_SOURCE_TSAN_OPTIONS}")
endforeach()
