// The presenter's own time for the frames a held Down brings (one body
// line scrolled a frame), and for a frame that changes nothing: the
// reader's user time per frame on a terminal, without the terminal.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/virtual_run.h"
#include "console/terminal/presenter.h"
#include "console/virtual/virtual_console.h"

namespace {

using vc::Key;

constexpr double kTickMs = 1000.0 / 70.0;

// The frames of Down held from the top to the end, one a line.
const std::vector<vc::Screen>& ScrollFrames() {
  static const std::vector<vc::Screen> frames = [] {
    std::vector<vc::Screen> out;
    const vc::Script script = vc::Script()
                                  .At(200)
                                  .KeyDown(Key::Down)
                                  .At(200 + 215 * kTickMs)
                                  .KeyUp(Key::Down)
                                  .At(5000)
                                  .Tap(Key::Esc);
    for (const vc::Frame& f : vc::Run(script).frames) out.push_back(f.cells);
    return out;
  }();
  return frames;
}

void Present(benchmark::State& state, bool moving) {
  const std::vector<vc::Screen>& frames = ScrollFrames();
  term::Presenter presenter;
  presenter.SetTerminalSize(80, 25);
  auto out = std::make_unique<term::ByteBuffer>();
  presenter.Present(frames[0].data(), *out);
  size_t i = 0;
  for (auto _ : state) {
    if (moving) i = i + 1 == frames.size() ? 1 : i + 1;
    out->Clear();
    presenter.Present(frames[i].data(), *out);
    benchmark::DoNotOptimize(out->size());
  }
}

void BM_PresentOneLineScroll(benchmark::State& state) { Present(state, true); }
void BM_PresentUnchanged(benchmark::State& state) { Present(state, false); }
BENCHMARK(BM_PresentOneLineScroll);
BENCHMARK(BM_PresentUnchanged);

}  // namespace

BENCHMARK_MAIN();
