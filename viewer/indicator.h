// The position indicator on the footer row.
#pragma once

#include <stdint.h>

// Pos / LastTop * 100 in double precision, rounded halves away from zero:
// the floating-point rule's result to the last case, computed in whole
// numbers so that no build needs a floating-point unit. last_top must not
// be 0.
int32_t ComputePercent(int16_t pos, int16_t last_top);

// Writes the indicator for Percent at its place on row 25 and clears the
// rest of the row; the caller has set CurrentAttr.
void WriteIndicator(int32_t percent);
