# Where cmake --install puts things.
# Read by the install rules and by twain-acquire, which finds an installed source from its own folder.
# Relative to the install prefix (given at configure time or to cmake --install --prefix):
# /usr/local/lib/twain/quorvik by default.
set(QV_INSTALL_TWAIN_DIR "lib/twain/quorvik" CACHE STRING
    "Folder of quorviktwain.ds, relative to the install prefix")
# Absolute: the source looks for its application folder there whatever the prefix (DESTDIR still
# stages it).
set(QV_INSTALL_APP_DIR "/var/lib/quorvik_twain" CACHE PATH
    "The source's application folder (<common application data>/quorvik_twain)")
# The group of the users who may change the shared data in the application folder's data folders
# (settings of the processing, sensor parameters, flat-field images); the install makes it as a system
# group when it is missing.
set(QV_INSTALL_GROUP "quorvik" CACHE STRING
    "Group of the users who may change the source's shared data")
