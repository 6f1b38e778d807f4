# add_ffgl_plugin(<name> <sources>... LINK <libraries>...)
# A loadable FFGL plugin library named exactly <name> (no "lib" prefix) exporting only
# plugMain and SetLogCallback. <sources> provide the identity record and the factory.
set(FFGL_PLUGIN_DEF ${CMAKE_CURRENT_LIST_DIR}/../plugin/Tesk_PaneDrop.def)
set(FFGL_PLUGIN_MAP ${CMAKE_CURRENT_LIST_DIR}/../plugin/Tesk_PaneDrop.map)

function(add_ffgl_plugin name)
  cmake_parse_arguments(PLUGIN "" "" "LINK" ${ARGN})
  add_library(${name} SHARED ${PLUGIN_UNPARSED_ARGUMENTS} $<TARGET_OBJECTS:ffglentry>)
  set_target_properties(${name} PROPERTIES PREFIX "")
  target_link_libraries(${name} PRIVATE ffglentry ${PLUGIN_LINK})
  if(WIN32)
    target_sources(${name} PRIVATE ${FFGL_PLUGIN_DEF})
  endif()
  if(MINGW)
    # The compiler's runtime (libc++, libunwind, the mingw-w64 startup code) goes into the
    # DLL: a host machine has none of its DLLs, and a plugin that needs them is not listed.
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++)
  elseif(APPLE)
    # The executable of a bundle: named as the bundle, no build path in its identity.
    # (scripts/build-macos leaves only the entry points exported.)
    set_target_properties(${name} PROPERTIES SUFFIX "" INSTALL_NAME_DIR @rpath
      BUILD_WITH_INSTALL_NAME_DIR ON)
  elseif(NOT WIN32)
    export_only(${name} ${FFGL_PLUGIN_MAP})
    link_runtime_statically(${name})
  endif()
endfunction()
