# Hosts built on Qt that tear the source down under one of the dialog's boxes, or delete their
# QApplication first (a child process per case, source_qt_host): offscreen, and on the X server
# that scripts/test.sh starts (label x11).
qv_host_test(qt)
