# Read by cpack as it packs: stamps every member of the package with the commit's time (SOURCE_DATE_EPOCH
# when set), so that two builds of one commit give the same package.
# SPDX-License-Identifier: GPL-2.0-or-later
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} OR "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  execute_process(COMMAND git -C "${CPACK_VANTORISK_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT epoch MATCHES "^[0-9]+$")
    # An unpacked source archive keeps the commit's time on its files.
    file(TIMESTAMP "${CPACK_VANTORISK_SOURCE_DIR}/CMakeLists.txt" epoch "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
