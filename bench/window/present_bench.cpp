// The cost of presenting one frame at scale 1: the cells become pixels and
// the pixels go up into the renderer's texture; and the whole present with
// the copy to the window (vsync off, so the display's refresh is not what is
// measured). Uses the display in DISPLAY, else SDL's off-screen driver.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "app/virtual_run.h"
#include "console/vga/text_picture.h"

namespace {

// Two frames that differ in every body row: the first page and the next.
struct Frames {
  vc::Screen a, b;
};

const Frames& TwoFrames() {
  static const Frames frames = [] {
    const vc::RunResult r = vc::Run(
        vc::Script().At(0).KeyDown(vc::Key::Down).At(20).KeyUp(vc::Key::Down).At(100).Tap(vc::Key::Esc));
    return Frames{r.frames.front().cells, r.frames.back().cells};
  }();
  return frames;
}

struct Video {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  bool ok = false;

  Video() {
    if (std::getenv("DISPLAY") == nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetMainReady();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    window = SDL_CreateWindow("bench", 0, 0, vga::kPictureWidth, vga::kPictureHeight, 0);
    if (window == nullptr) return;
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer == nullptr) return;
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                vga::kPictureWidth, vga::kPictureHeight);
    ok = texture != nullptr;
  }
  ~Video() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

Video& TheVideo() {
  static Video video;
  return video;
}

void BM_CellsToPixels(benchmark::State& state) {
  const Frames& f = TwoFrames();
  std::vector<uint32_t> pixels(vga::kPictureWidth * vga::kPictureHeight);
  bool flip = false;
  for (auto _ : state) {
    vga::DrawCells((flip ? f.b : f.a).data(), pixels.data(), vga::kPictureWidth);
    benchmark::DoNotOptimize(pixels.data());
    flip = !flip;
  }
}
BENCHMARK(BM_CellsToPixels);

// Cells to pixels and the upload, then (whole) the copy into the window and
// the present.
void Present(benchmark::State& state, bool whole) {
  Video& v = TheVideo();
  if (!v.ok) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  const Frames& f = TwoFrames();
  std::vector<uint32_t> pixels(vga::kPictureWidth * vga::kPictureHeight);
  bool flip = false;
  for (auto _ : state) {
    vga::DrawCells((flip ? f.b : f.a).data(), pixels.data(), vga::kPictureWidth);
    SDL_UpdateTexture(v.texture, nullptr, pixels.data(), vga::kPictureWidth * 4);
    if (whole) {
      SDL_RenderClear(v.renderer);
      SDL_RenderCopy(v.renderer, v.texture, nullptr, nullptr);
      SDL_RenderPresent(v.renderer);
    }
    flip = !flip;
  }
  SDL_RendererInfo info;
  SDL_GetRendererInfo(v.renderer, &info);
  state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + "/" + info.name);
}

void BM_CellsToPixelsAndUpload(benchmark::State& state) { Present(state, false); }
BENCHMARK(BM_CellsToPixelsAndUpload);

// The same, drawing straight into the streaming texture's own buffer.
void BM_CellsIntoLockedTexture(benchmark::State& state) {
  Video& v = TheVideo();
  if (!v.ok) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  const Frames& f = TwoFrames();
  bool flip = false;
  for (auto _ : state) {
    void* pixels;
    int pitch;
    SDL_LockTexture(v.texture, nullptr, &pixels, &pitch);
    vga::DrawCells((flip ? f.b : f.a).data(), static_cast<uint32_t*>(pixels), pitch / 4);
    SDL_UnlockTexture(v.texture);
    flip = !flip;
  }
}
BENCHMARK(BM_CellsIntoLockedTexture);

void BM_WholePresent(benchmark::State& state) { Present(state, true); }
BENCHMARK(BM_WholePresent);

}  // namespace

BENCHMARK_MAIN();
