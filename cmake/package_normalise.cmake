# Run by cpack once the package is written: writes its outer archive again in ar's deterministic form
# (members rw-r--r--, owned by 0, time 0), so that the umask of whoever packed it leaves no trace.
# SPDX-License-Identifier: GPL-2.0-or-later
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(unpacked "${package}.members")
  file(REMOVE_RECURSE "${unpacked}")
  file(MAKE_DIRECTORY "${unpacked}")
  execute_process(COMMAND ar t "${package}" OUTPUT_VARIABLE members OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" members "${members}")
  execute_process(COMMAND ar x "${package}" WORKING_DIRECTORY "${unpacked}" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE "${package}")
  # debian-binary first, then control, then data: the order dpkg reads them in, kept from cpack.
  execute_process(COMMAND ar rcD "${package}" ${members} WORKING_DIRECTORY "${unpacked}" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${unpacked}")
endforeach()
