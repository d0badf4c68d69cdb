# Whole acquisitions through our manager with the built quorviktwain.ds, the simulated SDK and the
# built processing bridge: images by every mechanism, the transfer counts, failures, the wait of two
# sensors of which one fails, two applications at once and a random walk with images; the pixels of
# the default chain computed apart from the bridge; the resolution an image states with and without
# binning; a non-ASCII application folder; special files in place of the source's own (each run in a
# child process with a bound). The sensors' acquisition threads run (label "threads").
set(QV_ENDTOEND_ENV
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/tests/support/qt5-tsan.supp")
foreach(test endtoend_image endtoend_xfers endtoend_waits endtoend_twoapps endtoend_random endtoend_folder_name endtoend_pixels
             endtoend_resolution
             endtoend_special_files)
  add_executable(road_${test}_test ${test}_test.cpp)
  if(test STREQUAL "endtoend_random") # the walk shows the dialog offscreen
    target_sources(road_${test}_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/QtLeakSuppressions.cpp)
  endif()
  target_link_libraries(road_${test}_test PRIVATE qv_test_support GTest::gtest_main)
  if(test STREQUAL "endtoend_special_files") # each run is a child process with a bound
    target_link_libraries(road_${test}_test PRIVATE qv_test_child_process)
  endif()
  add_dependencies(road_${test}_test quorviktwain sensa2usb tonalbridge)
  if(QV_SANITIZE STREQUAL "thread")
    target_link_libraries(road_${test}_test PRIVATE qv_opencv)
    target_compile_definitions(road_${test}_test PRIVATE QV_SERIAL_OPENCV)
  endif()
  gtest_discover_tests(road_${test}_test PROPERTIES LABELS threads ENVIRONMENT "${QV_ENDTOEND_ENV}")
endforeach()
