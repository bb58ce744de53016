// Writes the program's icon for the desktop, from its drawing
// (console/vga/icon.h), in the layout of the hicolor icon theme: the SVG
// and PNG pictures of every size a desktop asks for.
//
// Usage: make_icons FOLDER SIZE...
//   writes FOLDER/scalable/apps/quillmor.svg and, for each SIZE N (1 to
//   1024), FOLDER/NxN/apps/quillmor.png, making the folders.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/vga/icon.h"
#include "console/vga_palette.h"
#include "tools/file_io.h"
#include "tools/render_png/png_writer.h"

namespace {

constexpr int kLargestSize = 1024;

// The drawing as SVG: one rectangle each, in the grid's own units.
std::string Svg() {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
                    std::to_string(vga::kIconGrid) + " " + std::to_string(vga::kIconGrid) + "\">";
  for (const vga::IconRect& r : vga::kIcon) {
    char fill[8];
    std::snprintf(fill, sizeof fill, "#%06x", static_cast<unsigned>(kVgaPalette[r.colour & 0x0F]));
    svg += "<rect";
    if (r.x != 0) svg += " x=\"" + std::to_string(r.x) + "\"";
    if (r.y != 0) svg += " y=\"" + std::to_string(r.y) + "\"";
    svg += " width=\"" + std::to_string(r.width) + "\" height=\"" + std::to_string(r.height) + "\" fill=\"" +
           fill + "\"/>";
  }
  return svg + "</svg>\n";
}

std::vector<uint8_t> Png(int size) {
  std::vector<uint32_t> argb(static_cast<size_t>(size) * size);
  vga::DrawIcon(argb.data(), size);
  std::vector<uint8_t> rgb;
  rgb.reserve(argb.size() * 3);
  for (const uint32_t p : argb) rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
  return render_png::EncodePng(size, size, rgb);
}

bool Write(const std::string& path, const void* data, size_t size) {
  std::error_code ignored;  // a folder that cannot be made fails the write
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  if (tools::WriteFile(path.c_str(), data, size)) return true;
  std::perror(("make_icons: " + path).c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 2; i < argc; ++i) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    if (*end != '\0' || size < 1 || size > kLargestSize) {
      std::fprintf(stderr, "make_icons: a size is a number from 1 to %d, not \"%s\"\n", kLargestSize,
                   argv[i]);
      return 2;
    }
    sizes.push_back(static_cast<int>(size));
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_icons FOLDER SIZE...\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::string svg = Svg();
  if (!Write(folder + "/scalable/apps/quillmor.svg", svg.data(), svg.size())) return 1;
  for (const int size : sizes) {
    const std::vector<uint8_t> png = Png(size);
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    if (!Write(folder + "/" + name + "/apps/quillmor.png", png.data(), png.size())) return 1;
  }
  return 0;
}
