// The reader's pace in DOSBox at a fixed speed, as a user sees it: Down
// held for a while from the top, then the End glide from the top, each
// read back from screenshots.
//
// Each screenshot is matched with the virtual console's frames for the same
// input, which gives the top line it shows (the held key) or its step of
// the glide; a straight line fitted through (time, value) gives the lines
// or the glide steps per second. Screenshots take tens of milliseconds, so
// a single reading is rough, and the fit over many is not.
//
// Usage: dos_pace_bench CYCLES [SECONDS_HELD [DIR]]; prints the figures.
// DIR holds QUILLMOR.COM and GLYPHS.COM (the dos preset's build folder by
// default).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/virtual_run.h"
#include "console/cell_store.h"
#include "support/process.h"
#include "tests/dos/dosbox_session.h"
#include "tests/dos/screen_decoder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vc::Key;
using vc::Script;

constexpr double kRefreshHz = 70.086;  // the VGA 80x25 text mode's refresh
constexpr auto kLimit = std::chrono::seconds(40);

struct Sample {
  double seconds;  // since the key went down, at the middle of the shot
  int value;
};

// The slope of the least-squares line through the samples.
double Slope(const std::vector<Sample>& samples) {
  double n = 0, st = 0, sv = 0, stt = 0, stv = 0;
  for (const Sample& s : samples) {
    n += 1;
    st += s.seconds;
    sv += s.value;
    stt += s.seconds * s.seconds;
    stv += s.seconds * s.value;
  }
  const double d = n * stt - st * st;
  return d > 0 ? (n * stv - st * sv) / d : 0;
}

