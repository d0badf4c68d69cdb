# Run by cmake --install once the files are in place (see Install.cmake), after InstallBegin.cmake, with
# QV_APP_DIR, QV_TWAIN_DIR, QV_INSTALL_GROUP, QV_INSTALL_HELPER and QV_UNINSTALL_TEMPLATE set, and from
# InstallBegin.cmake the absolute prefix and the lists qv_data_folders and qv_library_folders: the group
# of the users who may change the shared data, the uninstall command, this install in the application
# folder's list of installs, and last the owners and modes of the application folder.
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
    set(qv_made_group TRUE)
  endif()
endif()

# Gives the folder (made by InstallBegin.cmake) its owner and mode (chown before chmod: a change of owner
# may clear the set-group-ID bit). The folders above it are root's alone, so nobody else can put a link
# in their place.
function(qv_folder path owner)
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

# Adds the line to the list in the file, mode 0644, unless it is there already (see
# tools/install-helper: CMake cannot write a file with its mode from the start).
function(qv_add_line file line)
  execute_process(COMMAND "${QV_INSTALL_HELPER}" add-line "${file}" "${line}"
                  RESULT_VARIABLE qv_result ERROR_VARIABLE qv_error)
  qv_check_helper("Cannot list \"${line}\" in ${file}" "${qv_result}" "${qv_error}")
endfunction()

# The group that this install made, by name and number, in the application folder's file groups-made
# (root's, mode 0644, in root's folder): the uninstall command removes only a group recorded there, so
# a group that was there before the install stays. A staged install records it in the staged
# application folder, which the uninstall of the machine's own install never reads.
if(qv_made_group)
  execute_process(COMMAND getent group "${QV_INSTALL_GROUP}" OUTPUT_VARIABLE qv_entry)
  if(NOT qv_entry MATCHES "^[^:]*:[^:]*:([0-9]+):")
    message(FATAL_ERROR "groupadd made no group ${QV_INSTALL_GROUP}")
  endif()
  qv_add_line("${qv_app}/groups-made" "${QV_INSTALL_GROUP}:${CMAKE_MATCH_1}")
endif()

# The text as one word of the shell, whatever characters it holds.
function(qv_shell_word out text)
  string(REPLACE "'" "'\\''" text "${text}")
  set(${out} "'${text}'" PARENT_SCOPE)
endfunction()

# The uninstall command, with the files this install put in place (those the manifest lists so far) and
# the folders and the group it names. It is written here rather than built: the prefix is known only now.
# Every path goes into it as one quoted word of the shell, whatever it holds (/opt/it's).
set(qv_uninstall "${CMAKE_INSTALL_PREFIX}/sbin/quorvik-twain-uninstall")
set(QV_UNINSTALL_FILES "")
# (The manifest names the files without DESTDIR.)
foreach(qv_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  if(NOT qv_file STREQUAL qv_uninstall)
    qv_shell_word(qv_word "${qv_file}")
    string(APPEND QV_UNINSTALL_FILES "  \"$@\" ${qv_word}\n")
  endif()
endforeach()
set(QV_UNINSTALL_TWAIN_FOLDERS "")
# The source's folder and those between it and the prefix's first level (lib/twain of lib/twain/quorvik):
# lib, like bin, is the system's.
set(qv_folder "${QV_TWAIN_DIR}")
set(qv_more ON)
while(qv_more)
  qv_shell_word(qv_word "${CMAKE_INSTALL_PREFIX}/${qv_folder}")
  string(APPEND QV_UNINSTALL_TWAIN_FOLDERS "  \"$@\" ${qv_word}\n")
  get_filename_component(qv_folder "${qv_folder}" DIRECTORY)
  if(NOT qv_folder MATCHES "/")
    set(qv_more OFF)
  endif()
endwhile()
qv_shell_word(QV_UNINSTALL_SELF "${qv_uninstall}")
qv_shell_word(QV_APP_DIR_WORD "${QV_APP_DIR}")
qv_shell_word(QV_INSTALL_GROUP_WORD "${QV_INSTALL_GROUP}")
# The uninstall command knows the same folders.
list(JOIN qv_data_folders " " QV_DATA_FOLDERS)
list(JOIN qv_library_folders " " QV_LIBRARY_FOLDERS)
file(READ "${QV_UNINSTALL_TEMPLATE}" qv_template)
string(CONFIGURE "${qv_template}" qv_command @ONLY)
message(STATUS "Installing: ${qv_stage}${qv_uninstall}")
# Written by the helper with its mode from the start: root runs this command, so nobody else may open
# it for writing, not even for the moment that a file written under umask 000 would give them.
execute_process(COMMAND "${QV_INSTALL_HELPER}" write-file "${qv_stage}${qv_uninstall}" 0755 "${qv_command}"
                RESULT_VARIABLE qv_result ERROR_VARIABLE qv_error)
qv_check_helper("Cannot write the uninstall command" "${qv_result}" "${qv_error}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${qv_uninstall}")

# This install in the list of the installs that share the application folder, one prefix a line: the
# uninstall command of each leaves the folder to the others and only the last one's removes it.
message(STATUS "Installing: ${qv_app}/installs (${CMAKE_INSTALL_PREFIX} listed)")
qv_add_line("${qv_app}/installs" "${CMAKE_INSTALL_PREFIX}")

# Last, once the uninstall command and the list of installs are written, so that an install whose
# repair fails (a folder a member moved away meanwhile, say) can still be uninstalled: what an earlier
# install left in the folders, when its data folders were writable by every user, and
# what users put there since: the files in the data folders go to root and the group (the user who made
# one could otherwise still change it in place), settings/ to root alone, and nothing stays writable by
# others. Symbolic links and files with more than one name are left as they are, owner, group and mode:
# a link leads, and the other name of a file may lie, anywhere (a user's file elsewhere). The group's
# members may rename and replace what the data folders hold while this runs: the helper walks the
# folders through file descriptors and never follows a link at any step (tools/install-helper).
set(qv_repair "${QV_INSTALL_HELPER}" repair "${qv_app}" --group "${QV_INSTALL_GROUP}" --root-only settings)
foreach(qv_sub IN LISTS qv_data_folders)
  list(APPEND qv_repair --data "${qv_sub}")
endforeach()
execute_process(COMMAND ${qv_repair} RESULT_VARIABLE qv_result OUTPUT_VARIABLE qv_left ERROR_VARIABLE qv_error
                OUTPUT_STRIP_TRAILING_WHITESPACE)
qv_check_helper("Cannot give the application folder's files their owners and modes (the files are in place \
and ${qv_stage}${qv_uninstall} removes them: install again to finish, or uninstall)" "${qv_result}" "${qv_error}")
if(qv_left)
  string(REPLACE "\n" "\n  " qv_left "${qv_left}")
  message(WARNING "Left as they are (symbolic links, or files with more than one name): the source "
                  "follows them, so remove any that nobody here made:\n  ${qv_left}")
endif()
