# Writes FILE.gz (and FILE.br where brotli is installed) beside each of the page's files, for a server
# to send as they are: the same bytes from every build (no name, no time in them).
# Usage: cmake -DFILES="a;b" -DGZIP=/usr/bin/gzip [-DBROTLI=/usr/bin/brotli] -P compress_page.cmake
# SPDX-License-Identifier: GPL-2.0-or-later
foreach(file IN LISTS FILES)
  execute_process(COMMAND ${GZIP} -9 -n -c ${file} OUTPUT_FILE ${file}.gz RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${file}")
  endif()
  if(BROTLI)
    execute_process(COMMAND ${BROTLI} -q 11 -f -o ${file}.br ${file} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "brotli could not compress ${file}")
    endif()
  endif()
endforeach()