class PaceBench {
 public:
  bool Boot(int cycles, const fs::path& programs) {
    const std::string speed = "config -set \"cpu cycles=fixed " + std::to_string(cycles) + "\"";
    std::string why;
    if (!session_.Boot(programs, {"QUILLMOR.COM", "GLYPHS.COM"}, {speed}, {"QUILLMOR"}, &decoder_, kLimit,
                       &why)) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return false;
    }
    return WaitFor(Index(vc::Run(Script().At(1000).Tap(Key::Esc)), false), 1);
  }

  // Down held for seconds from the top: the lines moved and the rate.
  void HeldDown(double seconds) {
    const std::map<vc::Screen, int> by_pos =
        Index(vc::Run(Script().At(100).KeyDown(Key::Down).At(20000).KeyUp(Key::Down).At(21000).Tap(Key::Esc)),
              false);
    std::vector<Sample> samples;
    session_.KeyDown("Down");
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
      const Sample s = Shot(by_pos, start, true);
      if (s.value > 1 && s.value < last_top_) samples.push_back(s);
    }
    session_.KeyUp("Down");
    const int end = Settled(by_pos);
    std::printf("Down held %.1f s: %d lines (to top line %d); %.1f lines a second from %zu shots\n", seconds,
                end - 1, end, Slope(samples), samples.size());
  }

  // Home back to the top, then End: the glide's steps a second and its
  // length in refreshes.
  void EndGlide() {
    Tap("Home");
    const vc::RunResult ref =
        vc::Run(Script().At(100).KeyDown(Key::End).At(150).KeyUp(Key::End).At(5000).Tap(Key::Esc));
    const std::map<vc::Screen, int> by_step = Index(ref, true);
    // The glide's steps: from the last frame at the top to the first at the
    // end (the frames after it show the same screen).
    int first = 0;
    int last = 0;
    for (size_t i = 0; i < ref.frames.size(); ++i) {
      if (ref.frames[i].pos == 1) first = static_cast<int>(i);
      if (ref.frames[i].pos == last_top_ && last == 0) last = static_cast<int>(i);
    }
    const int steps = last - first;
    if (!WaitFor(by_step, first)) {
      std::printf("End glide: the view did not come back to the top\n");
      return;
    }
    std::vector<Sample> samples;
    session_.KeyDown("End");
    const auto start = Clock::now();
    session_.KeyUp("End");
    int value = first;
    while (value < last && Clock::now() - start < std::chrono::seconds(10)) {
      const Sample s = Shot(by_step, start, true);
      value = s.value;
      if (s.value > first && s.value < last) samples.push_back(s);
    }
    const double rate = Slope(samples);
    std::printf("End glide: %d steps at %.1f a second from %zu shots: %.1f refreshes (%.0f ms)\n", steps,
                rate, samples.size(), rate > 0 ? steps * kRefreshHz / rate : 0.0,
                rate > 0 ? 1000.0 * steps / rate : 0.0);
  }

 private:
  // The reference's frames by their screen: the top line, or the frame's
  // number (0 the first; the last of frames that look the same) when
  // by_order.
  std::map<vc::Screen, int> Index(const vc::RunResult& run, bool by_order) {
    std::map<vc::Screen, int> index;
    for (size_t i = 0; i < run.frames.size(); ++i) {
      index.insert_or_assign(decoder_.Canonical(run.frames[i].cells),
                             by_order ? static_cast<int>(i) : run.frames[i].pos);
      last_top_ = std::max(last_top_, static_cast<int>(run.frames[i].pos));
    }
    return index;
  }

  // One screenshot's value: that of the frame it shows, or when nearest,
  // of the frame it is nearest to within half the screen (a picture taken
  // while a frame was being drawn shows parts of two); else -1.
  Sample Shot(const std::map<vc::Screen, int>& index, Clock::time_point start, bool nearest = false) {
    const auto before = Clock::now();
    const vc::Screen screen = decoder_.Decode(session_.Screenshot());
    const auto after = Clock::now();
    const double at = std::chrono::duration<double>((before - start) + (after - before) / 2).count();
    const auto it = index.find(screen);
    if (it != index.end() || !nearest) return Sample{at, it == index.end() ? -1 : it->second};
    int best_value = -1;
    int best_count = kCellCount / 2;
    for (const auto& [cells, value] : index) {
      int count = 0;
      for (int i = 0; i < kCellCount; ++i) count += cells[i] != screen[i];
      if (count < best_count) {
        best_count = count;
        best_value = value;
      }
    }
    return Sample{at, best_value};
  }

  // Waits until a screenshot shows the frame of value wanted.
  bool WaitFor(const std::map<vc::Screen, int>& index, int wanted) {
    const auto deadline = Clock::now() + kLimit;
    while (Clock::now() < deadline) {
      if (Shot(index, Clock::now()).value == wanted) return true;
    }
    return false;
  }

  // The value once three shots in a row show the same frame; -1 when none
  // does within the limit.
  int Settled(const std::map<vc::Screen, int>& index) {
    int last = -1;
    int same = 0;
    const auto deadline = Clock::now() + kLimit;
    while (same < 3 && Clock::now() < deadline) {
      const int value = Shot(index, Clock::now()).value;
      if (value < 0) {
        same = 0;
        continue;
      }
      same = value == last ? same + 1 : 1;
      last = value;
    }
    return same >= 3 ? last : -1;
  }

  void Tap(const std::string& key) { session_.Press(key, std::chrono::milliseconds(80)); }

  dos_e2e::DosBoxSession session_;
  dos_e2e::ScreenDecoder decoder_;
  int last_top_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::atoi(argv[1]) <= 0) {
    std::fprintf(stderr, "usage: %s CYCLES [SECONDS_HELD [DIR]]\n", argv[0]);
    return 2;
  }
  const int cycles = std::atoi(argv[1]);
  const double held = argc > 2 ? std::atof(argv[2]) : 2.0;
  PaceBench bench;
  if (!bench.Boot(cycles, argc > 3 ? fs::path(argv[3]) : fs::path(QUILLMOR_DOS_BUILD_DIR))) return 1;
  std::printf("cycles=fixed %d\n", cycles);
  bench.HeldDown(held);
  bench.EndGlide();
  return 0;
}
