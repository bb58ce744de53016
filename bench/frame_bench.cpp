// The cost of one DrawFrame on the virtual console: the retrace wait is a
// step of the virtual clock, so this is the drawing itself.
#include <benchmark/benchmark.h>

#include "console/virtual/virtual_console.h"
#include "document/line_table.h"
#include "viewer/viewer_session.h"

namespace {

void BM_DrawFrame(benchmark::State& state) {
  LoadIssue();
  vc::SetIdlePointer(20, 23);
  ViewerSession session;
  session.state() = ViewerState{1, 1, 20, 23, 20, 23};
  int16_t pos = 1;
  for (auto _ : state) {
    session.state().Pos = pos;
    session.DrawFrame();
    pos = static_cast<int16_t>(pos == 203 ? 1 : pos + 1);
  }
  ReleaseLines();
}
BENCHMARK(BM_DrawFrame);

}  // namespace

BENCHMARK_MAIN();
