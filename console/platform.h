// The platform operations: the one seam between the reader and a machine,
// one small header for each device (console/platform/): the display, the
// clock, the keyboard, the mouse, the process and the storage. This header
// gathers them for the backends, which define them all.
//
// Every build links exactly one backend (console/virtual, console/terminal,
// console/window, console/dos or console/web) that defines these free
// functions, and FatalError (console/fatal_error.h). The text device, the
// cell store, the key flags and everything above them are shared and never
// re-implemented by a backend. The PC's numbers are in console/pc.h.
//
// What a backend calls back into the core, and nothing else:
// - The cell store (console/cell_store.h): LoadCell, or g_cell_store on a
//   hosted build, read to present the screen; the DOS build's cells are
//   the colour text memory itself.
// - The key flags (console/key_flags.h): ApplyScanCode for each byte the
//   keyboard sends, from the keyboard handler or the input step (a terminal
//   sends no scan codes: its tracker keeps the same KeyFlags by the key
//   table); KeyFlags.Esc read to know whether the run is ending.
// - The text device (console/text_device.h): TextDeviceAttach (the screen
//   as found) or TextDeviceStartBlank (a blank DOS screen) from
//   InitTextScreen; CursorCol and CursorRow for the cursor left at exit.
// - EndWithRuntimeError (console/fatal_error.h) from the backend's own
//   FatalError, the one platform operation declared there, which reads the
//   caller's code location as that machine can.
// - RefreshClock (console/refresh_clock.h) for WaitRetrace on a hosted
//   build.
// A backend's entry (app/main_*.cpp, app/virtual_run.cpp) runs the program,
// and for a backend that runs it more than once resets the core first
// (ResetCoreState, app/core_state.h); the backend itself never reaches up.
#pragma once

#include "console/platform/clock.h"
#include "console/platform/display.h"
#include "console/platform/keyboard.h"
#include "console/platform/mouse.h"
#include "console/platform/process.h"
#include "console/platform/storage.h"
