// The program's icon: the reader's screen in miniature, in the VGA's own
// colours, drawn as the web page's icon (console/web/page/icon.svg) is:
// the blue body between the grey bars, three grey lines of text, a white
// line and the red pointer cell beside it.
//
// The drawing is a few rectangles on an 80x80 grid, painted in order. The
// window's icon, the desktop's SVG and its PNG sizes all come from it.
#pragma once

#include <stdint.h>

namespace vga {

inline constexpr int kIconGrid = 80;  // grid units across and down

struct IconRect {
  uint8_t x, y, width, height;  // in grid units
  uint8_t colour;               // PC colour 0..15
};

inline constexpr IconRect kIcon[] = {
    {0, 0, 80, 80, 1},    // the body, blue
    {0, 0, 80, 8, 7},     // the header bar
    {0, 72, 80, 8, 7},    // the footer bar
    {12, 20, 40, 6, 7},   // three lines of text
    {8, 28, 52, 6, 7},    //
    {12, 36, 44, 6, 7},   //
    {16, 52, 28, 6, 15},  // a line in bright white
    {48, 50, 9, 10, 4},   // the pointer cell, red
};

// Points sampled across and down each pixel's square of the grid.
inline constexpr int kIconSamples = 8;

// Draws the icon into size x size opaque 0xFFRRGGBB pixels, row after
// row (size at least 1). Each pixel is the mean of kIconSamples squared
// points spread evenly over its square of the grid, so that an edge that
// falls inside a pixel blends its two colours; at 80 pixels and its
// multiples every pixel is one of the drawing's colours.
void DrawIcon(uint32_t* pixels, int size);

}  // namespace vga
