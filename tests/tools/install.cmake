# cmake --install staged under a temporary folder, then used by a user who is not root: offscreen, and
# on the X server that scripts/test.sh starts for the tests labelled x11. The tests run cmake --install
# on this build tree, so every installed target must be built first.
include("${PROJECT_SOURCE_DIR}/cmake/InstallDirs.cmake")
add_executable(tools_install_test install_test.cpp)
target_compile_definitions(tools_install_test PRIVATE QV_CMAKE_COMMAND="${CMAKE_COMMAND}"
                                                      QV_BUILD_DIR="${CMAKE_BINARY_DIR}"
                                                      QV_INSTALL_TWAIN_DIR="${QV_INSTALL_TWAIN_DIR}"
                                                      QV_INSTALL_APP_DIR="${QV_INSTALL_APP_DIR}")
target_link_libraries(tools_install_test PRIVATE qv_test_home GTest::gtest_main)
add_dependencies(tools_install_test twain-acquire quorviktwain sensa2usb tonalbridge processing)
gtest_discover_tests(tools_install_test TEST_PREFIX "offscreen." PROPERTIES LABELS child-process)
gtest_discover_tests(tools_install_test TEST_PREFIX "x11." TEST_FILTER "*ThroughTheDialog"
                     PROPERTIES LABELS x11 ENVIRONMENT "QV_SCREEN=x11")
