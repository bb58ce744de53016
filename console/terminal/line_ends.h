// Line ends for a terminal in its own modes, which turns every line feed
// written to it into a carriage return and a line feed (ONLCR).
#pragma once

#include <stddef.h>
#include <termios.h>

namespace term {

// Leaves out, in place, each carriage return that stands just before a line
// feed, so the terminal shows one line end where the text has CR LF; returns
// the new size. Other carriage returns stay.
size_t DropReturnsBeforeLineFeeds(char* bytes, size_t size);

// Whether a terminal with these output modes (c_oflag) adds the carriage
// return to each line feed itself: output processing (OPOST) with ONLCR.
inline bool AddsReturnToLineFeed(tcflag_t output_modes) {
  return (output_modes & OPOST) != 0 && (output_modes & ONLCR) != 0;
}

}  // namespace term
