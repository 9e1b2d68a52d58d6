# z80_assemble(<output> <source> [INCLUDE_DIR dir])
# Assembles a Z80 source with pasmo into a raw binary at build time.
find_program(PASMO_EXECUTABLE pasmo REQUIRED)

function(z80_assemble output source)
  get_filename_component(src_abs ${source} ABSOLUTE)
  get_filename_component(src_dir ${src_abs} DIRECTORY)
  get_filename_component(out_dir ${output} DIRECTORY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${PASMO_EXECUTABLE} -I ${src_dir} ${src_abs} ${output}
    DEPENDS ${src_abs}
    COMMENT "Assembling ${source}"
    VERBATIM)
endfunction()
