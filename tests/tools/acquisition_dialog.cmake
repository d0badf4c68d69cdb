# twain-acquire --dialog with its scripted Scan press, as a child process: offscreen, and on the X
# server that scripts/test.sh starts for the tests labelled x11.
add_executable(tools_acquisition_dialog_test acquisition_dialog_test.cpp)
target_compile_definitions(tools_acquisition_dialog_test PRIVATE QV_TWAIN_ACQUIRE="$<TARGET_FILE:twain-acquire>"
                                                                 QV_BUILT_SOURCE="$<TARGET_FILE:quorviktwain>")
target_link_libraries(tools_acquisition_dialog_test PRIVATE qv_test_support GTest::gtest_main)
add_dependencies(tools_acquisition_dialog_test twain-acquire quorviktwain sensa2usb tonalbridge processing)
gtest_discover_tests(tools_acquisition_dialog_test TEST_PREFIX "offscreen." PROPERTIES ENVIRONMENT
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/tests/support/qt5-tsan.supp")
gtest_discover_tests(tools_acquisition_dialog_test TEST_PREFIX "x11." PROPERTIES LABELS x11 ENVIRONMENT "QV_SCREEN=x11")
# The offscreen twins run the sensors' acquisition threads in a child process: both labels go on
# after the discovery (a label list cannot pass through gtest_discover_tests' properties).
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/acquisition_dialog_labels.cmake"
     "foreach(test IN LISTS tools_acquisition_dialog_test_TESTS)\n"
     "  if(test MATCHES \"^offscreen\\\\.\")\n"
     "    set_tests_properties(\${test} PROPERTIES LABELS \"threads;child-process\")\n"
     "  endif()\n"
     "endforeach()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_CURRENT_BINARY_DIR}/acquisition_dialog_labels.cmake")
