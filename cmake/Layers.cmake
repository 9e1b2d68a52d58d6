# harunoki_layer(<folder> [DEPS <folder>...] [LIBS <target>...])
#
# Every folder of src/ is one layer: a static library harunoki_<folder> of the folder's sources,
# linked to the layers it names in DEPS (and to outside libraries in LIBS). The names are also
# written to layers.txt in the build folder, from which the structure test checks that a
# folder's sources include headers only of itself and of the layers it names, and that no two
# layers name each other, directly or through others.
function(harunoki_layer folder)
  cmake_parse_arguments(L "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(harunoki_${folder} STATIC ${sources})
  target_include_directories(harunoki_${folder} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  set(deps)
  foreach(d ${L_DEPS})
    list(APPEND deps harunoki_${d})
  endforeach()
  target_link_libraries(harunoki_${folder} PUBLIC ${deps} ${L_LIBS})
  string(REPLACE ";" " " dep_text "${L_DEPS}")
  set_property(GLOBAL APPEND PROPERTY HARUNOKI_LAYERS "${folder}: ${dep_text}")
endfunction()

# Writes layers.txt: one line per layer, "folder: dep dep ...".
function(harunoki_write_layers)
  get_property(layers GLOBAL PROPERTY HARUNOKI_LAYERS)
  list(JOIN layers "\n" text)
  file(WRITE ${PROJECT_BINARY_DIR}/layers.txt "${text}\n")
endfunction()
