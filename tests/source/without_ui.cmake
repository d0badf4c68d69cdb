# The data source without its user interface: a second data source file made from the source's
# library alone, with the same version script and no undefined symbol allowed, so that building it
# proves that the source needs nothing of ui/. The test loads it through our manager and also links
# the source's library itself.
set(QV_DS_VERSION_SCRIPT "${PROJECT_SOURCE_DIR}/source/quorviktwain.map")
add_library(quorviktwain_without_ui MODULE "${QV_DS_VERSION_SCRIPT}")
target_link_libraries(quorviktwain_without_ui PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,qv_source>")
target_link_options(quorviktwain_without_ui PRIVATE "-Wl,--version-script=${QV_DS_VERSION_SCRIPT}"
                    "-Wl,--no-undefined")
set_target_properties(quorviktwain_without_ui PROPERTIES PREFIX "" SUFFIX ".ds" LINKER_LANGUAGE CXX
                      LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
                      LINK_DEPENDS "${QV_DS_VERSION_SCRIPT}")

add_executable(source_without_ui_test without_ui_test.cpp)
target_link_libraries(source_without_ui_test PRIVATE qv_source qv_test_support GTest::gtest_main)
target_compile_definitions(source_without_ui_test PRIVATE
                           QV_SOURCE_WITHOUT_UI="$<TARGET_FILE:quorviktwain_without_ui>")
add_dependencies(source_without_ui_test quorviktwain_without_ui sensa2usb)
# The sensor found starts its event thread, the scan its acquisition thread (label "threads").
gtest_discover_tests(source_without_ui_test PROPERTIES LABELS threads ENVIRONMENT "${QV_SOURCE_TSAN_OPTIONS}")
