# One signal ends twain-acquire within its bound, whatever it waits for: the built program as a child
# process, with the sensors' threads and (offscreen) the source's dialog running in it.
add_executable(tools_interrupt_test interrupt_test.cpp)
target_compile_definitions(tools_interrupt_test PRIVATE QV_TWAIN_ACQUIRE="$<TARGET_FILE:twain-acquire>"
                                                        QV_BUILT_SOURCE="$<TARGET_FILE:quorviktwain>")
target_link_libraries(tools_interrupt_test PRIVATE qv_test_support qv_test_child_process GTest::gtest_main)
add_dependencies(tools_interrupt_test twain-acquire quorviktwain sensa2usb tonalbridge processing)
gtest_discover_tests(tools_interrupt_test PROPERTIES ENVIRONMENT
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/tests/support/qt5-tsan.supp")
# Both labels go on after the discovery (a label list cannot pass through its properties).
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/interrupt_labels.cmake"
     "if(tools_interrupt_test_TESTS)\n"
     "  set_tests_properties(\${tools_interrupt_test_TESTS} PROPERTIES LABELS \"threads;child-process\")\n"
     "endif()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_CURRENT_BINARY_DIR}/interrupt_labels.cmake")
