// The handler of hardware interrupt 9, in assembly: entered by the processor
// with a 16-bit return frame and left with IRET, never called.
#pragma once

extern "C" void KeyboardHandler();
