# The flags Debian's own builds give every hosted program
# (dpkg-buildflags with hardening=+all): the stack protector, format
# checks, the fortified C library calls and a read-only, resolved-at-start
# relocation table; programs are position-independent by the compiler's
# default (the terminal program links as static-pie, console/terminal).
# The paths of the source and build folders are kept out of the objects,
# so that two builds of one commit make the same programs wherever they
# are built.
#
# The sanitizer build is left as it is: its run-time replaces the checks,
# and the fortified calls need the optimiser.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
if(NOT QUILLMOR_SANITIZE)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
