# The core: everything but the hosted backends, relative to the source root.
# The hosted builds and the MS-DOS build compile these same files.
set(QUILLMOR_CORE_SOURCES
  console/fatal_error.cpp
  app/program.cpp
  console/cell_store.cpp
  console/cp437.cpp
  console/key_flags.cpp
  console/text_device.cpp
  document/issue_text.cpp
  document/line_table.cpp
  viewer/frame.cpp
  viewer/indicator.cpp
  viewer/navigation.cpp
  viewer/pointer.cpp
)

# Core pieces that only the hosted builds use (on MS-DOS the retrace bit
# paces the frames, and the program runs once per process): freestanding
# too, so the web build compiles them as they are.
set(QUILLMOR_HOSTED_CORE_SOURCES
  app/core_state.cpp
  console/refresh_clock.cpp
)
