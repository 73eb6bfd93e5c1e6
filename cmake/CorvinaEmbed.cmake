# corvina_embed(<target> <namespace> <symbol> <file>)
#
# Compiles <file> into <target> as `extern const std::string_view <namespace>::<symbol>`,
# holding the file's exact bytes. The source is generated into the build tree at build time and
# regenerated whenever the file changes. The generated source is compiled by an object library in
# the calling folder, because CMake attaches a custom command's rule only to targets defined in
# the same folder, and <target> usually lives elsewhere.
function(corvina_embed target namespace symbol file)
  get_filename_component(file "${file}" ABSOLUTE)
  # Named after the target as well, so two targets may embed the same file under one symbol.
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded/${target}/${symbol}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -DINPUT=${file} -DOUTPUT=${out}
            -DNAMESPACE=${namespace} -DSYMBOL=${symbol}
            -P "${CORVINA_EMBED_SCRIPT}"
    DEPENDS "${file}" "${CORVINA_EMBED_SCRIPT}"
    COMMENT "Embedding ${file}"
    VERBATIM)
  set(objects "corvina_embedded_${target}_${symbol}")
  add_library(${objects} OBJECT "${out}")
  set_target_properties(${objects} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(${objects} PRIVATE corvina_warnings)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:${objects}>)
endfunction()

set(CORVINA_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake" CACHE INTERNAL "")
