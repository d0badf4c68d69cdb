# The simulated SDK's image drawing and its cache of noise-free signals, built from their sources
# (the library hides them).
add_executable(sensa2sim_image_test image_test.cpp
               "${PROJECT_SOURCE_DIR}/sensa2sim/SyntheticImage.cpp"
               "${PROJECT_SOURCE_DIR}/sensa2sim/SignalCache.cpp")
target_include_directories(sensa2sim_image_test PRIVATE "${PROJECT_SOURCE_DIR}")
target_link_libraries(sensa2sim_image_test PRIVATE GTest::gtest_main Threads::Threads)
gtest_discover_tests(sensa2sim_image_test PROPERTIES LABELS threads)
