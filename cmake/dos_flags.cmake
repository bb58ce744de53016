# The compiler flags of the MS-DOS build, in one place: the dos preset's
# toolchain compiles with them, and the unit suite's freestanding check
# compiles the core with them on the host build's compiler.
#
# -m16 has gcc emit 32-bit instructions with operand-size prefixes for
# real mode, so a 386 or later runs the code; -march=i386 keeps to the
# 386's instructions (no cmov); -mno-80387 makes any floating point a call
# to a library that is not there, so code that would need a coprocessor
# fails to link; -mregparm=3 passes arguments in registers, which keeps
# the image small and lets the keyboard interrupt call into C++ without
# touching the stack's memory; the rest keeps the compiler from emitting
# anything a runtime would provide.
set(QUILLMOR_DOS_CODE_FLAGS
  -m16 -march=i386 -mno-80387 -mregparm=3
  -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-asynchronous-unwind-tables -fno-stack-protector
  -fno-threadsafe-statics -ffunction-sections -fdata-sections -nostdlib)
# The sources' mark for the MS-DOS build: the cell store is the colour
# text memory itself (console/cell_store.h).
set(QUILLMOR_DOS_DEFINE -DQUILLMOR_DOS)
# The image is kept small: a .COM program has one segment.
set(QUILLMOR_DOS_OPTIMISE -Os)
