# Writes a manual page from what a program prints for --help, so that the page stays as current
# as the program. Run with cmake -P and these variables:
#   PROGRAM   the program to run          NAME     its name      SUMMARY  one line for NAME
#   VERSION   version text                DATE     release date  OUTPUT   the page to write
#   EXTRA     optional roff file appended after the generated sections (FILES, ENVIRONMENT ...)
#   COMMANDS  ON: the program takes a command word; each command's "NAME CMD --help" text is
#             added when the program prints one (exit status 0).
# The command words are taken from the general help: the indented first words of a "Commands:"
# section, or else the words after the program's name in indented usage lines ("  NAME CMD ...").
cmake_minimum_required(VERSION 3.25)
foreach(var PROGRAM NAME SUMMARY VERSION DATE OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "HelpToMan.cmake: ${var} is not set")
  endif()
endforeach()

# The text a call prints on either stream; its exit status in <status_var>.
function(help_text out_var status_var)
  execute_process(COMMAND ${PROGRAM} ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status
                  ENCODING UTF-8)
  # Help texts that show the program's path (argv[0]) show its name instead.
  string(REPLACE "${PROGRAM}" "${NAME}" text "${out}${err}")
  set(${out_var} "${text}" PARENT_SCOPE)
  set(${status_var} "${status}" PARENT_SCOPE)
endfunction()

# Text shown as it is printed: roff's escape character, and control characters at a line start,
# are escaped.
function(roff_verbatim out_var text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  set(${out_var} ".nf\n${text}\n.fi\n" PARENT_SCOPE)
endfunction()

help_text(general status --help)
if(general STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help printed nothing")
endif()

string(REPLACE "-" "\\-" name_roff "${NAME}")
string(TOUPPER "${NAME}" title)
set(page ".TH ${title} 1 \"${DATE}\" \"Vantor ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\n${name_roff} \\- ${SUMMARY}\n.SH DESCRIPTION\n")
roff_verbatim(block "${general}")
string(APPEND page "${block}")

if(COMMANDS)
  # One list entry per line; characters that CMake lists treat specially are replaced first.
  string(REGEX REPLACE "[][;\\]" "_" general_list "${general}")
  string(REPLACE "\n" ";" lines "${general_list}")
  set(words "")
  set(in_section OFF)
  foreach(line IN LISTS lines)
    if(line MATCHES "^Commands:")
      set(in_section ON)
    elseif(in_section AND line MATCHES "^  +([a-z][a-z0-9-]*)( |$)")
      list(APPEND words "${CMAKE_MATCH_1}")
    elseif(in_section AND NOT line MATCHES "^ ")
      set(in_section OFF)
    endif()
  endforeach()
  if(NOT words)
    foreach(line IN LISTS lines)
      if(line MATCHES "^  +${NAME} ([a-z][a-z0-9-]*)( |$)")
        list(APPEND words "${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endif()
  list(REMOVE_DUPLICATES words)
  set(sections "")
  foreach(word IN LISTS words)
    help_text(text status ${word} --help)
    if(status EQUAL 0 AND NOT text STREQUAL "" AND NOT text STREQUAL general)
      roff_verbatim(block "${text}")
      string(APPEND sections ".SS ${word}\n${block}")
    endif()
  endforeach()
  if(sections)
    string(APPEND page ".SH COMMANDS\n${sections}")
  endif()
endif()

if(EXTRA)
  file(READ "${EXTRA}" extra)
  string(APPEND page "${extra}")
endif()
file(WRITE "${OUTPUT}" "${page}")
