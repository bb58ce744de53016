#include "screen_reader.h"

#include <algorithm>

#include "console/vga/vga_glyphs.h"

namespace window_e2e {
namespace {

constexpr int kCellW = 9;
constexpr int kCellH = 16;
constexpr int kPictureW = 80 * kCellW;
constexpr int kPictureH = 25 * kCellH;

// The VGA's text palette, written out here on its own so that a wrong
// colour in the window's table shows up as an unreadable cell.
constexpr uint32_t kPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

int PaletteIndex(uint32_t rgb) {
  for (int i = 0; i < 16; ++i) {
    if (kPalette[i] == rgb) return i;
  }
  return -1;
}

// The nine columns of scan line y: the glyph's eight, then the ninth, which
// repeats the eighth for the line-drawing bytes C0h to DFh only.
uint16_t Row9(int ch, int y) {
  const uint8_t bits = vga::kVgaGlyphs[ch][y];
  const bool line_drawing = ch >= 0xC0 && ch <= 0xDF;
  return static_cast<uint16_t>(bits << 1 | (line_drawing ? (bits & 1) : 0));
}

std::string Key(const std::vector<uint16_t>& p) {
  return std::string(reinterpret_cast<const char*>(p.data()), p.size() * sizeof(uint16_t));
}

uint16_t Cell(int ch, int fg, int bg) { return static_cast<uint16_t>(ch | (fg | bg << 4) << 8); }

}  // namespace

bool ParsePpm(const std::string& bytes, Image* out) {
  size_t at = 0;
  auto token = [&]() {
    while (at < bytes.size() && (isspace(static_cast<unsigned char>(bytes[at])) || bytes[at] == '#')) {
      if (bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      } else {
        ++at;
      }
    }
    const size_t start = at;
    while (at < bytes.size() && !isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    return bytes.substr(start, at - start);
  };
  if (token() != "P6") return false;
  const int w = std::atoi(token().c_str());
  const int h = std::atoi(token().c_str());
  const int max = std::atoi(token().c_str());
  ++at;  // the single blank after the header
  if (w <= 0 || h <= 0 || max != 255 || bytes.size() - at < static_cast<size_t>(w) * h * 3) return false;
  out->width = w;
  out->height = h;
  out->rgb.assign(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + w * h * 3);
  return true;
}

ScreenReader::ScreenReader() {
  for (int ch = 255; ch >= 0; --ch) {
    Pattern p(kCellH);
    for (int y = 0; y < kCellH; ++y) p[y] = Row9(ch, y);
    lowest_char_[Key(p)] = ch;
  }
}

int ScreenReader::LowestChar(const Pattern& p) const {
  const auto it = lowest_char_.find(Key(p));
  return it == lowest_char_.end() ? -1 : it->second;
}

uint16_t ScreenReader::CanonicalOf(const Pattern& on, int a, int b) const {
  // Pixels in colour a are `on`. Either a is the foreground on b, or b the
  // foreground on a; only colours 0 to 7 can be a background (bit 7 is
  // blink). With one colour (a == b) the other is free: take it as 0.
  Pattern off(kCellH);
  for (int y = 0; y < kCellH; ++y) off[y] = static_cast<uint16_t>(~on[y] & 0x1FF);
  uint16_t best = kUnreadable;
  auto consider = [&](const Pattern& pattern, int fg, int bg) {
    // A colour that no pixel shows is free: it is taken as 0.
    bool all_off = true;
    bool all_on = true;
    for (uint16_t r : pattern) {
      all_off = all_off && r == 0;
      all_on = all_on && r == 0x1FF;
    }
    if (all_off) fg = 0;
    if (all_on) bg = 0;
    if (bg > 7) return;
    const int ch = LowestChar(pattern);
    if (ch < 0) return;
    const uint16_t cell = Cell(ch, fg, bg);
    // Lowest character first, then lowest attribute.
    if (best == kUnreadable || (cell & 0xFF) < (best & 0xFF) ||
        ((cell & 0xFF) == (best & 0xFF) && cell < best)) {
      best = cell;
    }
  };
  if (a == b) {
    consider(on, a, 0);   // all foreground: the background is free
    consider(off, 0, a);  // all background: the foreground is free
  } else {
    consider(on, a, b);
    consider(off, b, a);
  }
  return best;
}

uint16_t ScreenReader::Canonical(uint16_t cell) const {
  const int ch = cell & 0xFF;
  const int fg = (cell >> 8) & 0x0F;
  const int bg = (cell >> 12) & 0x07;
  Pattern on(kCellH);
  for (int y = 0; y < kCellH; ++y) on[y] = Row9(ch, y);
  if (fg == bg) {
    for (auto& r : on) r = 0x1FF;
  }
  return CanonicalOf(on, fg, bg);
}

vc::Screen ScreenReader::Canonical(const vc::Screen& screen) const {
  vc::Screen out;
  for (size_t i = 0; i < screen.size(); ++i) out[i] = Canonical(screen[i]);
  return out;
}

vc::Screen ScreenReader::Read(const Image& shot) const {
  vc::Screen out;
  out.fill(kUnreadable);
  const int scale = std::max(1, std::min(shot.width / kPictureW, shot.height / kPictureH));
  const int ox = (shot.width - kPictureW * scale) / 2;
  const int oy = (shot.height - kPictureH * scale) / 2;
  if (ox < 0 || oy < 0) return out;
  auto pixel = [&](int x, int y) {
    const uint8_t* p = &shot.rgb[(static_cast<size_t>(y) * shot.width + x) * 3];
    return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
  };
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      int colour[kCellH][kCellW];
      bool ok = true;
      for (int y = 0; y < kCellH && ok; ++y) {
        for (int x = 0; x < kCellW && ok; ++x) {
          const int sx = ox + (col * kCellW + x) * scale;
          const int sy = oy + (row * kCellH + y) * scale;
          const uint32_t rgb = pixel(sx, sy);
          // A picture pixel is a whole scale x scale block.
          for (int dy = 0; dy < scale && ok; ++dy) {
            for (int dx = 0; dx < scale && ok; ++dx) ok = pixel(sx + dx, sy + dy) == rgb;
          }
          colour[y][x] = PaletteIndex(rgb);
          ok = ok && colour[y][x] >= 0;
        }
      }
      if (!ok) continue;
      const int a = colour[0][0];
      int b = a;
      Pattern on(kCellH, 0);
      for (int y = 0; y < kCellH && ok; ++y) {
        for (int x = 0; x < kCellW && ok; ++x) {
          const int c = colour[y][x];
          if (c == a) {
            on[y] = static_cast<uint16_t>(on[y] | (0x100 >> x));
          } else if (b == a || c == b) {
            b = c;
          } else {
            ok = false;  // a third colour
          }
        }
      }
      if (ok) out[row * 80 + col] = CanonicalOf(on, a, b);
    }
  }
  return out;
}

}  // namespace window_e2e
