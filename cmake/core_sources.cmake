# The core's sources, one list for every target that builds the program (the libraries, the page, the fuzz
# target): everything but the entry points (entry/) and the platform back ends.
# SPDX-License-Identifier: GPL-2.0-or-later
set(vantorisk_core_folders device device/keys device/backend_kit game scores shell)
list(TRANSFORM vantorisk_core_folders PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE _core_globs)
list(TRANSFORM _core_globs APPEND /*.cpp OUTPUT_VARIABLE _core_source_globs)
list(TRANSFORM _core_globs APPEND /*.h OUTPUT_VARIABLE _core_header_globs)
file(GLOB vantorisk_core_sources CONFIGURE_DEPENDS ${_core_source_globs})
file(GLOB vantorisk_core_headers CONFIGURE_DEPENDS ${_core_header_globs})
# The host's files and signals: Windows' own there, POSIX everywhere else (the page's too, over its store:
# device/web/CMakeLists.txt).
if(WIN32)
  file(GLOB _host_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/device/windows/*.cpp
       ${CMAKE_SOURCE_DIR}/shell/windows/*.cpp)
  list(REMOVE_ITEM vantorisk_core_sources ${CMAKE_SOURCE_DIR}/shell/signals.cpp)
else()
  file(GLOB _host_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/device/posix/*.cpp)
endif()
list(APPEND vantorisk_core_sources ${_host_sources})
