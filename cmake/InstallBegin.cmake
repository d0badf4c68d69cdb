# Run by cmake --install before anything is installed (see Install.cmake), with QV_APP_DIR, QV_TWAIN_DIR
# and QV_INSTALL_HELPER set: the prefix made the absolute path the files go to, and the folders of the
# install made with their modes. Every run of the helper is checked by qv_check_helper
# (InstallHelper.cmake), here and in InstallFolders.cmake.

# A relative prefix (cmake --install build --prefix qrel) puts the files under the working folder, as
# for every install rule: the list of installs and the uninstall command need that absolute path, since
# they are read from anywhere. (In script mode CMAKE_CURRENT_SOURCE_DIR is the working folder.) Every
# rule after this one reads the prefix from here.
if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_PREFIX}")
  cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
endif()
# The list of installs holds one prefix a line, and CMake's lists, the list of installed files among
# them, part paths at semicolons: such a prefix would be listed, or removed again, in pieces.
if(CMAKE_INSTALL_PREFIX MATCHES "[\n;]")
  message(FATAL_ERROR "The prefix \"${CMAKE_INSTALL_PREFIX}\" holds a line break or a semicolon, which "
                      "the install cannot list: choose another prefix. Nothing was installed.")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/InstallHelper.cmake")
if(NOT EXISTS "${QV_INSTALL_HELPER}")
  message(FATAL_ERROR "${QV_INSTALL_HELPER} is missing: build the tree first (bash scripts/build.sh build). "
                      "Nothing was installed.")
endif()

# The install's folders, made before install() makes them: install() makes a folder with the mode it
# asks for less the installer's umask (0700 under umask 077, which would keep every user but root from
# the source and the program) and, under umask 000, open to every user for a moment. The helper makes
# each missing one 0755 at most and then gives it 0755; folders that are there already stay as they
# are (/usr/local/bin is the system's). InstallFolders.cmake then gives the application folder's
# folders their owners and modes.
set(qv_stage "$ENV{DESTDIR}")
# The application folder's data folders, and its library folders, the deepest first (the uninstall
# removes them so); InstallFolders.cmake and the uninstall command use the same lists.
set(qv_data_folders processing_parameters sensors_parameters sensors_ffc)
set(qv_library_folders quorvik_sdk/x64 quorvik_sdk processing/x64 processing)
set(qv_make_folders "")
foreach(qv_sub bin sbin "${QV_TWAIN_DIR}")
  list(APPEND qv_make_folders "${qv_stage}${CMAKE_INSTALL_PREFIX}/${qv_sub}")
endforeach()
foreach(qv_sub ${qv_library_folders} settings ${qv_data_folders})
  list(APPEND qv_make_folders "${qv_stage}${QV_APP_DIR}/${qv_sub}")
endforeach()
execute_process(COMMAND "${QV_INSTALL_HELPER}" make-folders ${qv_make_folders}
                RESULT_VARIABLE qv_result ERROR_VARIABLE qv_error)
qv_check_helper("Cannot make the install's folders" "${qv_result}" "${qv_error}")
