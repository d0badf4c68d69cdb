# twain-acquire on the built data source: it needs the source and the SDK it installs.
target_link_libraries(tools_test PRIVATE qv_test_support)
add_dependencies(tools_test quorviktwain sensa2usb)
