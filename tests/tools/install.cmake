# cmake --install staged under a temporary folder as root, then used by users who are not root (a member
# of the install's group through the dialog offscreen, and on the X server that scripts/test.sh starts for
# the tests labelled x11), and the installed uninstall command; a member racing the install, the
# installer's umask, odd prefixes, and installs on a private copy of the machine's own folder. The tests
# run this build tree's install script, so every installed target and the install's helper must be built
# first.
include("${PROJECT_SOURCE_DIR}/cmake/InstallDirs.cmake")
add_executable(tools_install_test StagedInstall.cpp install_test.cpp install_race_test.cpp
                                  install_group_test.cpp install_umask_test.cpp install_list_test.cpp
                                  install_deep_test.cpp)
target_compile_definitions(tools_install_test PRIVATE QV_CMAKE_COMMAND="${CMAKE_COMMAND}"
                                                      QV_BUILD_DIR="${CMAKE_BINARY_DIR}"
                                                      QV_INSTALL_TWAIN_DIR="${QV_INSTALL_TWAIN_DIR}"
                                                      QV_INSTALL_APP_DIR="${QV_INSTALL_APP_DIR}")
target_link_libraries(tools_install_test PRIVATE qv_test_home GTest::gtest_main)
add_dependencies(tools_install_test twain-acquire quorviktwain sensa2usb tonalbridge processing
                 quorvik-install-helper)
gtest_discover_tests(tools_install_test TEST_PREFIX "offscreen." PROPERTIES LABELS child-process)
gtest_discover_tests(tools_install_test TEST_PREFIX "x11." TEST_FILTER "*ThroughTheDialog"
                     PROPERTIES LABELS x11 ENVIRONMENT "QV_SCREEN=x11")

# The install's helper: its repair walk called directly, the built helper as a child process, and the
# install's report of a helper that failed (cmake/InstallHelper.cmake, run by CMake in script mode).
add_executable(tools_install_helper_test install_helper_test.cpp)
target_compile_definitions(tools_install_helper_test PRIVATE QV_CMAKE_COMMAND="${CMAKE_COMMAND}"
                                                             QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                                             QV_INSTALL_HELPER="$<TARGET_FILE:quorvik-install-helper>")
target_link_libraries(tools_install_helper_test PRIVATE qv_install_steps qv_test_home GTest::gtest_main)
add_dependencies(tools_install_helper_test quorvik-install-helper)
gtest_discover_tests(tools_install_helper_test PROPERTIES LABELS child-process)
