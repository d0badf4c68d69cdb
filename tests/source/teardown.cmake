# The source's teardown: a host that exits or unloads the source without closing it (a child
# process per case, source_teardown_host), sensors that cannot be stopped or closed, and the waits
# that end them. Every case runs the sensors' threads.
add_executable(source_teardown_host teardown_host.cpp)
target_link_libraries(source_teardown_host PRIVATE qv_test_support ${CMAKE_DL_LIBS})
add_dependencies(source_teardown_host quorviktwain sensa2usb tonalbridge)
if(QV_SANITIZE STREQUAL "thread")
  target_link_libraries(source_teardown_host PRIVATE qv_opencv)
  target_compile_definitions(source_teardown_host PRIVATE QV_SERIAL_OPENCV)
endif()

set(QV_TEARDOWN_TSAN_OPTIONS
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/tests/support/qt5-tsan.supp")

add_executable(source_host_exit_test host_exit_test.cpp)
target_link_libraries(source_host_exit_test PRIVATE qv_test_support qv_test_child_process GTest::gtest_main)
target_compile_definitions(source_host_exit_test PRIVATE QV_TEARDOWN_HOST="$<TARGET_FILE:source_teardown_host>")
add_dependencies(source_host_exit_test source_teardown_host)
gtest_discover_tests(source_host_exit_test PROPERTIES LABELS "threads;child-process"
                     ENVIRONMENT "${QV_TEARDOWN_TSAN_OPTIONS}")

# The sensor set stopping sensors that the SDK does not let go, against the simulated SDK directly.
add_executable(source_sensor_stop_test sensor_stop_test.cpp)
target_link_libraries(source_sensor_stop_test PRIVATE qv_source qv_test_support GTest::gtest_main)
gtest_discover_tests(source_sensor_stop_test PROPERTIES LABELS threads ENVIRONMENT "${QV_TEARDOWN_TSAN_OPTIONS}")

# An application's calls through our manager when sensors cannot be stopped, are unplugged, or
# cannot be closed over many open/close cycles.
add_executable(source_stop_failures_test stop_failures_test.cpp)
target_link_libraries(source_stop_failures_test PRIVATE qv_test_support GTest::gtest_main)
add_dependencies(source_stop_failures_test quorviktwain sensa2usb tonalbridge)
if(QV_SANITIZE STREQUAL "thread")
  target_link_libraries(source_stop_failures_test PRIVATE qv_opencv)
  target_compile_definitions(source_stop_failures_test PRIVATE QV_SERIAL_OPENCV)
endif()
gtest_discover_tests(source_stop_failures_test PROPERTIES LABELS threads ENVIRONMENT "${QV_TEARDOWN_TSAN_OPTIONS}")
