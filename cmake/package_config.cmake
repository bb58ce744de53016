# Read by CPack before it makes the package (CPACK_PROJECT_CONFIG_FILE):
# the time stamped on everything is the release's, unless the builder has
# chosen one.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_QUILLMOR_RELEASE_TIME})
endif()
