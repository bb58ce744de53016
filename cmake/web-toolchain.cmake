# The web page's module: clang generating wasm32 code, freestanding (there
# is no C library), linked by wasm-ld without one; console/web/module.cmake
# describes the module.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
find_program(QUILLMOR_WASM_CXX NAMES clang++ clang++-14 REQUIRED DOC "clang++ that targets wasm32")
find_program(QUILLMOR_WASM_LD NAMES wasm-ld wasm-ld-14 REQUIRED DOC "WebAssembly linker (lld)")
set(CMAKE_CXX_COMPILER ${QUILLMOR_WASM_CXX})
set(CMAKE_CXX_COMPILER_TARGET wasm32)
set(CMAKE_CXX_FLAGS_INIT "-ffreestanding -nostdlib -fno-exceptions -fno-rtti")
# The linker itself, not clang's driver, which would look for a C library:
# the page's script calls the module's exports, so there is no entry.
set(CMAKE_CXX_LINK_EXECUTABLE "${QUILLMOR_WASM_LD} <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
set(CMAKE_EXE_LINKER_FLAGS_INIT "--no-entry")

set(QUILLMOR_WEB_BUILD ON CACHE BOOL "Build the web page's module" FORCE)
