# embed_glsl(<target> <file.glsl>...)
# Turns each Name.glsl into the constant `const char* const kNameFS` (a vertex stage
# Name.vert.glsl into `kNameVS`, a geometry stage Name.geom.glsl into `kNameGS`), byte for
# byte, declared in the generated header
# "shaders/Name.h" and defined in a generated .cpp compiled into <target>.
set(EMBED_GLSL_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedGlslFile.cmake)

function(embed_glsl target)
  set(outdir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  foreach(glsl ${ARGN})
    get_filename_component(src ${glsl} ABSOLUTE)
    get_filename_component(name ${glsl} NAME_WE)
    get_filename_component(file ${glsl} NAME)
    if(file MATCHES "\\.vert\\.glsl$")
      set(symbol k${name}VS)
    elseif(file MATCHES "\\.geom\\.glsl$")
      set(symbol k${name}GS)
    else()
      set(symbol k${name}FS)
    endif()
    set(header ${outdir}/shaders/${name}.h)
    set(source ${outdir}/${name}.cpp)
    add_custom_command(
      OUTPUT ${header} ${source}
      COMMAND ${CMAKE_COMMAND} -DIN=${src} -DNAME=${name} -DSYMBOL=${symbol} -DHEADER=${header} -DSOURCE=${source}
              -P ${EMBED_GLSL_SCRIPT}
      DEPENDS ${src} ${EMBED_GLSL_SCRIPT}
      COMMENT "Embedding ${file}"
      VERBATIM)
    target_sources(${target} PRIVATE ${source} ${header})
  endforeach()
  target_include_directories(${target} PUBLIC ${outdir})
endfunction()
