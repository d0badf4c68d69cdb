# cmake --install: the data source where TWAIN managers on Linux look for sources, the SDK and the
# processing bridge in the source's application folder with the data folders every user's source
# writes into, and twain-acquire in <prefix>/bin.
include("${CMAKE_CURRENT_LIST_DIR}/InstallDirs.cmake")

# The folders that install() makes on its way are root's alone (when root installs), whatever the
# installer's umask: a library folder that other users can write lets any of them put code into every
# user's imaging program.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Installs a target into `destination` (absolute, or relative to the prefix) without its debug
# information, also for a plain cmake --install (--strip would also drop the symbol table): the build
# type keeps it in the build tree for the debugger, where quorviktwain.ds takes some 35 MB.
function(qv_install_without_debug_information target destination)
  if(NOT TARGET ${target})
    return()
  endif()
  install(TARGETS ${target} LIBRARY DESTINATION "${destination}" RUNTIME DESTINATION "${destination}")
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

# The application folder: its library folders are root's alone, also when an earlier install or a
# person left them writable; the data folders are writable by every local user, as the common
# application-data folder is on the system the source comes from, so that each user's source can make
# and replace the files there (it replaces a file by writing a new one and renaming it, which needs
# the folder's write permission only: no sticky bit, which would keep a file to the user who wrote it).
install(CODE "
  set(qv_app \"\$ENV{DESTDIR}${QV_INSTALL_APP_DIR}\")
  foreach(qv_folder \"\" quorvik_sdk quorvik_sdk/x64 processing processing/x64)
    file(MAKE_DIRECTORY \"\${qv_app}/\${qv_folder}\")
    file(CHMOD \"\${qv_app}/\${qv_folder}\" PERMISSIONS
         OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endforeach()
  foreach(qv_folder settings processing_parameters sensors_parameters sensors_ffc)
    message(STATUS \"Installing: \${qv_app}/\${qv_folder} (writable by every local user)\")
    file(MAKE_DIRECTORY \"\${qv_app}/\${qv_folder}\")
    file(CHMOD \"\${qv_app}/\${qv_folder}\" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_WRITE GROUP_EXECUTE WORLD_READ WORLD_WRITE WORLD_EXECUTE)
  endforeach()")
