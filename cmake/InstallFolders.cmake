# Run by cmake --install once the files are in place (see Install.cmake), with QV_APP_DIR, QV_TWAIN_DIR,
# QV_INSTALL_GROUP and QV_UNINSTALL_TEMPLATE set: the group of the users who may change the shared
# data, the owners and modes of the application folder, the uninstall command, and this install in the
# application folder's list of installs.
#
# The folders end as follows, also when an earlier install, a person or a user's program changed them:
# - the application folder, its library folders (quorvik_sdk/x64, processing/x64) and settings/ (the
#   administrator's settings.ini) belong to root, mode 0755: a library folder that other users could
#   write would let any of them run code in every user's imaging program;
# - the data folders processing_parameters/, sensors_parameters/ and sensors_ffc/ belong to root and
#   the group, mode 2775: the group's members make and replace the files there (the source replaces a
#   file by writing a new one beside it and renaming it over it, which needs the folder's write
#   permission only: no sticky bit, which would keep each file to the user who wrote it), and the
#   set-group-ID bit gives every new file the folder's group;
# - nothing under the application folder is writable by others.
# Root alone can set owners and make the group; another user installing (a staged install for a
# package) gets the modes only.

set(qv_stage "$ENV{DESTDIR}")
set(qv_app "${qv_stage}${QV_APP_DIR}")
set(qv_data_folders processing_parameters sensors_parameters sensors_ffc)
# The library folders under the application folder, the deepest first (the uninstall removes them so).
set(qv_library_folders quorvik_sdk/x64 quorvik_sdk processing/x64 processing)

# Runs a command that must succeed.
function(qv_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE qv_result ERROR_VARIABLE qv_error)
  if(NOT qv_result EQUAL 0)
    string(REPLACE ";" " " qv_command "${ARGN}")
    message(FATAL_ERROR "${qv_command} failed: ${qv_error}")
  endif()
endfunction()

