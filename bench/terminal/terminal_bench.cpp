// What the terminal build costs: bytes per frame through this backend's
// presenter (ANSI colours, the VGA palette in 24-bit colour for the
// terminals that have it, and ANSI colours on a terminal that erases in its
// default colours, as GNU screen does as it comes) and through ncurses for
// the same frames (its ANSI colours), and the program's idle CPU,
// start-to-first-frame time, resident memory and the time from a lone Esc
// to its end on a pty; then the frame loop's cost beside the ncurses
// reader and less (loop_cost.h).
//
// A plain program, not a test: it prints its figures.
#define _XOPEN_SOURCE_EXTENDED 1
#include <fcntl.h>
#include <locale.h>
#include <ncursesw/curses.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <wchar.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/virtual_run.h"
#include "bench_stats.h"
#include "console/cp437.h"
#include "console/terminal/ansi_colour.h"
#include "console/terminal/presenter.h"
#include "loop_cost.h"
#include "ncurses_cells.h"
#include "support/pty.h"

namespace {

using vc::Key;
using Screens = std::vector<vc::Screen>;
using bench::CpuNs;
using bench::Median;
using bench::StatusField;

constexpr double kTickMs = 1000.0 / 70.0;
// How long the program on the pty may take to show its first frame, and to
// end after Esc.
constexpr support::milliseconds kFirstFrameLimit = std::chrono::seconds(20);
constexpr support::milliseconds kExitLimit = std::chrono::seconds(2);

// Bytes to bring the terminal from each screen to the next, for one
// presenter or the other; element i is the cost of showing screens[i].
class Sink {
 public:
  virtual ~Sink() = default;
  virtual size_t Show(const vc::Screen& s) = 0;
};

class OurPresenter : public Sink {
 public:
  explicit OurPresenter(bool direct = false, bool erases_in_colour = true) {
    presenter_.SetTerminalSize(80, 25);
    presenter_.SetDirectColour(direct);
    presenter_.SetErasesInColour(erases_in_colour);
  }
  size_t Show(const vc::Screen& s) override {
    out_->Clear();
    presenter_.Present(s.data(), *out_);
    return out_->size();
  }

