# stacksat_add_grammar(<target> <prefix> <grammar.y> <scanner.l>)
#
# Wires one bison/flex pair into a module's library. The parser is
# bison's C skeleton compiled as C++ with the symbol prefix <prefix>, so the
# reader's functions are <prefix>parse, <prefix>lex, <prefix>in, <prefix>lineno.
# The generated header stays private to the pair (it lives in the build tree).
find_package(BISON 3.8 REQUIRED)
find_package(FLEX 2.6 REQUIRED)

function(stacksat_add_grammar target prefix grammar scanner)
  get_filename_component(stem ${grammar} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${prefix}_gen)
  file(MAKE_DIRECTORY ${out})
  set(flags "-Wall -Wno-yacc")
  if(STACKSAT_WERROR)
    string(APPEND flags " -Werror")
  endif()
  bison_target(${prefix}_parser ${CMAKE_CURRENT_SOURCE_DIR}/${grammar}
               ${out}/${stem}.tab.cpp
               DEFINES_FILE ${out}/${stem}.tab.hpp
               COMPILE_FLAGS "${flags}")
  flex_target(${prefix}_scanner ${CMAKE_CURRENT_SOURCE_DIR}/${scanner}
              ${out}/${prefix}lex.cpp)
  add_flex_bison_dependency(${prefix}_scanner ${prefix}_parser)
  set(generated ${BISON_${prefix}_parser_OUTPUT_SOURCE} ${FLEX_${prefix}_scanner_OUTPUTS})
  target_sources(${target} PRIVATE ${generated})
  # Generated code is not ours to keep warning-free.
  set_source_files_properties(${generated} PROPERTIES
    COMPILE_OPTIONS "-Wno-unused-function;-Wno-sign-compare;-Wno-unused-parameter;-Wno-error")
  target_include_directories(${target} PRIVATE ${out})
endfunction()
