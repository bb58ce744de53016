// The platform's display: the text screen as the backend shows it, and the
// hardware cursor.
#pragma once

#include <stdint.h>

#include "console/pc.h"  // the numbers of the PC that the backends present

// Prepares the display and the text device: the backend brings the screen to
// 80x25 colour text, then calls TextDeviceAttach with the cursor and the
// attribute found under it. Called once, before anything else.
void InitTextScreen();

// The video BIOS cursor-shape request: bits 0-4 of start the first scan line,
// bit 5 set hides the cursor; bits 0-4 of end the last scan line.
void SetCursorShape(uint8_t start, uint8_t end);

// The cursor shape the display had when the program started, start value in
// the high byte and end value in the low byte, read by InitTextScreen.
uint16_t CursorShapeAtStart();

// Called by the text device once per write call (after its last item), move
// or clear of the screen, with the device's 1-based cursor: where the
// machine's own cursor should stand. A backend may move its cursor there
// later, before it next waits or ends.
void CursorMoved(uint8_t col, uint8_t row);

// Called at the end of every frame, with the frame's top line. Backends that
// present at waits ignore it; the virtual console records the frame.
void FrameComplete(int16_t pos);
