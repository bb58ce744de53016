/*
 * Starts each program under test as a child on a pseudo-terminal, sends it keys as a terminal
 * would, and prints medians or per-frame figures. OnPty holds the child, the pty's master end and
 * all output read so far, and that output grows only while one of its methods pumps. Readiness and
 * frame counts both come from searching it for marker sequences. A run goes in a fixed order: wait
 * for the first frame, mostly let the program settle, take the starting figures, send keys while
 * pumping, take the closing figures, then end the program.
 */
#include "loop_cost.h"

#include <poll.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/temp_folder.h"

namespace loop_cost {

namespace {

using Clock = std::chrono::steady_clock;
using bench::CpuNs;
using bench::Median;
using std::chrono::milliseconds;

// The end of the reader's every frame (its synchronized update), and the
// answer a terminal without the keyboard protocol gives to its queries.
constexpr char kFrameEnd[] = "\x1b[?2026l";
constexpr char kAttributesQuery[] = "\x1b[c";
constexpr char kAttributesAnswer[] = "\x1b[?62;22c";
// Arrows in the ESC O form, which is what the xterm-256color terminal description lists for them,
// so an ncurses program with keypad on reads them as KEY_DOWN and KEY_UP.
constexpr char kDown[] = "\x1bOB";
constexpr char kUp[] = "\x1bOA";
constexpr char kEsc[] = "\x1b";
// What less is told to show as its prompt, to know its first screen done.
constexpr char kLessPrompt[] = "QUILLMORBENCHPROMPT";
constexpr milliseconds kStartLimit(20000);
constexpr int kCpuRounds = 5;
constexpr int kStarts = 30;
constexpr int kEscRounds = 9;
constexpr milliseconds kExitLimit(3000);

// A program on an 80x25 pty, its output kept.
class OnPty {
 public:
  explicit OnPty(std::vector<std::string> argv) {
    // Read before the child is started, so that a start-up time includes making the process and
    // its exec.
    start_ = Clock::now();
    master_ = support::StartOnPty(child_, 80, 25, [argv] {
      setenv("TERM", "xterm-256color", 1);
      // These variables can change less's options and filter its input, so the user's own settings
      // must not reach the measured run.
      unsetenv("LESS");
      unsetenv("LESSOPEN");
      unsetenv("LESSCLOSE");
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      // Reached only when execvp fails; _exit leaves without running exit handlers or flushing
      // stdio buffers copied from the parent.
      _exit(127);
    });
  }
  ~OnPty() {
    // This body runs before the members are destroyed, so the pty is closed before child_ goes.
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return master_ >= 0; }
  pid_t pid() const { return child_.pid(); }
  Clock::time_point start() const { return start_; }
  const std::string& out() const { return out_; }

