# Unloading the module, or ending the host, with the dialog shown; the test process links no Qt, so
# Qt's libraries go with the source. The exits run in child processes.
add_executable(source_unload_dialog_test unload_dialog_test.cpp
                                         ${PROJECT_SOURCE_DIR}/tests/support/QtLeakSuppressions.cpp)
target_link_libraries(source_unload_dialog_test PRIVATE qv_test_support qv_test_child_process GTest::gtest_main)
add_dependencies(source_unload_dialog_test quorviktwain sensa2usb tonalbridge)
gtest_discover_tests(source_unload_dialog_test PROPERTIES ENVIRONMENT "${QV_SOURCE_TSAN_OPTIONS}")
# A DISPLAY whose server is not running, in child processes.
add_executable(source_dead_display_test dead_display_test.cpp)
target_link_libraries(source_dead_display_test PRIVATE qv_test_support qv_test_child_process GTest::gtest_main)
add_dependencies(source_dead_display_test quorviktwain sensa2usb tonalbridge)
gtest_discover_tests(source_dead_display_test PROPERTIES ENVIRONMENT "${QV_SOURCE_TSAN_OPTIONS}")

# gtest_discover_tests hands its properties on as a flat list, which splits a list of labels: the
# labels go on after the discovery, from a file CTest reads after the discovered tests.
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/unload_dialog_labels.cmake"
     "foreach(tests source_unload_dialog_test_TESTS source_dead_display_test_TESTS)\n"
     "  if(\${tests})\n"
     "    set_tests_properties(\${\${tests}} PROPERTIES LABELS \"threads;child-process\")\n"
     "  endif()\n"
     "endforeach()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_CURRENT_BINARY_DIR}/unload_dialog_labels.cmake")
