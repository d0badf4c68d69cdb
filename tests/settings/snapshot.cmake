# The value copy of the settings that a cancelled setup dialog puts back.
add_executable(settings_snapshot_test ${CMAKE_CURRENT_LIST_DIR}/settings_snapshot_test.cpp)
target_link_libraries(settings_snapshot_test PRIVATE qv_settings qv_test_home GTest::gtest_main)
gtest_discover_tests(settings_snapshot_test)
