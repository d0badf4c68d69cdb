# The dialog where the shared data cannot be written, through our manager and the built source with
# the dialog harness as the host; the user outside the group is a user made for the test, in a
# forked child (root only). Offscreen, and on the X server that scripts/test.sh starts (label x11);
# the sensors' event threads run in every test (label threads).
add_executable(ui_dialog_shared_data_test dialog_shared_data_test.cpp)
target_link_libraries(ui_dialog_shared_data_test PRIVATE qv_dialog_harness qv_test_shared_data GTest::gtest_main)
add_dependencies(ui_dialog_shared_data_test quorviktwain sensa2usb tonalbridge processing)
gtest_discover_tests(ui_dialog_shared_data_test TEST_PREFIX "offscreen." PROPERTIES LABELS threads
                     ENVIRONMENT "${QV_UI_TSAN_OPTIONS}")
gtest_discover_tests(ui_dialog_shared_data_test TEST_PREFIX "x11." TEST_LIST QV_X11_dialog_shared_data_TESTS)
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/dialog_shared_data_labels.cmake"
     "if(QV_X11_dialog_shared_data_TESTS)\n"
     "  set_tests_properties(\${QV_X11_dialog_shared_data_TESTS} PROPERTIES LABELS \"threads;x11\"\n"
     "                      ENVIRONMENT \"QV_SCREEN=x11;${QV_UI_TSAN_OPTIONS}\")\n"
     "endif()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_CURRENT_BINARY_DIR}/dialog_shared_data_labels.cmake")