execute_process(COMMAND id -u OUTPUT_VARIABLE qv_uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(qv_uid STREQUAL "0")
  set(qv_root TRUE)
else()
  set(qv_root FALSE)
  message(STATUS "Not installing as root: the group ${QV_INSTALL_GROUP} is not made and the owners "
                 "stay as they are; only the modes are set")
endif()

# The group is this machine's also for a staged install (DESTDIR): the folders get its number.
if(qv_root)
  execute_process(COMMAND getent group "${QV_INSTALL_GROUP}" RESULT_VARIABLE qv_missing OUTPUT_QUIET)
  if(qv_missing)
    qv_run(groupadd --system "${QV_INSTALL_GROUP}")
    message(STATUS "Made the system group ${QV_INSTALL_GROUP}: its members may change the shared data "
                   "(adduser NAME ${QV_INSTALL_GROUP}, then log in again)")
  endif()
endif()

# Makes the folder when missing and gives it its owner and mode (chown before chmod: a change of owner
# may clear the set-group-ID bit).
function(qv_folder path owner)
  file(MAKE_DIRECTORY "${path}")
  if(qv_root)
    qv_run(chown -h "${owner}" "${path}")
  endif()
  file(CHMOD "${path}" PERMISSIONS ${ARGN})
endfunction()

set(qv_rwxr_xr_x OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
qv_folder("${qv_stage}${CMAKE_INSTALL_PREFIX}/${QV_TWAIN_DIR}" root:root ${qv_rwxr_xr_x})
foreach(qv_sub "" ${qv_library_folders} settings)
  qv_folder("${qv_app}/${qv_sub}" root:root ${qv_rwxr_xr_x})
endforeach()
foreach(qv_sub IN LISTS qv_data_folders)
  message(STATUS "Installing: ${qv_app}/${qv_sub} (writable by the group ${QV_INSTALL_GROUP})")
  qv_folder("${qv_app}/${qv_sub}" "root:${QV_INSTALL_GROUP}" ${qv_rwxr_xr_x} GROUP_WRITE SETGID)
endforeach()

# What an earlier install left in the folders, when its data folders were writable by every user: the
# files there go to root and the group (the user who made one could otherwise still change it in
# place), settings/ to root alone, and nothing stays writable by others. Symbolic links and files with
# more than one name are left as they are, owner, group and mode: a link leads, and the other name of a
# file may lie, anywhere (a user's file elsewhere). The changes only take permissions away (chmod
# follows a link that someone puts in place meanwhile).
set(qv_left_alone "(" -type l -o ! -type d -links +1 ")")
if(qv_root)
  qv_run(find "${qv_app}/settings" -mindepth 1 "(" -type d -o -type f -links 1 ")"
         -exec chown -h root:root {} +)
  qv_run(find "${qv_app}/settings" -mindepth 1 ! ${qv_left_alone} -perm -g+w -exec chmod g-w {} +)
  foreach(qv_sub IN LISTS qv_data_folders)
    qv_run(find "${qv_app}/${qv_sub}" -mindepth 1 "(" -type d -o -type f -links 1 ")"
           -exec chown -h "root:${QV_INSTALL_GROUP}" {} +)
  endforeach()
endif()
qv_run(find "${qv_app}" -mindepth 1 ! ${qv_left_alone} -perm -o+w -exec chmod o-w {} +)
execute_process(COMMAND find "${qv_app}" -mindepth 1 ${qv_left_alone} -print
                OUTPUT_VARIABLE qv_left OUTPUT_STRIP_TRAILING_WHITESPACE)
if(qv_left)
  string(REPLACE "\n" "\n  " qv_left "${qv_left}")
  message(WARNING "Left as they are (symbolic links, or files with more than one name): the source "
                  "follows them, so remove any that nobody here made:\n  ${qv_left}")
endif()

# The uninstall command, with the files this install put in place (those the manifest lists so far) and
# the folders and the group it names. It is written here rather than built: the prefix is known only now.
set(qv_uninstall "${CMAKE_INSTALL_PREFIX}/sbin/quorvik-twain-uninstall")
set(QV_UNINSTALL_FILES "")
# (The manifest names the files without DESTDIR.)
foreach(qv_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  if(NOT qv_file STREQUAL qv_uninstall)
    string(APPEND QV_UNINSTALL_FILES "${qv_file}\n")
  endif()
endforeach()
set(QV_UNINSTALL_SELF "${qv_uninstall}")
set(QV_UNINSTALL_TWAIN_FOLDERS "")
# The source's folder and those between it and the prefix's first level (lib/twain of lib/twain/quorvik):
# lib, like bin, is the system's.
set(qv_folder "${QV_TWAIN_DIR}")
set(qv_more ON)
while(qv_more)
  string(APPEND QV_UNINSTALL_TWAIN_FOLDERS "${CMAKE_INSTALL_PREFIX}/${qv_folder}\n")
  get_filename_component(qv_folder "${qv_folder}" DIRECTORY)
  if(NOT qv_folder MATCHES "/")
    set(qv_more OFF)
  endif()
endwhile()
message(STATUS "Installing: ${qv_stage}${qv_uninstall}")
file(MAKE_DIRECTORY "${qv_stage}${CMAKE_INSTALL_PREFIX}/sbin")
# The uninstall command knows the same folders.
list(JOIN qv_data_folders " " QV_DATA_FOLDERS)
list(JOIN qv_library_folders " " QV_LIBRARY_FOLDERS)
configure_file("${QV_UNINSTALL_TEMPLATE}" "${qv_stage}${qv_uninstall}" @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${qv_uninstall}")

# This install in the list of the installs that share the application folder, one prefix a line: the
# uninstall command of each leaves the folder to the others and only the last one's removes it.
set(qv_installs "${qv_app}/installs")
set(qv_listed "")
if(EXISTS "${qv_installs}")
  file(STRINGS "${qv_installs}" qv_listed)
endif()
list(FIND qv_listed "${CMAKE_INSTALL_PREFIX}" qv_found)
if(qv_found EQUAL -1)
  message(STATUS "Installing: ${qv_installs} (${CMAKE_INSTALL_PREFIX} added)")
  file(APPEND "${qv_installs}" "${CMAKE_INSTALL_PREFIX}\n")
endif()
file(CHMOD "${qv_installs}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
