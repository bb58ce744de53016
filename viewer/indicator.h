// The position indicator on the footer row.
#pragma once

#include <stdint.h>

// Pos / LastTop * 100 in floating point, rounded halves away from zero.
// last_top must not be 0.
int32_t ComputePercent(int16_t pos, int16_t last_top);

// Writes the indicator for Percent at its place on row 25 and clears the
// rest of the row; the caller has set CurrentAttr.
void WriteIndicator(int32_t percent);
