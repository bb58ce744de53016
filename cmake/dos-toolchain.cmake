# The MS-DOS build: the machine's g++ generating 16-bit real-mode code,
# freestanding, linked into a .COM image by console/dos. Its flags are
# cmake/dos_flags.cmake's.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
# There is no C library to link test programs against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(QUILLMOR_DOS_BUILD ON CACHE BOOL "Build the MS-DOS .COM program" FORCE)

include(${CMAKE_CURRENT_LIST_DIR}/dos_flags.cmake)
list(JOIN QUILLMOR_DOS_CODE_FLAGS " " code_flags)
set(CMAKE_CXX_FLAGS_INIT "${code_flags} ${QUILLMOR_DOS_DEFINE}")
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "${QUILLMOR_DOS_OPTIMISE}")
