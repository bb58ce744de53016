// The program's main sequence and its two bracketing routines.
#pragma once

// Runs the whole program: the text screen, StartUp, the issue, the viewer,
// ShutDown and the farewell; ends the process with exit code 0. A C name,
// as the MS-DOS start-up calls it from assembly.
extern "C" [[noreturn]] void QuillmorMain();

// Takes over the keyboard, hides the cursor and resets the mouse.
void StartUp();

// Gives back the lines, restores the attribute, the cursor shape and the
// keyboard, and clears the screen.
void ShutDown();
