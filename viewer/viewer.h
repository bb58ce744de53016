// The viewer: the frame, the navigation loop and the pointer interaction.
#pragma once

#include <stdint.h>

// The viewer's working state; all fields are signed 16-bit.
struct ViewerState {
  int16_t Pos;     // the line shown on screen row 2
  int16_t OldPos;  // Pos when the last frame of the outer loop was drawn
  int16_t Col;     // pointer column read at the start of the current pass
  int16_t Row;     // pointer row read at the start of the current pass
  int16_t OldCol;
  int16_t OldRow;
};

// Shows the loaded issue and follows the keys and the mouse until Esc has
// been pressed; returns at the end of the pass that sees Esc.
void RunViewer();
