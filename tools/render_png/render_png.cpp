// Renders a virtual-console screen to a PNG file with the window build's
// font and palette: the pictures of the README come from here.
//
// Usage: render_png OUTPUT.png [--scale N] [--cells FILE | STEP...]
//   --cells FILE   a screen of 2,000 cells, two bytes each (character,
//                  then attribute), row after row, as in the PC's text memory
//   STEP           input for a run of the reader on the virtual console,
//                  100 ms apart; the picture is the last frame drawn:
//     move:C,R       the pointer to column C, row R (0-based cells)
//     click:C,R      the pointer there and a left click
//     right          a right click
//     key:NAME       a tap of up, down, pgup, pgdn, home or end
//     hold:NAME:MS   that key held for MS milliseconds
//     wait:MS        nothing for MS milliseconds
//     pause          the picture is the screen of the first pause instead
//                    (the heading flash after a click on a contents entry)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/virtual_run.h"
#include "console/key_flags.h"
#include "console/vga/text_picture.h"
#include "png_writer.h"
#include "tools/file_io.h"

namespace {

constexpr double kStepGapMs = 100;

bool KeyNamed(const std::string& name, vc::Key* key) {
  for (const KeyEntry& k : kKeyTable) {
    if (name == k.name) {
      *key = k.key;
      return true;
    }
  }
  return false;
}

int Usage() {
  std::fprintf(stderr,
               "usage: render_png OUTPUT.png [--scale N] [--cells FILE | STEP...]\n"
               "steps: move:C,R click:C,R right key:NAME hold:NAME:MS wait:MS pause\n");
  return 2;
}

// What the command line asks for.
struct Request {
  std::string output;
  int scale = 1;
  std::string cells_file;
  bool want_pause = false;
  vc::Script script;
  double at = 0;  // the time of the last step, ms
};

// Reads the command line into request; false, with a message, for one that
// is not understood.
bool ParseArguments(int argc, char** argv, Request* request) {
  if (argc < 2) return false;
  request->output = argv[1];
  vc::Script& script = request->script;
  double& at = request->at;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    int c, r, ms;
    char name[16];
    if (arg == "--scale" && i + 1 < argc) {
      request->scale = std::atoi(argv[++i]);
      if (request->scale < 1) return false;
      continue;
    }
    if (arg == "--cells" && i + 1 < argc) {
      request->cells_file = argv[++i];
      continue;
    }
    at += kStepGapMs;
    script.At(at);
    vc::Key key;
    if (std::sscanf(arg.c_str(), "move:%d,%d", &c, &r) == 2) {
      script.PointerTo(static_cast<uint8_t>(c), static_cast<uint8_t>(r));
    } else if (std::sscanf(arg.c_str(), "click:%d,%d", &c, &r) == 2) {
      script.Click(static_cast<uint8_t>(c), static_cast<uint8_t>(r));
    } else if (arg == "right") {
      script.RightDown();
      at += 1;
      script.At(at).RightUp();
    } else if (std::sscanf(arg.c_str(), "key:%15s", name) == 1 && KeyNamed(name, &key)) {
      script.Tap(key);
    } else if (std::sscanf(arg.c_str(), "hold:%15[a-z]:%d", name, &ms) == 2 && KeyNamed(name, &key)) {
      script.KeyDown(key);
      at += ms;
      script.At(at).KeyUp(key);
    } else if (std::sscanf(arg.c_str(), "wait:%d", &ms) == 1) {
      at += ms;
    } else if (arg == "pause") {
      request->want_pause = true;
    } else {
      std::fprintf(stderr, "render_png: unknown step %s\n", arg.c_str());
      return false;
    }
  }
  return true;
}

// The screen to draw: the cells file's, or the one the run leaves; false,
// with a message, when there is none.
bool ReadScreen(Request& request, vc::Screen* screen) {
  if (!request.cells_file.empty()) {
    std::string bytes;
    if (!tools::ReadFile(request.cells_file.c_str(), &bytes) || bytes.size() != screen->size() * 2) {
      std::fprintf(stderr, "render_png: %s is not 4,000 bytes of cells\n", request.cells_file.c_str());
      return false;
    }
    for (size_t i = 0; i < screen->size(); ++i) {
      (*screen)[i] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                           static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    }
    return true;
  }
  request.script.At(request.at + kStepGapMs).Tap(vc::Key::Esc);
  const vc::RunResult run = vc::Run(request.script);
  if (request.want_pause) {
    if (run.pauses.empty()) {
      std::fprintf(stderr, "render_png: the run made no pause\n");
      return false;
    }
    *screen = run.pauses.front().cells;
    return true;
  }
  if (run.frames.empty()) return false;
  *screen = run.frames.back().cells;
  return true;
}

// The screen's VGA picture, each pixel a scale x scale square, as PNG bytes.
std::vector<uint8_t> EncodePicture(const vc::Screen& screen, int scale) {
  std::vector<uint32_t> pixels(vga::kPictureWidth * vga::kPictureHeight);
  vga::DrawCells(screen.data(), pixels.data(), vga::kPictureWidth);
  const int w = vga::kPictureWidth * scale;
  const int h = vga::kPictureHeight * scale;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t p = pixels[(y / scale) * vga::kPictureWidth + x / scale];
      uint8_t* o = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      o[0] = static_cast<uint8_t>(p >> 16);
      o[1] = static_cast<uint8_t>(p >> 8);
      o[2] = static_cast<uint8_t>(p);
    }
  }
  return render_png::EncodePng(w, h, rgb);
}

// Writes the bytes to the file at path; false, with a message, when it cannot.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  const bool written = tools::WriteFile(path.c_str(), bytes.data(), bytes.size());
  if (!written) std::fprintf(stderr, "render_png: cannot write %s\n", path.c_str());
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  Request request;
  if (!ParseArguments(argc, argv, &request)) return Usage();
  vc::Screen screen{};
  if (!ReadScreen(request, &screen)) return 1;
  return WriteFile(request.output, EncodePicture(screen, request.scale)) ? 0 : 1;
}
