# Prints the size of a linked .COM image and fails when it is no image at
# all (a .COM must fit in one segment below its stack).
file(SIZE ${FILE} size)
if(size EQUAL 0 OR size GREATER 63000)
  message(FATAL_ERROR "${FILE}: ${size} bytes is no usable .COM image")
endif()
get_filename_component(name ${FILE} NAME)
message(STATUS "${name}: ${size} bytes")
