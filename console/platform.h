// The platform operations: the one seam between the reader and a machine.
//
// Every build links exactly one backend (console/virtual, console/terminal,
// console/window, console/dos or console/web) that defines these free
// functions, and FatalError (console/fatal_error.h). The text device, the
// cell store, the key flags and everything above them are shared and never
// re-implemented by a backend. The PC's numbers are in console/pc.h.
//
// What a backend calls back into the core, and nothing else:
// - QuillmorMain (app/program.h): the program, from the backend's entry.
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
//   build; ResetCoreState (app/core_state.h) before each run of a backend
//   that runs the program more than once.
#pragma once

#include <stdint.h>

#include "console/pc.h"  // the numbers of the PC that the backends present

// Prepares the display and the text device: the backend brings the screen to
// 80x25 colour text, then calls TextDeviceAttach with the cursor and the
// attribute found under it. Called once, before anything else.
void InitTextScreen();

// Returns at the start of the display's next refresh (70 per second), never
// twice within one refresh. A hosted backend presents the cell store first
// and keeps the pace after a late frame by RefreshClock's rule.
void WaitRetrace();

// Waits about ms milliseconds, drawing and polling nothing meanwhile (the
// keyboard flags still follow the keys). Pause(0) returns at once.
void Pause(uint16_t ms);

// The video BIOS cursor-shape request: bits 0-4 of start the first scan line,
// bit 5 set hides the cursor; bits 0-4 of end the last scan line.
void SetCursorShape(uint8_t start, uint8_t end);

// The cursor shape the display had when the program started, start value in
// the high byte and end value in the low byte, read by InitTextScreen.
uint16_t CursorShapeAtStart();

// Saves the system's keyboard handling and makes the key flags follow the
// seven keys; no key reaches the system until RemoveKeyboardHandler.
void InstallKeyboardHandler();

// Puts the system's keyboard handling back exactly as it was found. Harmless
// when nothing is installed, so every way out may call it.
void RemoveKeyboardHandler();

// The mouse driver's reset; its answer is not used.
void MouseReset();

// The pointer's 0-based cell column (0..79) and row (0..24), and the two
// buttons, each a fresh query.
uint8_t MouseCol();
uint8_t MouseRow();
bool MouseLeft();
bool MouseRight();

// Called by the navigation loop at the start of every pass, before the pass
// reads the pointer or a key flag: the pass sees the input taken in up to
// this moment. A backend whose flags follow the keys by themselves (the
// keyboard handler, a window's key events) does nothing here; a terminal
// without key releases makes each key press one pass's step from here.
void StartPass();

// Called by the navigation loop after a pass that changed nothing, before the
// next pass: a hosted backend may block here until input arrives.
void IdlePass();

// Called by the text device once per write call (after its last item), move
// or clear of the screen, with the device's 1-based cursor: where the
// machine's own cursor should stand. A backend may move its cursor there
// later, before it next waits or ends.
void CursorMoved(uint8_t col, uint8_t row);

// Called at the end of every frame, with the frame's top line. Backends that
// present at waits ignore it; the virtual console records the frame.
void FrameComplete(int16_t pos);

// Writes one character of the fatal-error message to standard output.
void WriteStandardOutput(uint8_t ch);

// Gives back everything that must be put back on any way out but the
// orderly one (the keyboard, a terminal's modes), before the message; the
// fatal-error path has given the cursor shape back just before.
void RestoreMachine();

// Ends the process with the exit code. On a hosted backend this is also the
// moment the last screen (the farewell) is presented.
[[noreturn]] void ExitProcess(uint8_t code);

// Storage for the lines: nullptr when none can be had. A C name, so that a
// test program can put its own in place with the linker's --wrap.
extern "C" void* AllocateStorage(uint16_t size);
void ReleaseStorage(void* block);
