# Generates client (or server) bindings for Wayland protocol XML files with wayland-scanner.
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)

# ovk_wayland_protocols(TARGET <lib> SIDE client|server XML <files...>)
# Builds a static library holding the generated interface code, with the headers on its include path.
function(ovk_wayland_protocols)
  cmake_parse_arguments(ARG "" "TARGET;SIDE" "XML" ${ARGN})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET})
  file(MAKE_DIRECTORY ${out_dir})
  set(sources)
  foreach(xml IN LISTS ARG_XML)
    get_filename_component(name ${xml} NAME_WE)
    set(header ${out_dir}/${name}-${ARG_SIDE}-protocol.h)
    set(code ${out_dir}/${name}-protocol.c)
    add_custom_command(
      OUTPUT ${header} ${code}
      COMMAND ${WAYLAND_SCANNER} ${ARG_SIDE}-header ${xml} ${header}
      COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
      DEPENDS ${xml}
      COMMENT "wayland-scanner ${name} (${ARG_SIDE})")
    list(APPEND sources ${header} ${code})
  endforeach()
  add_library(${ARG_TARGET} STATIC ${sources})
  set_target_properties(${ARG_TARGET} PROPERTIES POSITION_INDEPENDENT_CODE ON LINKER_LANGUAGE C)
  target_include_directories(${ARG_TARGET} SYSTEM PUBLIC ${out_dir})
endfunction()
