# ovk_embed_file(TARGET <target> INPUT <file> SYMBOL <name>)
# Turns a file into a C++ source defining `extern const unsigned char <name>[]` and `<name>_size`,
# so read-only data ships inside the library instead of being committed or read at run time.
function(ovk_embed_file)
  cmake_parse_arguments(ARG "" "TARGET;INPUT;SYMBOL" "" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embed_${ARG_SYMBOL}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${ARG_INPUT} -DOUTPUT=${out} -DSYMBOL=${ARG_SYMBOL}
            -P ${CMAKE_SOURCE_DIR}/cmake/EmbedRun.cmake
    DEPENDS ${ARG_INPUT} ${CMAKE_SOURCE_DIR}/cmake/EmbedRun.cmake
    COMMENT "embedding ${ARG_INPUT}")
  target_sources(${ARG_TARGET} PRIVATE ${out})
endfunction()
