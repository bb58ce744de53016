// The BIOS cursor, kept behind the text device's: the text device says
// where its cursor stands after every write, and the BIOS is asked to move
// the hardware cursor only when the program is about to wait or to leave,
// and only when the place has changed. While the reader runs the cursor is
// hidden, so no one sees it lag; each call of the BIOS saved is a few
// hundred cycles of a frame.
#pragma once

// Moves the hardware cursor to where the text device's cursor stands, if it
// is not there already.
void PlaceHardwareCursor();
