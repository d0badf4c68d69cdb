# cmake --install: the data source where TWAIN managers on Linux look for sources, the SDK and the
# processing bridge in the source's application folder with the data folders that the sources of the
# group's members write into, twain-acquire in <prefix>/bin and the uninstall command in <prefix>/sbin.
include("${CMAKE_CURRENT_LIST_DIR}/InstallDirs.cmake")

# What the install's scripts need: InstallBegin.cmake runs before anything is installed (the prefix as
# an absolute path, the folders made with their modes), InstallFolders.cmake after (the group, owners
# and modes, the uninstall command, the list of installs). Both run quorvik-install-helper from the
# build tree (tools/install-helper). The group's name can be given to the install script too:
# cmake -DQV_INSTALL_GROUP=NAME -P <build>/cmake_install.cmake.
install(CODE "
  if(NOT DEFINED QV_INSTALL_GROUP)
    set(QV_INSTALL_GROUP \"${QV_INSTALL_GROUP}\")
  endif()
  set(QV_APP_DIR \"${QV_INSTALL_APP_DIR}\")
  set(QV_TWAIN_DIR \"${QV_INSTALL_TWAIN_DIR}\")
  set(QV_INSTALL_HELPER \"$<TARGET_FILE:quorvik-install-helper>\")
  set(QV_UNINSTALL_TEMPLATE \"${CMAKE_CURRENT_LIST_DIR}/quorvik-twain-uninstall.in\")")
install(SCRIPT "${CMAKE_CURRENT_LIST_DIR}/InstallBegin.cmake")

# The folders that install() makes on its way get this mode (less the installer's umask: InstallBegin
# has made them already, with their modes, so that only folders it missed would come to depend on it).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Installs a target into `destination` (absolute, or relative to the prefix) without its debug
# information, also for a plain cmake --install (--strip would also drop the symbol table): the build
# type keeps it in the build tree for the debugger, where quorviktwain.ds takes some 35 MB.
function(qv_install_without_debug_information target destination)
  if(NOT TARGET ${target})
    return()
  endif()
  # Libraries and programs are given mode 0755 whatever the umask (CMake sets a file's mode itself). Each
  # kind of file takes the PERMISSIONS that follow its own DESTINATION: without theirs, the libraries
  # would take CMake's default, which Debian's CMake gives without the execute bits
  # (CMAKE_INSTALL_SO_NO_EXE, the rule of its packages for shared libraries).
  set(mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  install(TARGETS ${target} LIBRARY DESTINATION "${destination}" PERMISSIONS ${mode}
                            RUNTIME DESTINATION "${destination}" PERMISSIONS ${mode})
  if(NOT CMAKE_STRIP)
    return()
  endif()
  if(IS_ABSOLUTE "${destination}")
    set(folder "${destination}")
  else()
    set(folder "\${CMAKE_INSTALL_PREFIX}/${destination}")
  endif()
  install(CODE "
    set(qv_installed \"\$ENV{DESTDIR}${folder}/$<TARGET_FILE_NAME:${target}>\")
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug \"\${qv_installed}\" RESULT_VARIABLE qv_stripped)
    if(NOT qv_stripped EQUAL 0)
      message(FATAL_ERROR \"cannot strip the debug information from \${qv_installed}\")
    endif()")
endfunction()

qv_install_without_debug_information(quorviktwain "${QV_INSTALL_TWAIN_DIR}")
qv_install_without_debug_information(sensa2usb "${QV_INSTALL_APP_DIR}/quorvik_sdk/x64")
foreach(lib tonalbridge processing)
  qv_install_without_debug_information(${lib} "${QV_INSTALL_APP_DIR}/processing/x64")
endforeach()
qv_install_without_debug_information(twain-acquire bin)

# Then the group, the owners and modes of the application folder, the uninstall command
# <prefix>/sbin/quorvik-twain-uninstall and the list of installs (see InstallFolders.cmake).
install(SCRIPT "${CMAKE_CURRENT_LIST_DIR}/InstallFolders.cmake")
