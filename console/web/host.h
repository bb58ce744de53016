// The page's side of the web build: what the module imports from its
// script, and the mark for what it exports to it.
//
// The imports that block are declared with QUILLMOR_SUSPENDING_IMPORT: the
// script suspends the module there (the Asyncify transform unwinds its
// stack into a buffer) and resumes it from the browser's event loop when
// the wait is over. The build reads these declarations from this file for
// the transform's list, and a test holds the script to them, so each
// declaration stays on one line that begins with its mark.
#pragma once

#include <stdint.h>

#if defined(__wasm__)
#define QUILLMOR_IMPORT(name) __attribute__((import_module("env"), import_name(#name)))
#define QUILLMOR_EXPORT(name) extern "C" __attribute__((export_name(#name)))
#else
// Compiled for the host (the backend's unit test): plain C functions, the
// imports defined by the test.
#define QUILLMOR_IMPORT(name)
#define QUILLMOR_EXPORT(name) extern "C"
#endif
#define QUILLMOR_SUSPENDING_IMPORT(name) QUILLMOR_IMPORT(name)

extern "C" {

// The page's monotonic clock in milliseconds (performance.now()).
QUILLMOR_IMPORT(host_now_ms) double host_now_ms();

// Blocks until the page's clock reaches deadline_ms; keys and the pointer
// are taken in meanwhile. While the page is hidden no timer runs, and the
// wait ends once it is shown again.
QUILLMOR_SUSPENDING_IMPORT(host_sleep_until) void host_sleep_until(double deadline_ms);

// Blocks until the next key, pointer, focus or visibility event.
QUILLMOR_SUSPENDING_IMPORT(host_wait_input) void host_wait_input();

// The pixels (720x400, R, G, B, A bytes) are new: the page puts them on its
// canvas. drawing_started_ms is when the drawing began, for the page's
// record of the work a frame costs.
QUILLMOR_IMPORT(host_present) void host_present(double drawing_started_ms);

// One character of the fatal-error message.
QUILLMOR_IMPORT(host_write_stdout) void host_write_stdout(uint32_t ch);

// The program has ended with the exit code: the module never resumes.
QUILLMOR_SUSPENDING_IMPORT(host_exit) void host_exit(uint32_t code);

}  // extern "C"
