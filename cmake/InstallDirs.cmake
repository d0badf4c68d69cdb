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
