// The pictures the web page must show: for each scenario of the web
// end-to-end test, the virtual console's run of the same input, every
// distinct screen of it drawn as the window build draws it (the same VGA
// picture code, in the canvas's R, G, B, A bytes).
//
// Usage: web_oracle OUTPUT_DIR
// Writes OUTPUT_DIR/NAME.json for each scenario, listing its screens in the
// order the run showed them ({"pos", "kind": frame, pause or final,
// "file"}), and each screen as OUTPUT_DIR/NAME-NNN.rgba.z, the 720x400
// picture's bytes in one zlib stream.
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/virtual_run.h"
#include "console/cell_store.h"
#include "console/vga/screen_picture.h"
#include "console/vga/text_picture.h"

namespace {

using vc::Key;
using vc::Script;

struct Scenario {
  const char* name;
  Script script;
};

// The same input as the page is given, on the virtual clock.
// clang-format off
std::vector<Scenario> Scenarios() {
  return {
      {"farewell", Script().At(100).Tap(Key::Esc)},
      {"down", Script().At(0).KeyDown(Key::Down).At(4000).KeyUp(Key::Down).At(5000).Tap(Key::Esc)},
      {"glides", Script()
                     .At(100).KeyDown(Key::End).At(200).KeyUp(Key::End)
                     .At(2000).KeyDown(Key::Home).At(2100).KeyUp(Key::Home)
                     .At(4000).Tap(Key::Esc)},
      {"jump", Script().At(100).PointerTo(20, 23).At(500).LeftDown().At(1500).LeftUp().At(3000).Tap(Key::Esc)},
      {"right", Script().At(100).PointerTo(20, 4).At(500).RightDown().At(1500).RightUp().At(3000).Tap(Key::Esc)},
      {"edges", Script().At(100).PointerTo(0, 12).At(200).PointerTo(79, 24).At(300).PointerTo(40, 0)
                    .At(400).Tap(Key::Esc)},
      {"bar", Script().At(100).PointerTo(40, 24).At(500).LeftDown().At(1500).LeftUp().At(3000).Tap(Key::Esc)},
      {"scaled", Script().At(100).PointerTo(20, 23).At(200).PointerTo(60, 5).At(300).Tap(Key::Esc)},
  };
}
// clang-format on

struct Writer {
  std::string dir;
  std::string name;
  std::string json = "[";
  std::vector<std::vector<uint32_t>> written;
  bool ok = true;

  void Add(const uint32_t* pixels, int pos, const char* kind) {
    const size_t count = vga::kPictureWidth * vga::kPictureHeight;
    std::vector<uint32_t> picture(pixels, pixels + count);
    for (const auto& w : written) {
      if (w == picture) return;  // shown before: the page's screen is one of a set
    }
    char file[64];
    std::snprintf(file, sizeof file, "%s-%03zu.rgba.z", name.c_str(), written.size());
    // Packed fast rather than small: the files live for one test run, and
    // the tightest packing of some four hundred pictures took most of a
    // minute on a loaded machine, the test waiting on it before its first
    // page.
    uLongf size = compressBound(count * 4);
    std::vector<Bytef> packed(size);
    const Bytef* bytes = reinterpret_cast<const Bytef*>(picture.data());
    ok &= compress2(packed.data(), &size, bytes, count * 4, Z_BEST_SPEED) == Z_OK;
    FILE* out = std::fopen((dir + "/" + file).c_str(), "wb");
    ok &= out != nullptr && std::fwrite(packed.data(), 1, size, out) == size;
    if (out != nullptr) ok &= std::fclose(out) == 0;
    char entry[160];
    std::snprintf(entry, sizeof entry, "%s\n {\"pos\": %d, \"kind\": \"%s\", \"file\": \"%s\"}",
                  written.empty() ? "" : ",", pos, kind, file);
    json += entry;
    written.push_back(std::move(picture));
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: web_oracle OUTPUT_DIR\n");
    return 2;
  }
  std::vector<uint32_t> pixels(vga::kPictureWidth * vga::kPictureHeight);
  for (const Scenario& s : Scenarios()) {
    const vc::RunResult run = vc::Run(s.script);
    if (run.exit_code != 0 || run.script_ran_out || run.cursor_shapes.empty()) {
      std::fprintf(stderr, "web_oracle: the run of %s did not end by Esc\n", s.name);
      return 1;
    }
    Writer w;
    w.dir = argv[1];
    w.name = s.name;
    // During the run the cursor has the shape StartUp asked for; the
    // farewell shows the last one requested, where the text device left it.
    vga::ScreenPicture during(pixels.data(), vga::kRgbaBytes);
    during.SetCursorShape(run.cursor_shapes.front().start, run.cursor_shapes.front().end);
    // Frames and pauses in the order they happened.
    size_t p = 0;
    for (const vc::Frame& f : run.frames) {
      for (; p < run.pauses.size() && run.pauses[p].at_us < f.at_us; ++p) {
        during.Update(run.pauses[p].cells.data());
        w.Add(during.pixels(), -1, "pause");
      }
      during.Update(f.cells.data());
      w.Add(during.pixels(), f.pos, "frame");
    }
    vga::ScreenPicture after(pixels.data(), vga::kRgbaBytes);
    after.SetCursorShape(run.cursor_shapes.back().start, run.cursor_shapes.back().end);
    after.MoveCursor(run.cursor_col, run.cursor_row);
    after.Update(run.final_screen.data());
    w.Add(after.pixels(), -1, "final");
    w.json += "\n]\n";
    FILE* out = std::fopen((w.dir + "/" + s.name + ".json").c_str(), "w");
    w.ok &= out != nullptr && std::fputs(w.json.c_str(), out) >= 0;
    if (out != nullptr) w.ok &= std::fclose(out) == 0;
    if (!w.ok) {
      std::fprintf(stderr, "web_oracle: cannot write %s in %s\n", s.name, argv[1]);
      return 1;
    }
  }
  return 0;
}
