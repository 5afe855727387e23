# SPDX-License-Identifier: GPL-3.0-or-later
# The folders of src/ form layers: each includes only itself and the folders
# below it (the order is in the README's architecture section). This script
# reads every #include "..." under src/ and fails on one that reaches a folder
# its own folder may not use, or on a folder that has no rule yet.
#
#   cmake -DSRC=<path to src> -P scripts/check_layers.cmake

cmake_policy(VERSION 3.22)

if(NOT SRC)
  message(FATAL_ERROR "usage: cmake -DSRC=<path to src> -P check_layers.cmake")
endif()

# Folder, then the folders it may include besides itself. The core folders
# (link, speech, browser, transfer, keyboard, settings, charset, core) reach
# the world only through the interfaces in platform/, never through one of its
# implementations. platform/qt's settings store reads and writes the settings
# file in the INI text form that settings/ defines beside the options it
# serves (settings/ini_text.h, pure text functions): the one implementation
# that uses a core folder, which itself includes only platform.
set(_rules
  "phrases:"
  "charset:"
  "platform:"
  "settings: charset platform"
  "link: platform"
  "speech: phrases link settings charset platform"
  "keyboard: phrases charset platform"
  "transfer: phrases speech link settings charset platform"
  "browser: phrases transfer keyboard speech link settings charset platform"
  "core: phrases browser transfer keyboard speech link settings charset platform"
  "faces: phrases charset platform"
  "ui: phrases faces core browser transfer keyboard speech link settings charset platform"
  "platform/posix: platform"
  "platform/fs: platform"
  "platform/sandbox: platform"
  "platform/qt: settings platform/posix platform"
  "platform/x11: platform"
  "platform/wayland: platform"
  "platform/uinput: platform"
  "platform/kwin: platform/uinput platform"
  "platform/portal: platform/uinput platform"
  "app: phrases ui faces core browser transfer keyboard speech link settings charset platform platform/posix platform/fs platform/sandbox platform/qt platform/x11 platform/wayland platform/uinput platform/kwin platform/portal"
)

file(GLOB_RECURSE _sources RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp")
set(_faults 0)
foreach(_file IN LISTS _sources)
  get_filename_component(_folder "${_file}" DIRECTORY)
  set(_allowed "")
  set(_known FALSE)
  foreach(_rule IN LISTS _rules)
    string(REGEX REPLACE ":.*$" "" _name "${_rule}")
    if(_name STREQUAL _folder)
      set(_known TRUE)
      string(REGEX REPLACE "^[^:]*:" "" _list "${_rule}")
      separate_arguments(_allowed UNIX_COMMAND "${_list}")
    endif()
  endforeach()
  if(NOT _known)
    message(SEND_ERROR "src/${_file}: the folder ${_folder} has no rule in scripts/check_layers.cmake")
    math(EXPR _faults "${_faults} + 1")
    continue()
  endif()
  list(APPEND _allowed "${_folder}")

  file(STRINGS "${SRC}/${_file}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  foreach(_line IN LISTS _includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*$" "\\1" _path "${_line}")
    get_filename_component(_target "${_path}" DIRECTORY)
    if(_target STREQUAL "")
      continue()  # a file beside this one
    endif()
    list(FIND _allowed "${_target}" _at)
    if(_at EQUAL -1)
      message(SEND_ERROR "src/${_file}: includes ${_path}; ${_folder} may include only ${_allowed}")
      math(EXPR _faults "${_faults} + 1")
    endif()
  endforeach()
endforeach()

list(LENGTH _sources _count)
if(_faults GREATER 0)
  message(FATAL_ERROR "${_faults} include(s) against the layers")
endif()
message(STATUS "layers: ${_count} files, every include points down")
