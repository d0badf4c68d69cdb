# The dialog's flat-field question through our manager and the built source, with the dialog
# harness as the host: offscreen, and on the X server that scripts/test.sh starts (label x11). The
# sensors' event threads run in every test (label threads).
add_executable(source_dialog_ffc_test dialog_ffc_test.cpp)
target_link_libraries(source_dialog_ffc_test PRIVATE qv_dialog_harness GTest::gtest_main)
add_dependencies(source_dialog_ffc_test quorviktwain sensa2usb tonalbridge processing)
gtest_discover_tests(source_dialog_ffc_test TEST_PREFIX "offscreen." PROPERTIES LABELS threads
                     ENVIRONMENT "${QV_UI_TSAN_OPTIONS}")
gtest_discover_tests(source_dialog_ffc_test TEST_PREFIX "x11." TEST_LIST QV_X11_dialog_ffc_TESTS)
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/dialog_ffc_labels.cmake"
     "if(QV_X11_dialog_ffc_TESTS)\n"
     "  set_tests_properties(\${QV_X11_dialog_ffc_TESTS} PROPERTIES LABELS \"threads;x11\"\n"
     "                      ENVIRONMENT \"QV_SCREEN=x11;${QV_UI_TSAN_OPTIONS}\")\n"
     "endif()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_CURRENT_BINARY_DIR}/dialog_ffc_labels.cmake")
