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

# A host that uses spdlog itself, the same shared library as the source.
add_executable(source_host_logging_test host_logging_test.cpp)
target_link_libraries(source_host_logging_test PRIVATE qv_test_support spdlog::spdlog GTest::gtest_main)
add_dependencies(source_host_logging_test quorviktwain sensa2usb)
# The source's logger runs its flusher thread.
gtest_discover_tests(source_host_logging_test PROPERTIES LABELS threads ENVIRONMENT
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/tests/support/qt5-tsan.supp")

# Unloading after a refused open; the source's logger runs its flusher thread meanwhile.
add_executable(source_entry_unload_test entry_unload_test.cpp)
target_link_libraries(source_entry_unload_test PRIVATE qv_test_support GTest::gtest_main)
add_dependencies(source_entry_unload_test quorviktwain sensa2usb)
gtest_discover_tests(source_entry_unload_test PROPERTIES LABELS threads ENVIRONMENT
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/tests/support/qt5-tsan.supp")

# Triplets out of their states, and every record of an acquisition at an address that is 2-aligned
# only, through whole acquisitions: the built bridge processes the images and every sensor found
# starts its event thread.
foreach(test entry_wrong_state entry_record_alignment)
  add_executable(source_${test}_test ${test}_test.cpp)
  target_link_libraries(source_${test}_test PRIVATE qv_test_support GTest::gtest_main)
  add_dependencies(source_${test}_test quorviktwain sensa2usb tonalbridge)
  if(QV_SANITIZE STREQUAL "thread")
    target_link_libraries(source_${test}_test PRIVATE qv_opencv)
    target_compile_definitions(source_${test}_test PRIVATE QV_SERIAL_OPENCV)
  endif()
  gtest_discover_tests(source_${test}_test PROPERTIES LABELS threads ENVIRONMENT "${QV_SOURCE_TSAN_OPTIONS}")
endforeach()
