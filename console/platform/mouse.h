// The platform's mouse, as the PC's mouse driver answers: the pointer's
// cell and the two buttons; and the wheel, which the PC's mouse lacked.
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

// Takes one notch of the wheel turned and not yet taken: +1 toward the end
// of the document (the wheel rolled toward the user), -1 toward its start,
// 0 when there is none. The PC's mouse driver has no wheel: on MS-DOS it is
// always 0.
int8_t MouseWheel();
