// The icon's drawing turned into pixels: exact where the grid falls on
// whole pixels, each pixel the mean of its square where it does not.
#include "console/vga/icon.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint32_t> Drawn(int size) {
  std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
  vga::DrawIcon(pixels.data(), size);
  return pixels;
}

constexpr uint32_t kBlue = 0xFF0000AA;
constexpr uint32_t kGrey = 0xFFAAAAAA;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFAA0000;

TEST(Icon, AtEightyPixelsEachPixelIsItsGridUnitsColour) {
  const std::vector<uint32_t> icon = Drawn(80);
  const struct {
    int x, y;
    uint32_t want;
  } cases[] = {
      {40, 3, kGrey},  {40, 76, kGrey}, {0, 0, kGrey},   {79, 79, kGrey},  {40, 15, kBlue},
      {12, 20, kGrey}, {11, 20, kBlue}, {51, 25, kGrey}, {52, 25, kBlue},  {12, 26, kBlue},
      {8, 28, kGrey},  {59, 33, kGrey}, {60, 33, kBlue}, {16, 52, kWhite}, {43, 57, kWhite},
      {44, 57, kBlue}, {47, 55, kBlue}, {48, 50, kRed},  {56, 59, kRed},   {57, 59, kBlue},
      {56, 60, kBlue}, {48, 49, kBlue}, {40, 71, kBlue}, {40, 72, kGrey},  {40, 8, kBlue},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(icon[c.y * 80 + c.x], c.want) << "(" << c.x << ", " << c.y << ")";
  }
}

TEST(Icon, AtTwiceTheSizeEachUnitIsTwoByTwoPixelsOfItsColour) {
  const std::vector<uint32_t> small = Drawn(80);
  const std::vector<uint32_t> large = Drawn(160);
  for (int y = 0; y < 160; ++y) {
    for (int x = 0; x < 160; ++x) {
      ASSERT_EQ(large[y * 160 + x], small[(y / 2) * 80 + x / 2]) << "(" << x << ", " << y << ")";
    }
  }
}

// At 16 pixels one pixel is 5 grid units: the second row holds 3 units of
// the header's grey and 2 of the body's blue, and its 8 rows of samples
// fall 5 on grey, 3 on blue.
TEST(Icon, WhereAnEdgeFallsInsideAPixelItsColoursBlend) {
  const std::vector<uint32_t> icon = Drawn(16);
  EXPECT_EQ(icon[0], kGrey);
  EXPECT_EQ(icon[1 * 16 + 8], 0xFF6A6AAAu);  // (5 * AA + 3 * 00) / 8, rounded
  EXPECT_EQ(icon[3 * 16 + 0], kBlue);
  EXPECT_EQ(icon[15 * 16 + 15], kGrey);
}

}  // namespace