  // Reads what comes within ms, answering the attributes query.
  void Pump(int ms) {
    pollfd fd = {master_, POLLIN, 0};
    // A timeout and a poll error both return with out_ unchanged, so callers must keep their own
    // deadline.
    if (poll(&fd, 1, ms) <= 0) return;
    char buf[16384];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return;
    out_.append(buf, static_cast<size_t>(n));
    // The search covers all output, not just this read, so a query split between two reads is
    // still found; answered_ keeps the reply to one.
    if (!answered_ && out_.find(kAttributesQuery) != std::string::npos) {
      answered_ = true;
      Send(kAttributesAnswer);
    }
  }
  // Pumps until the output holds `text` (true) or the limit passes.
  bool PumpUntil(const std::string& text, milliseconds limit) {
    // The search starts at the first byte ever read, so text that came earlier counts at once.
    // This suits waiting for a first frame, not for a later one.
    const Clock::time_point until = Clock::now() + limit;
    while (out_.find(text) == std::string::npos) {
      if (Clock::now() >= until) return false;
      Pump(5);
    }
    return true;
  }
  void PumpFor(milliseconds span) {
    const Clock::time_point until = Clock::now() + span;
    while (Clock::now() < until) Pump(5);
  }
  void Send(const std::string& bytes) {
    ssize_t ignored = write(master_, bytes.data(), bytes.size());
    (void)ignored;
  }
  // Sends `bytes` and waits for the program to end: the milliseconds it
  // took, -1 when it did not end in time.
  double MsToExit(const std::string& bytes) {
    const Clock::time_point sent = Clock::now();
    Send(bytes);
    while (child_.Running()) {
      if (Clock::now() >= sent + kExitLimit) return -1;
      // Pumping keeps the pty drained, so the program cannot block on its last output. The wait is
      // 1 ms, not the 5 used elsewhere, because it bounds how late the end is noticed.
      Pump(1);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
  }
  // Sends `bytes` and waits for the program to end.
  bool End(const std::string& bytes) {
    Send(bytes);
    const Clock::time_point until = Clock::now() + kExitLimit;
    while (child_.Running()) {
      if (Clock::now() >= until) return false;
      Pump(5);
    }
    return true;
  }

 private:
  support::Child child_;
  int master_ = -1;
  Clock::time_point start_;
  std::string out_;
  bool answered_ = false;
};

// Counts matches that do not overlap, starting at offset `from`. `what` must not be empty, or the
// search would not move on.
size_t Count(const std::string& text, const std::string& what, size_t from = 0) {
  size_t n = 0;
  for (size_t at = text.find(what, from); at != std::string::npos; at = text.find(what, at + what.size()))
    ++n;
  return n;
}

// Sends the keys at their times (ms from now), pumping between them.
void Play(OnPty& p, const std::vector<std::pair<double, const char*>>& keys) {
  // Every key is timed from this one instant, so a key sent late does not delay those after it.
  // The keys must be in order of time.
  const Clock::time_point t0 = Clock::now();
  for (const auto& [at_ms, key] : keys) {
    const Clock::time_point when = t0 + std::chrono::microseconds(static_cast<int64_t>(at_ms * 1000));
    while (Clock::now() < when) {
      const auto left = std::chrono::duration_cast<milliseconds>(when - Clock::now()).count();
      // The cast drops the fraction: with 14.28 ms left it waits 14, then polls with 0 until the
      // moment comes. The floor of 0 matters because a negative timeout would make poll wait
      // without limit.
      p.Pump(static_cast<int>(std::max<int64_t>(0, left)));
    }
    p.Send(key);
  }
}

// CPU of the program per frame for 700 events at 70 a second (100 Downs,
// 100 Ups, ...: every one moves the view); frames counted from its output
// when it marks them, else one per event.
double CpuPerFrameOnce(const std::vector<std::string>& argv, bool marks_frames, size_t* frames_out) {
  OnPty p(argv);
  if (!p.ok()) return 0;
  if (marks_frames) {
    if (!p.PumpUntil(kFrameEnd, kStartLimit)) return 0;
  } else {
    // This program marks no frames, so a fixed wait stands in for its first one.
    p.PumpFor(milliseconds(300));
  }
  p.PumpFor(milliseconds(300));
  std::vector<std::pair<double, const char*>> keys;
  // Event 100 falls at 1428.6 ms and is the first Up; event 699, a Down, falls at 9985.7 ms.
  for (int i = 0; i < 700; ++i) keys.push_back({i * 1000.0 / 70, (i / 100) % 2 ? kUp : kDown});
  // Offset and CPU are both taken after the settling time, so start-up work and start-up frames
  // stay out of the figure.
  const size_t from = p.out().size();
  const uint64_t cpu0 = CpuNs(p.pid());
  Play(p, keys);
  // Lets the frames of the last keys be drawn and read before the closing CPU figure is taken.
  p.PumpFor(milliseconds(300));
  const uint64_t cpu1 = CpuNs(p.pid());
  const size_t frames = marks_frames ? Count(p.out(), kFrameEnd, from) : keys.size();
  p.End(kEsc);
  if (frames_out) *frames_out = frames;
  // Nanoseconds to microseconds, then per frame: 35,000,000 ns over 700 frames gives 50 us.
  return frames ? static_cast<double>(cpu1 - cpu0) / 1000.0 / static_cast<double>(frames) : 0;
}

double RealtimeNow() {
  // strace -ttt stamps its lines with seconds since the epoch, so the window's ends need the wall
  // clock; steady_clock has another origin.
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

void CpuPerFrame(const char* program, const char* ncurses_reader, const char* baseline) {
  std::vector<double> ours;
  std::vector<double> curses;
  std::vector<double> base;
  size_t frames = 0;
  for (int round = 0; round < kCpuRounds; ++round) {
    // One run of each program per round, so that a slow change in the machine's speed falls on all
    // of them alike.
    ours.push_back(CpuPerFrameOnce({program}, true, &frames));
    curses.push_back(CpuPerFrameOnce({ncurses_reader}, false, nullptr));
    if (baseline) base.push_back(CpuPerFrameOnce({baseline}, true, nullptr));
  }
  const double a = Median(ours);
  const double b = Median(curses);
  std::printf("\n%-42s %10.1f us (%zu frames in the last round)\n", "CPU per frame, 70 keys/s for 10 s", a,
              frames);
  std::printf("%-42s %10.1f us\n", "  the ncurses reader", b);
  std::printf("%-42s %10.2f\n", "  ratio", b > 0 ? a / b : 0);
  if (baseline) {
    const double c = Median(base);
    std::printf("%-42s %10.1f us, ratio %.2f\n", "  the baseline program", c, b > 0 ? c / b : 0);
  }
}

void EscToExit(const char* program, const char* ncurses_reader, const char* baseline) {
  // Each program's time from the bytes to its end: Esc alone, and Down then
  // Esc typed quickly (one write), on a local pty.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"lone Esc to the end", kEsc},
               {"Down then Esc (one write) to the end", std::string(kDown) + kEsc}};
  const struct {
    const char* name;
    const char* path;
    bool marks_frames;
  } programs[] = {{"the program", program, true},
                  {"the ncurses reader", ncurses_reader, false},
                  {"the baseline program", baseline, true}};
  std::printf("\n");
  for (const auto& c : cases) {
    for (const auto& p : programs) {
      if (p.path == nullptr) continue;
      std::vector<double> times;
      for (int i = 0; i < kEscRounds; ++i) {
        OnPty pty({p.path});
        if (!pty.ok()) continue;
        if (p.marks_frames && !pty.PumpUntil(kFrameEnd, kStartLimit)) continue;
        // Lets start-up finish, so that the exit time does not include it.
        pty.PumpFor(milliseconds(300));
        const double ms = pty.MsToExit(c.bytes);
        // Runs that failed to start or to end in time are left out, so the printed count can be
        // below kEscRounds.
        if (ms >= 0) times.push_back(ms);
      }
      std::printf("%-42s %10.2f ms (median of %zu)\n", (std::string(c.name) + ", " + p.name).c_str(),
                  Median(times), times.size());
    }
  }
}

void SystemCallsPerFrame(const char* program) {
  if (!support::OnPath("strace")) {
    std::printf("\nsystem calls per frame: strace is not installed\n");
    return;
  }
  const support::TempFolder folder("quillmor-bench-");
  if (folder.path().empty()) return;
  const std::string trace = folder.File("trace");
  double from = 0;
  double to = 0;
  size_t frames = 0;
  {
    // The inner block ends the program, and strace with it, before the trace is read. Without -f,
    // strace writes no process id, so each line begins with its time.
    OnPty p({"strace", "-ttt", "-o", trace, program});
    if (!p.ok() || !p.PumpUntil(kFrameEnd, kStartLimit)) {
      std::printf("\nsystem calls per frame: the program showed no frame under strace\n");
      return;
    }
    p.PumpFor(milliseconds(500));
    // The X server's default autorepeat: the press, 660 ms, then 25 a second.
    std::vector<std::pair<double, const char*>> keys = {{0, kDown}};
    // Repeats at 660, 700 and so on to 1980 ms: 34 of them, 35 events with the press.
    for (double t = 660; t < 2000; t += 40) keys.push_back({t, kDown});
    const size_t out_from = p.out().size();
    // The two times bound the same stretch as out_from does for frames, so calls and frames are
    // counted over one window.
    from = RealtimeNow();
    Play(p, keys);
    p.PumpFor(milliseconds(200));
    to = RealtimeNow();
    frames = Count(p.out(), kFrameEnd, out_from);
    p.End(kEsc);
  }
  std::ifstream in(trace);
  std::string line;
  size_t calls = 0;
  std::map<std::string, size_t> by_name;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    double at = 0;
    std::string call;
    // A line such as "1000.5 read(0, ..." gives the time 1000.5 and the word "read(0,", whose part
    // before the bracket is the name. Lines that do not parse or fall outside the window are
    // skipped.
    if (!(fields >> at >> call) || at < from || at > to) continue;
    ++calls;
    ++by_name[call.substr(0, call.find('('))];
  }
  std::printf("\n%-42s %10.2f (%zu calls, %zu frames)\n", "system calls per frame, Down held 2 s",
              frames ? static_cast<double>(calls) / static_cast<double>(frames) : 0, calls, frames);
  for (const auto& [name, n] : by_name) {
    std::printf("  %-40s %10.2f\n", name.c_str(),
                frames ? static_cast<double>(n) / static_cast<double>(frames) : 0);
  }
}

void StartToFirstFrame(const char* program, const char* text_file, const char* baseline) {
  std::vector<double> ours;
  std::vector<double> less;
  std::vector<double> base;
  const bool have_less = support::OnPath("less");
  // Adds a time only when a whole frame came; a failed start adds none, so the count printed
  // beside the median shows how many succeeded.
  const auto first_frame = [](const char* reader, std::vector<double>& times) {
    OnPty p({reader});
    if (p.ok() && p.PumpUntil(kFrameEnd, kStartLimit)) {
      times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - p.start()).count());
    }
    p.End(kEsc);
  };
  for (int i = 0; i < kStarts; ++i) {
    first_frame(program, ours);
    if (baseline) first_frame(baseline, base);
    if (!have_less) continue;
    // -Ps sets less's short prompt, which it writes after the text of the screen, so seeing it
    // means the screen was drawn.
    OnPty p({"less", std::string("-Ps") + kLessPrompt, text_file});
    if (p.ok() && p.PumpUntil(kLessPrompt, kStartLimit)) {
      less.push_back(std::chrono::duration<double, std::milli>(Clock::now() - p.start()).count());
    }
    p.End("q");
  }
  const double a = Median(ours);
  const double b = Median(less);
  std::printf("\n%-42s %10.2f ms (median of %zu)\n", "start to first frame", a, ours.size());
  if (have_less) {
    std::printf("%-42s %10.2f ms (median of %zu)\n", "  less, to its first screen", b, less.size());
    std::printf("%-42s %10.2f\n", "  ratio", b > 0 ? a / b : 0);
  } else {
    std::printf("  less is not installed\n");
  }
  if (baseline) {
    const double c = Median(base);
    std::printf("%-42s %10.2f ms, ratio %.2f\n", "  the baseline program", c, b > 0 ? c / b : 0);
  }
}

}  // namespace loop_cost
