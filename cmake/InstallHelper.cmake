# qv_check_helper(<what> <result> <error>): the verdict on a run of the install's helper
# (QV_INSTALL_HELPER, see tools/install-helper), from execute_process's RESULT_VARIABLE and
# ERROR_VARIABLE; InstallBegin.cmake and InstallFolders.cmake check every run of it here. (They call
# execute_process themselves: a function's argument list would part the uninstall command's text at its
# semicolons.) A failure stops the install: "<what>:" and the helper's own words, or, when it did not end
# by itself, how it ended ("was killed by signal SIGSEGV"), never an empty reason.
function(qv_check_helper what result error)
  if(result STREQUAL "0")
    return()
  endif()
  string(STRIP "${error}" error)
  if(result MATCHES "^[0-9]+$")
    if(error STREQUAL "")
      set(error "${QV_INSTALL_HELPER} ended with exit status ${result} and said nothing more")
    endif()
    message(FATAL_ERROR "${what}:\n${error}")
  endif()
  # CMake says how a program ended in words of its own: those of the common signals, else the signal's
  # name or number; anything else means that the helper could not be run at all.
  set(qv_signals "Segmentation fault=SIGSEGV" "Bus error=SIGBUS" "Floating-point exception=SIGFPE"
                 "Illegal instruction=SIGILL" "User interrupt=SIGINT" "Subprocess aborted=SIGABRT"
                 "Subprocess killed=SIGKILL" "Subprocess terminated=SIGTERM")
  set(qv_signal "")
  foreach(qv_pair IN LISTS qv_signals)
    string(FIND "${qv_pair}" "=" qv_at)
    string(SUBSTRING "${qv_pair}" 0 ${qv_at} qv_words)
    if(qv_words STREQUAL result)
      math(EXPR qv_at "${qv_at} + 1")
      string(SUBSTRING "${qv_pair}" ${qv_at} -1 qv_signal)
    endif()
  endforeach()
  if(result MATCHES "^SIG[A-Z0-9]+$")
    set(qv_signal "${result}")
  elseif(result MATCHES "^Signal ([0-9]+)$")
    set(qv_signal "${CMAKE_MATCH_1}")
  endif()
  if(qv_signal STREQUAL "")
    set(qv_how "could not be run (${result})")
  else()
    set(qv_how "was killed by signal ${qv_signal}")
  endif()
  if(error STREQUAL "")
    message(FATAL_ERROR "${what}:\n${QV_INSTALL_HELPER} ${qv_how}")
  endif()
  message(FATAL_ERROR "${what}:\n${error}\n${QV_INSTALL_HELPER} ${qv_how}")
endfunction()
