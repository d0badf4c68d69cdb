# twain-acquire acquiring through the built source and the simulated sensor, as a child process.
add_executable(tools_acquisition_test acquisition_test.cpp)
target_compile_definitions(tools_acquisition_test PRIVATE QV_TWAIN_ACQUIRE="$<TARGET_FILE:twain-acquire>"
                                                          QV_BUILT_SOURCE="$<TARGET_FILE:quorviktwain>")
target_link_libraries(tools_acquisition_test PRIVATE qv_test_support GTest::gtest_main)
add_dependencies(tools_acquisition_test twain-acquire quorviktwain sensa2usb tonalbridge processing)
# The program runs as a child process and runs the sensors' acquisition threads; Qt's own locks are
# invisible to ThreadSanitizer, so the shared suppressions name those Qt internals.
gtest_discover_tests(tools_acquisition_test PROPERTIES ENVIRONMENT
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/tests/support/qt5-tsan.supp")
# gtest_discover_tests hands its properties on as a flat list, which splits a list of labels: the two
# labels go on after the discovery, from a file CTest reads after the discovered tests.
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/acquisition_labels.cmake"
     "if(tools_acquisition_test_TESTS)\n"
     "  set_tests_properties(\${tools_acquisition_test_TESTS} PROPERTIES LABELS \"threads;child-process\")\n"
     "endif()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_CURRENT_BINARY_DIR}/acquisition_labels.cmake")
