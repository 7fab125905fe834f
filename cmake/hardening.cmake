# Hardened and reproducible compiler and linker flags for the programs that are shipped.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Every build maps its own folders out of what it writes (file names in asserts and debug info), so
# that two builds of one commit in two places give the same bytes. Release builds then take the flags
# Debian builds its own packages with, from dpkg-buildflags where it is installed (a packager's
# DEB_*_APPEND settings come along) and the same set where it is not; the Windows build takes
# mingw-w64's equivalents. Debug and sanitizer builds keep their own flags.

add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)

option(VANTORISK_HARDEN "Build with the hardening flags (stack protector, fortified calls, RELRO, PIE)" ON)
if(NOT VANTORISK_HARDEN OR VANTORISK_SANITIZE OR EMSCRIPTEN OR CMAKE_BUILD_TYPE STREQUAL "Debug")
  return()
endif()

if(WIN32)
  # Address space randomisation (64-bit), no execution from data pages, and no time stamp in the
  # headers, which would make every build differ.
  add_compile_options(-fstack-protector-strong)
  add_link_options(-fstack-protector-strong -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va
                   -Wl,--no-insert-timestamp)
  return()
endif()

set(hardening_cppflags -D_FORTIFY_SOURCE=2)
set(hardening_cxxflags -fstack-protector-strong -Wformat -Werror=format-security)
set(hardening_ldflags -Wl,-z,relro -Wl,-z,now)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    # The build type chooses the optimisation and debug info; the folders are mapped above.
    list(FILTER flags EXCLUDE REGEX "^(-O.*|-g.*|-ffile-prefix-map=.*|-fdebug-prefix-map=.*)$")
    string(TOLOWER ${kind} name)
    set(hardening_${name} ${flags})
  endforeach()
endif()
# Newer dpkg-buildflags add this one too. (Not -fcf-protection: a program is marked for it only when
# every object is, and the C library's start files on Debian 12 are not.)
include(CheckCXXCompilerFlag)
foreach(flag -fstack-clash-protection)
  string(MAKE_C_IDENTIFIER "have${flag}" have)
  check_cxx_compiler_flag(${flag} ${have})
  if(${have} AND NOT flag IN_LIST hardening_cxxflags)
    list(APPEND hardening_cxxflags ${flag})
  endif()
endforeach()
add_compile_options(${hardening_cppflags} ${hardening_cxxflags})
add_link_options(${hardening_ldflags})
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
list(JOIN hardening_cppflags " " shown_cppflags)
list(JOIN hardening_cxxflags " " shown_cxxflags)
list(JOIN hardening_ldflags " " shown_ldflags)
message(STATUS "Hardening: ${shown_cppflags} ${shown_cxxflags} ${shown_ldflags}, PIE")
