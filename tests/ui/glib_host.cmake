# A host without a Qt application of its own whose loop is GLib's, as GTK programs are (a child process
# per case, source_glib_host): closes from its callback, disables (or closes) from its transfer-ready
# callback and from a GLib timer under the dialog's boxes, or exits there, then unloads with the source
# left open. Offscreen, and on the X server that scripts/test.sh starts (label x11).
qv_host_test(glib)
target_link_libraries(source_glib_host PRIVATE PkgConfig::GLIB)
target_compile_definitions(source_glib_host PRIVATE QV_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
if(QV_SANITIZE STREQUAL "thread") # OpenCV's own thread pool is invisible to TSan: run it serially
  target_link_libraries(source_glib_host PRIVATE qv_opencv)
  target_compile_definitions(source_glib_host PRIVATE QV_SERIAL_OPENCV)
endif()
