# The MS-DOS build: the machine's g++ generating 16-bit real-mode code
# (-m16 emits 32-bit instructions with operand-size prefixes, so a 386 or
# later runs it), freestanding, linked into a .COM image by console/dos.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
# There is no C library to link test programs against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(QUILLMOR_DOS_BUILD ON CACHE BOOL "Build the MS-DOS .COM program" FORCE)

# -march=i386 keeps to the 386's instructions (no cmov); -mno-80387 makes
# any floating point a call to a library that is not there, so code that
# would need a coprocessor fails to link; -mregparm=3 passes arguments in registers, which keeps the image small and
# lets the keyboard interrupt call into C++ without touching the stack's
# memory; the rest keeps gcc from emitting anything a runtime would provide.
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -mno-80387 -mregparm=3 -ffreestanding -fno-exceptions -fno-rtti -fno-pic \
-fno-asynchronous-unwind-tables -fno-stack-protector -fno-threadsafe-statics \
-ffunction-sections -fdata-sections -nostdlib -DQUILLMOR_DOS")
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "-Os")
