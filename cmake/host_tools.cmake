# The build's own tools (tools/) for a build whose compiler makes code for
# another machine (MS-DOS, WebAssembly): they run during the build, so they
# are built for this machine, by its compiler, as a build of their own.
#
# quillmor_host_tools(NAME...) makes each NAME an imported program that
# custom commands run and depend on, and the target host_tools that builds
# them; a target whose sources a tool makes depends on host_tools. Where
# QUILLMOR_HOST_TOOLS_DIR names a folder that already holds them (a hosted
# build that drives this one builds them itself), they are taken from
# there; otherwise this project is configured in host-tools/ with
# QUILLMOR_HOST_TOOLS, which builds those tools and nothing else.
include(ExternalProject)

set(QUILLMOR_HOST_TOOLS_DIR "" CACHE PATH "A folder holding the build's tools, built for this machine (empty: build them)")

function(quillmor_host_tools)
  if(QUILLMOR_HOST_TOOLS_DIR)
    set(folder ${QUILLMOR_HOST_TOOLS_DIR})
    add_custom_target(host_tools)
  else()
    set(folder ${CMAKE_BINARY_DIR}/host-tools)
    set(programs "")
    foreach(tool IN LISTS ARGN)
      list(APPEND programs ${folder}/${tool})
    endforeach()
    # The tools' list separated by what is not a list's separator, as
    # ExternalProject passes lists on.
    string(REPLACE ";" "|" wanted "${ARGN}")
    ExternalProject_Add(host_tools
      SOURCE_DIR ${CMAKE_SOURCE_DIR}
      BINARY_DIR ${folder}
      LIST_SEPARATOR |
      CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release "-DQUILLMOR_HOST_TOOLS=${wanted}"
      BUILD_ALWAYS ON
      BUILD_BYPRODUCTS ${programs}
      INSTALL_COMMAND "")
  endif()
  foreach(tool IN LISTS ARGN)
    add_executable(${tool} IMPORTED GLOBAL)
    set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${folder}/${tool})
  endforeach()
endfunction()
