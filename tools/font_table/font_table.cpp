// Makes the window's glyph table from PC screen fonts at build time.
//
// Usage: font_table OUTPUT.cpp [--only TEXT] FONT.psf[.gz]...
// Each byte of code page 437 takes its glyph from the first font that has
// its character (see console/vga/cp437_glyphs.h); the bytes that needed a
// look-alike or have no glyph at all are listed on standard output. With
// --only, the table keeps only the glyphs of printable ASCII and of the
// characters of TEXT (the UTF-8 source), the rest blank: for the
// web page, whose download is counted.
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/vga/cp437_glyphs.h"
#include "console/vga/psf_font.h"
#include "tools/file_io.h"

namespace {

// The whole decompressed file; gzread reads plain files unchanged.
bool ReadFont(const char* path, std::vector<uint8_t>* bytes) {
  gzFile file = gzopen(path, "rb");
  if (file == nullptr) return false;
  uint8_t buffer[65536];
  int got;
  while ((got = gzread(file, buffer, sizeof buffer)) > 0) bytes->insert(bytes->end(), buffer, buffer + got);
  const bool ok = got == 0;
  gzclose(file);
  return ok;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  int first_font = 2;
  std::array<bool, 256> kept;
  kept.fill(true);
  if (argc > 3 && std::strcmp(argv[2], "--only") == 0) {
    std::string text;
    if (!tools::ReadFile(argv[3], &text)) {
      std::fprintf(stderr, "font_table: cannot read %s\n", argv[3]);
      return 1;
    }
    kept = vga::BytesShown(text);
    first_font = 4;
  }
  if (argc <= first_font) {
    std::fprintf(stderr, "usage: font_table OUTPUT.cpp [--only TEXT] FONT.psf.gz...\n");
    return 2;
  }
  std::vector<std::unique_ptr<vga::PsfFont>> fonts;
  std::vector<const vga::PsfFont*> order;
  std::string names;
  for (int i = first_font; i < argc; ++i) {
    std::vector<uint8_t> bytes;
    if (!ReadFont(argv[i], &bytes)) {
      std::fprintf(stderr, "font_table: cannot read %s\n", argv[i]);
      return 1;
    }
    auto font = std::make_unique<vga::PsfFont>();
    std::string why;
    if (!font->Parse(bytes.data(), bytes.size(), &why)) {
      std::fprintf(stderr, "font_table: %s: %s\n", argv[i], why.c_str());
      return 1;
    }
    order.push_back(font.get());
    fonts.push_back(std::move(font));
    names += (names.empty() ? "" : ", ") + BaseName(argv[i]);
  }
  vga::GlyphSet set = vga::BuildCp437Glyphs(order);
  vga::KeepGlyphs(kept, &set);

  FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::fprintf(stderr, "font_table: cannot write %s\n", argv[1]);
    return 1;
  }
  std::fprintf(out, "// Made by tools/font_table from %s; not to be edited.\n", names.c_str());
  std::fprintf(out, "#include \"console/vga/vga_glyphs.h\"\n\nnamespace vga {\n\n");
  std::fprintf(out, "const uint8_t kVgaGlyphs[256][16] = {\n");
  for (int ch = 0; ch < 256; ++ch) {
    std::fprintf(out, "    {");
    for (int y = 0; y < vga::kGlyphHeight; ++y)
      std::fprintf(out, "0x%02X%s", set.glyphs[ch][y], y < 15 ? ", " : "");
    std::fprintf(out, "},  // %02Xh U+%04X%s\n", ch, kCp437ToUnicode[ch], kept[ch] ? "" : ", never shown");
  }
  std::fprintf(out, "};\n\n}  // namespace vga\n");
  const bool written = std::fclose(out) == 0;

  for (int ch = 0; ch < 256; ++ch) {
    const int f = set.font[ch];
    if (!kept[ch]) continue;
    if (set.origin[ch] == vga::GlyphOrigin::kMissing) {
      std::printf("font_table: %02Xh U+%04X: in no font, drawn as a hollow box\n", ch, kCp437ToUnicode[ch]);
    } else if (set.origin[ch] == vga::GlyphOrigin::kLookAlike) {
      std::printf("font_table: %02Xh U+%04X: a look-alike from %s\n", ch, kCp437ToUnicode[ch],
                  BaseName(argv[first_font + f]).c_str());
    } else if (f > 0) {
      std::printf("font_table: %02Xh U+%04X: from %s\n", ch, kCp437ToUnicode[ch],
                  BaseName(argv[first_font + f]).c_str());
    }
  }
  return written ? 0 : 1;
}
