# z80_assemble(<output> <source> [INCLUDE_DIR dir] [EQU NAME=VALUE ...]
#              [SYMBOLS <file>] [LISTING <file>] [DEPENDS <file> ...])
# Assembles a Z80 source with pasmo into a raw binary at build time.
#   INCLUDE_DIR  folder searched by INCLUDE/INCBIN (default: the source's folder)
#   EQU          symbols predefined with pasmo --equ (e.g. MODEL=62)
#   SYMBOLS      also write pasmo's symbol table to this file
#   LISTING      also write pasmo's assembly listing (its -d output) to this file
#   DEPENDS      further files the output depends on (included sources)
find_program(PASMO_EXECUTABLE pasmo REQUIRED)

# Script mode: runs pasmo with its listing on standard output redirected into a file.
if(CMAKE_SCRIPT_MODE_FILE AND Z80_LISTING_RUN)
  separate_arguments(args UNIX_COMMAND "${Z80_ARGS}")
  execute_process(COMMAND ${PASMO_EXECUTABLE} ${args}
                  OUTPUT_FILE ${Z80_LISTING_RUN}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pasmo failed (${rc})")
  endif()
  return()
endif()

set(Z80_ASSEMBLE_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(z80_assemble output source)
  cmake_parse_arguments(Z80 "" "INCLUDE_DIR;SYMBOLS;LISTING" "EQU;DEPENDS" ${ARGN})
  get_filename_component(src_abs ${source} ABSOLUTE)
  get_filename_component(src_dir ${src_abs} DIRECTORY)
  get_filename_component(out_dir ${output} DIRECTORY)
  if(Z80_INCLUDE_DIR)
    set(inc_dir ${Z80_INCLUDE_DIR})
  else()
    set(inc_dir ${src_dir})
  endif()
  set(opts -I ${inc_dir})
  foreach(e ${Z80_EQU})
    list(APPEND opts --equ ${e})
  endforeach()
  set(outputs ${output})
  set(files ${src_abs} ${output})
  # Only Ninja creates the folders of a command's outputs by itself; make them here for
  # every generator.
  set(out_dirs ${out_dir})
  if(Z80_SYMBOLS)
    get_filename_component(dir ${Z80_SYMBOLS} DIRECTORY)
    list(APPEND out_dirs ${dir})
    list(APPEND outputs ${Z80_SYMBOLS})
    list(APPEND files ${Z80_SYMBOLS})
  endif()
  if(Z80_LISTING)
    get_filename_component(dir ${Z80_LISTING} DIRECTORY)
    list(APPEND out_dirs ${dir})
    list(APPEND outputs ${Z80_LISTING})
    list(JOIN opts " " opt_text)
    list(JOIN files " " file_text)
    set(cmd ${CMAKE_COMMAND} -DZ80_LISTING_RUN=${Z80_LISTING} "-DZ80_ARGS=-d ${opt_text} ${file_text}"
            -DPASMO_EXECUTABLE=${PASMO_EXECUTABLE} -P ${Z80_ASSEMBLE_SCRIPT})
  else()
    set(cmd ${PASMO_EXECUTABLE} ${opts} ${files})
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dirs}
    COMMAND ${cmd}
    DEPENDS ${src_abs} ${Z80_DEPENDS}
    COMMENT "Assembling ${source}"
    VERBATIM)
endfunction()
