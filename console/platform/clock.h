// The platform's clock: the display's refresh that paces the frames, the
// pause, and the navigation loop's passes, which a hosted backend uses to
// take in input and to wait for it.
#pragma once

#include <stdint.h>

// Returns at the start of the display's next refresh (70 per second), never
// twice within one refresh. A hosted backend presents the cell store first
// and keeps the pace after a late frame by RefreshClock's rule.
void WaitRetrace();

// Waits about ms milliseconds, drawing and polling nothing meanwhile (the
// keyboard flags still follow the keys). Pause(0) returns at once.
void Pause(uint16_t ms);

// Called by the navigation loop at the start of every pass, before the pass
// reads the pointer or a key flag: the pass sees the input taken in up to
// this moment. A backend whose flags follow the keys by themselves (the
// keyboard handler, a window's key events) does nothing here; a terminal
// without key releases makes each key press one pass's step from here.
void StartPass();

// Called by the navigation loop after a pass that changed nothing, before the
// next pass: a hosted backend may block here until input arrives.
void IdlePass();
