// The platform's mouse, as the PC's mouse driver answers: the pointer's
// cell and the two buttons.
#pragma once

#include <stdint.h>

// The mouse driver's reset; its answer is not used.
void MouseReset();

// The pointer's 0-based cell column (0..79) and row (0..24), and the two
// buttons, each a fresh query.
uint8_t MouseCol();
uint8_t MouseRow();
bool MouseLeft();
bool MouseRight();
