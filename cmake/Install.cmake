# cmake --install: the data source where TWAIN managers on Linux look for sources, and the SDK and
# the processing bridge in the source's application folder.
# Relative to the install prefix (given at configure time or to cmake --install --prefix):
# /usr/local/lib/twain/quorvik by default.
set(QV_INSTALL_TWAIN_DIR "lib/twain/quorvik" CACHE STRING
    "Folder of quorviktwain.ds, relative to the install prefix")
# Absolute: the source looks for its application folder there whatever the prefix (DESTDIR still
# stages it).
set(QV_INSTALL_APP_DIR "/var/lib/quorvik_twain" CACHE PATH
    "The source's application folder (<common application data>/quorvik_twain)")

if(TARGET quorviktwain)
  install(TARGETS quorviktwain LIBRARY DESTINATION "${QV_INSTALL_TWAIN_DIR}")
endif()
if(TARGET sensa2usb)
  install(TARGETS sensa2usb LIBRARY DESTINATION "${QV_INSTALL_APP_DIR}/quorvik_sdk/x64")
endif()
foreach(lib tonalbridge processing)
  if(TARGET ${lib})
    install(TARGETS ${lib} LIBRARY DESTINATION "${QV_INSTALL_APP_DIR}/processing/x64")
  endif()
endforeach()