 private:
  term::Presenter presenter_;
  std::unique_ptr<term::ByteBuffer> out_ = std::make_unique<term::ByteBuffer>();
};

// ncurses on xterm-256color, writing into a file whose growth is counted,
// with line insertion and deletion allowed so it can scroll.
class Ncurses : public Sink {
 public:
  Ncurses() {
    // Not a terminal: ncurses takes the size from here (xterm-256color's
    // own entry says 24 lines).
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    out_ = tmpfile();
    in_ = fopen("/dev/null", "r");
    screen_ = newterm("xterm-256color", out_, in_);
    set_term(screen_);
    start_color();
    ncurses_cells::InitPairs();
    idlok(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    curs_set(0);
    refresh();
    Grown();
  }
  ~Ncurses() override {
    endwin();
    delscreen(screen_);
    fclose(out_);
    fclose(in_);
  }
  size_t Show(const vc::Screen& s) override {
    ncurses_cells::Put(s);
    refresh();
    return Grown();
  }

 private:
  size_t Grown() {
    fflush(out_);
    struct stat st;
    fstat(fileno(out_), &st);
    const size_t grown = static_cast<size_t>(st.st_size) - size_;
    size_ = static_cast<size_t>(st.st_size);
    return grown;
  }
  FILE* out_;
  FILE* in_;
  SCREEN* screen_;
  size_t size_ = 0;
};

Screens FramesOf(const vc::Script& script) {
  Screens out;
  for (const vc::Frame& f : vc::Run(script).frames) out.push_back(f.cells);
  return out;
}

// The costs of showing screens[from..] after screens[0..from).
std::vector<size_t> Costs(Sink& sink, const Screens& screens, size_t from) {
  std::vector<size_t> costs;
  for (size_t i = 0; i < screens.size(); ++i) {
    const size_t n = sink.Show(screens[i]);
    if (i >= from) costs.push_back(n);
  }
  return costs;
}

struct Case {
  const char* name;
  Screens screens;
  size_t from;  // the first screen whose cost counts
};

void BytesPerFrame() {
  // The one-line scroll over the whole issue: Down held from the top to the
  // end (one frame per line).
  const Screens scroll = FramesOf(vc::Script()
                                      .At(200)
                                      .KeyDown(Key::Down)
                                      .At(200 + 215 * kTickMs)
                                      .KeyUp(Key::Down)
                                      .At(5000)
                                      .Tap(Key::Esc));
  // The five-line glide of End.
  const Screens glide = FramesOf(vc::Script().At(200).Tap(Key::End).At(2000).Tap(Key::Esc));
  // The pointer moved one cell at a time along a body row and down a column.
  vc::Script moves;
  moves.At(200).Tap(Key::PageDown).At(300);
  double t = 400;
  for (int x = 2; x < 78; ++x) moves.At(t += 20).PointerTo(static_cast<uint8_t>(x), 12);
  for (int y = 1; y < 24; ++y) moves.At(t += 20).PointerTo(77, static_cast<uint8_t>(y));
  moves.At(t + 100).Tap(Key::Esc);
  const Screens pointer = FramesOf(moves);

  const Case cases[] = {
      {"first frame", {scroll.front()}, 0},
      {"one-line scroll (median over the issue)", scroll, 2},
      {"five-line glide step (median)", glide, 2},
      {"one-cell pointer move (median)", pointer, 4},
  };
  std::printf("%-42s %10s %10s %10s %10s\n", "bytes per frame", "presenter", "ncurses", "24-bit", "no bce");
  for (const Case& c : cases) {
    OurPresenter ours;
    const double a = Median(Costs(ours, c.screens, c.from));
    OurPresenter direct(true);
    const double d = Median(Costs(direct, c.screens, c.from));
    OurPresenter no_bce(false, false);
    const double e = Median(Costs(no_bce, c.screens, c.from));
    double b;
    {
      Ncurses curses;
      b = Median(Costs(curses, c.screens, c.from));
    }
    std::printf("%-42s %10.1f %10.1f %10.1f %10.1f\n", c.name, a, b, d, e);
  }
}

void Process(const char* program) {
  support::Child child;
  const auto start = std::chrono::steady_clock::now();
  const int master = support::StartOnPty(child, 80, 25, [program] {
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  });
  if (master < 0) {
    std::printf("\n%s could not be started on a pty\n", program);
    return;
  }
  const pid_t pid = child.pid();
  std::string out;
  bool answered = false;
  const auto read_some = [&](int ms) {
    pollfd fd = {master, POLLIN, 0};
    if (poll(&fd, 1, ms) <= 0) return;
    char buf[8192];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return;
    out.append(buf, static_cast<size_t>(n));
    if (!answered && out.find("\x1b[c") != std::string::npos) {
      answered = true;
      const char reply[] = "\x1b[?62;22c";  // a terminal without the keyboard protocol
      ssize_t ignored = write(master, reply, sizeof reply - 1);
      (void)ignored;
    }
  };
  const bool shown = support::WaitUntil([&] { return out.find("\x1b[?2026l") != std::string::npos; },
                                        kFirstFrameLimit, [&] { read_some(1000); });
  if (!shown) {
    std::printf("\n%s showed no frame in time\n", program);
    close(master);
    return;
  }
  const double first_frame_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // Settle, then ten idle seconds.
  for (int i = 0; i < 20; ++i) read_some(10);
  const uint64_t cpu0 = CpuNs(pid);
  const auto idle0 = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - idle0 < std::chrono::seconds(10)) read_some(100);
  const uint64_t cpu1 = CpuNs(pid);
  const double idle_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - idle0).count();
  const std::string rss = StatusField(pid, "VmRSS");
  const std::string hwm = StatusField(pid, "VmHWM");
  const char esc = 0x1B;
  const auto esc_at = std::chrono::steady_clock::now();
  ssize_t ignored = write(master, &esc, 1);
  (void)ignored;
  // The farewell is the last thing written: the Esc has been taken by then.
  const size_t before_esc = out.size();
  const auto esc_limit = esc_at + kExitLimit;
  while (out.find("Quillmor.....", before_esc) == std::string::npos &&
         std::chrono::steady_clock::now() < esc_limit)
    read_some(1);
  const double esc_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - esc_at).count();
  support::WaitUntil([&] { return !child.Running(); }, kExitLimit, [&] { read_some(10); });
  std::printf("\n%-42s %10.2f ms\n", "start to first frame", first_frame_ms);
  std::printf("%-42s %10.4f %% of a core (%.3f ms CPU in %.1f s)\n", "CPU while idle",
              (cpu1 - cpu0) / 1e7 / idle_s, (cpu1 - cpu0) / 1e6, idle_s);
  std::printf("%-42s %10s (peak %s)\n", "resident memory", rss.c_str(), hwm.c_str());
  std::printf("%-42s %10.2f ms\n", "lone Esc to the farewell", esc_ms);
  close(master);
}

}  // namespace

int main(int argc, char** argv) {
  setlocale(LC_ALL, "C.UTF-8");
  // The program measured, and another build of it to measure beside it.
  const char* program = argc > 1 ? argv[1] : QUILLMOR_TERMINAL_PROGRAM;
  const char* baseline = argc > 2 ? argv[2] : nullptr;
  BytesPerFrame();
  Process(program);
  loop_cost::CpuPerFrame(program, QUILLMOR_NCURSES_READER, baseline);
  loop_cost::EscToExit(program, QUILLMOR_NCURSES_READER, baseline);
  loop_cost::SystemCallsPerFrame(program);
  if (baseline) loop_cost::SystemCallsPerFrame(baseline);
  loop_cost::StartToFirstFrame(program, QUILLMOR_ISSUE_TEXT, baseline);
  return 0;
}
