# twain-acquire's output: refused before the source is enabled, or written whole without replacing a
# file; the built program as a child process (some rows as another user, or on a small file system,
# when the test runs as root).
add_executable(tools_output_test output_test.cpp)
target_compile_definitions(tools_output_test PRIVATE QV_TWAIN_ACQUIRE="$<TARGET_FILE:twain-acquire>"
                                                     QV_BUILT_SOURCE="$<TARGET_FILE:quorviktwain>")
target_link_libraries(tools_output_test PRIVATE qv_twain_acquire qv_test_support GTest::gtest_main)
add_dependencies(tools_output_test twain-acquire quorviktwain sensa2usb tonalbridge processing)
gtest_discover_tests(tools_output_test PROPERTIES LABELS child-process)
