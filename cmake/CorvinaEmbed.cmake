# corvina_embed(<target> <namespace> <symbol> <file>)
#
# Compiles <file> into <target> as `extern const std::string_view <namespace>::<symbol>`,
# holding the file's exact bytes. The source is generated into the build tree at build time and
# regenerated whenever the file changes.
function(corvina_embed target namespace symbol file)
  get_filename_component(file "${file}" ABSOLUTE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -DINPUT=${file} -DOUTPUT=${out}
            -DNAMESPACE=${namespace} -DSYMBOL=${symbol}
            -P "${CORVINA_EMBED_SCRIPT}"
    DEPENDS "${file}" "${CORVINA_EMBED_SCRIPT}"
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()

set(CORVINA_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake" CACHE INTERNAL "")
