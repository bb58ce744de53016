// The reader served to many at once: N readers over ssh on this machine,
// each an ssh client on a pty of its own, from a private sshd under the
// drop-in the package ships (tests/terminal/ssh_server.h). A tenth of them
// hold Down at any moment, as a terminal's autorepeat sends it (a press,
// 500 ms, then 30 repeats a second, for 2 s, then Home); the rest are idle
// and now and then tap Down or Up.
//
// For each N it prints: the readers' and sshd's CPU (user and system) and
// resident memory per reader while idle and under that load, the clients'
// CPU (on this machine too, not a server's cost), the whole machine's
// softirq time, the pace of each hold (lines a second, the PC's is 70),
// and the time from a tap to the end of the frame it brings.
//
// A plain program, not a test. Run as root it serves the account
// quillmor with an empty password, as public readers reach it; as a
// normal user that user's account with the server's key.
//
// Usage: build/e2e/ssh_load_bench [--program PATH] [N...]   (default 50 200 500;
// PATH: another build of the reader to serve, for a before and after)
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_stats.h"
#include "ssh_server.h"
#include "support/process.h"
#include "support/pty.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Logins under way at once: below the drop-in's PerSourceMaxStartups (10),
// since every client comes from 127.0.0.1.
constexpr int kConnectingAtOnce = 8;
// A reader that has not shown its first frame by then is given up.
constexpr auto kLoginLimit = seconds(60);
// The phases.
constexpr auto kIdleWindow = seconds(10);
constexpr auto kLoadWindow = seconds(30);
// The hold: a press, the autorepeat delay, repeats, then Home; one slot
// of the ten a tenth of the readers hold in turn.
constexpr auto kSlot = milliseconds(3000);
constexpr auto kHold = milliseconds(2000);
constexpr auto kRepeatDelay = milliseconds(500);
constexpr auto kRepeatGap = milliseconds(33);
// The pace is taken from here on in each hold, once the reader takes the
// repeats for a hold: the lines that come, over the time between the
// arrival of the last line before and of the last line at the release.
constexpr auto kPaceFrom = milliseconds(800);
// A reader that is not holding taps a key about this often.
constexpr double kTapEverySeconds = 5.0;
// A tap goes only to a reader that has been quiet this long.
constexpr auto kQuietBeforeTap = milliseconds(300);
constexpr double kPcLinesPerSecond = 70;

constexpr std::string_view kDown = "\x1b[B";
constexpr std::string_view kUp = "\x1b[A";
constexpr std::string_view kHome = "\x1b[H";
// The start-up query that waits for its answer; the rest go unanswered,
// as a plain terminal leaves them.
constexpr std::string_view kAttributesQuery = "\x1b[c";
constexpr std::string_view kAttributes = "\x1b[?62;22c";
constexpr std::string_view kFrameEnd = "\x1b[?2026l";
constexpr std::string_view kBodyScroll = "\x1b[2;24r\x1b[";

struct Reader {
  support::Child client;
  int master = -1;
  bool shown = false;  // its first frame has come
  Clock::time_point started;
  Clock::time_point last_output;
  std::string tail;  // the end of the last read, for sequences cut in two
  std::string said;  // the first of its output, until its first frame
  // Lines scrolled down since counting began, and when the last came.
  long lines_down = 0;
  Clock::time_point last_scroll;
  // A tap waiting for its frame.
  bool tap_pending = false;
  Clock::time_point tap_sent;
  bool tap_down = true;
  Clock::time_point next_tap;
};

// Text with its control characters left out.
std::string Printable(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c >= ' ' && c != 0x7f) out += c;
  }
  return out;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// The ticks of the whole machine's time (user, system, softirq), from
// /proc/stat, and the clock's ticks a second.
struct MachineTicks {
  uint64_t user = 0, system = 0, softirq = 0;
};
MachineTicks ReadMachineTicks() {
  std::ifstream in("/proc/stat");
  std::string cpu;
  uint64_t user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0;
  in >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq;
  return {user + nice, system + irq, softirq};
}

// A process's CPU so far, in nanoseconds (0 once gone): its run time as
// the scheduler counts it, and the user and system times from the clock's
// ticks, which only tell how the run time divides.
struct Cpu {
  double run_ns = 0, user_ns = 0, system_ns = 0;
  Cpu operator-(const Cpu& o) const {
    return {run_ns - o.run_ns, user_ns - o.user_ns, system_ns - o.system_ns};
  }
  double User() const { return user_ns + system_ns > 0 ? run_ns * user_ns / (user_ns + system_ns) : 0; }
  double System() const { return run_ns - User(); }
};
Cpu ReadCpu(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  std::vector<std::string> fields;
  while (rest >> field && fields.size() < 13) fields.push_back(field);
  if (fields.size() < 13) return {};
  const double tick_ns = 1e9 / static_cast<double>(sysconf(_SC_CLK_TCK));
  return {static_cast<double>(bench::CpuNs(pid)), std::stod(fields[11]) * tick_ns,
          std::stod(fields[12]) * tick_ns};
}

// Resident and proportional set sizes in KiB (from smaps_rollup).
struct Memory {
  double rss_kib = 0, pss_kib = 0;
};
Memory ReadMemory(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  Memory m;
  std::string key;
  double value = 0;
  std::string unit;
  while (in >> key) {
    if (key == "Rss:" && in >> value >> unit)
      m.rss_kib = value;
    else if (key == "Pss:" && in >> value >> unit)
      m.pss_kib = value;
  }
  return m;
}

// The CPU of a set of processes, summed.
Cpu SumCpu(const std::vector<pid_t>& pids) {
  Cpu sum;
  for (pid_t pid : pids) {
    const Cpu c = ReadCpu(pid);
    sum.run_ns += c.run_ns;
    sum.user_ns += c.user_ns;
    sum.system_ns += c.system_ns;
  }
  return sum;
}

Memory SumMemory(const std::vector<pid_t>& pids) {
  Memory sum;
  for (pid_t pid : pids) {
    const Memory m = ReadMemory(pid);
    sum.rss_kib += m.rss_kib;
    sum.pss_kib += m.pss_kib;
  }
  return sum;
}

std::string Uptime() {
  std::string out;
  support::RunCommand({"uptime"}, {}, &out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

class Load {
 public:
  Load(const e2e::SshServer& server, int n) : server_(server), n_(n), random_(static_cast<unsigned>(n)) {}

  bool Connect();
  void Idle();
  void Loaded();
  void HangUp();

 private:
  // Reads what every reader sent, for up to wait_ms.
  void Pump(int wait_ms);
  void Take(Reader& r, std::string_view bytes);
  void Measure(const char* phase, Clock::duration window, const std::function<void()>& during);
  std::vector<pid_t> Clients() const {
    std::vector<pid_t> pids;
    for (const auto& r : readers_) pids.push_back(r->client.pid());
    return pids;
  }

  const e2e::SshServer& server_;
  int n_;
  std::mt19937 random_;
  std::vector<std::unique_ptr<Reader>> readers_;
  std::vector<double> tap_ms_;
  std::vector<double> pace_;
};

void Load::Take(Reader& r, std::string_view bytes) {
  const auto now = Clock::now();
  r.last_output = now;
  // The end of the last read comes first, for a sequence cut in two; a
  // sequence that ends within it was counted then.
  if (!r.shown && r.said.size() < 2000) r.said.append(bytes.substr(0, 2000 - r.said.size()));
  const size_t old = r.tail.size();
  const std::string text = r.tail + std::string(bytes);
  const auto each = [&](std::string_view what, const std::function<void(size_t end)>& found) {
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; ++at) {
      if (at + what.size() > old) found(at + what.size());
    }
  };
  each(kAttributesQuery, [&](size_t) { WriteAll(r.master, kAttributes); });
  each(kFrameEnd, [&](size_t) {
    r.shown = true;
    if (r.tap_pending) {
      r.tap_pending = false;
      tap_ms_.push_back(Ms(now - r.tap_sent));
    }
  });
  // Body scrolls down: "\x1b[2;24r\x1b[", a count (none: 1), then 'S'.
  for (size_t at = 0; (at = text.find(kBodyScroll, at)) != std::string::npos; ++at) {
    size_t end = at + kBodyScroll.size();
    long count = 0;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
      count = count * 10 + (text[end++] - '0');
    if (end < text.size() && text[end] == 'S' && end + 1 > old) {
      r.lines_down += count == 0 ? 1 : count;
      r.last_scroll = now;
    }
  }
  constexpr size_t kKept = 24;  // longer than any sequence looked for
  r.tail = text.size() > kKept ? text.substr(text.size() - kKept) : text;
}

void Load::Pump(int wait_ms) {
  std::vector<pollfd> fds;
  for (const auto& r : readers_) fds.push_back({r->master, POLLIN, 0});
  if (poll(fds.data(), fds.size(), wait_ms) <= 0) return;
  char buf[65536];
  for (size_t i = 0; i < fds.size(); ++i) {
    if ((fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
    const ssize_t got = read(fds[i].fd, buf, sizeof buf);
    if (got > 0) Take(*readers_[i], std::string_view(buf, static_cast<size_t>(got)));
  }
}

bool Load::Connect() {
  const auto start = Clock::now();
  const std::vector<std::string> args = server_.SshArgs({"-tt"});
  const std::vector<std::string> env = server_.ClientEnvironment();
  while (true) {
    int connecting = 0;
    size_t shown = 0;
    for (const auto& r : readers_) {
      if (r->shown) {
        ++shown;
      } else {
        ++connecting;
        if (!r->client.Running()) {
          // What ran out shows in what the client said last.
          printf("  reader %zu ended before its first frame; it said: %s\n", readers_.size(),
                 Printable(r->said).c_str());
          return false;
        }
        if (Clock::now() - r->started > kLoginLimit) {
          printf("  reader %zu showed no frame within %lld s\n", shown,
                 static_cast<long long>(kLoginLimit.count()));
          return false;
        }
      }
    }
    if (shown == static_cast<size_t>(n_)) break;
    while (connecting < kConnectingAtOnce && readers_.size() < static_cast<size_t>(n_)) {
      auto r = std::make_unique<Reader>();
      r->started = Clock::now();
      r->master = support::StartOnPty(r->client, 80, 25, [&] {
        e2e::ApplyEnvironment(env);
        std::vector<char*> argv = {const_cast<char*>("ssh")};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp("ssh", argv.data());
        _exit(127);
      });
      if (r->master < 0) {
        printf("  no pty for reader %zu (%s)\n", readers_.size(), strerror(errno));
        return false;
      }
      readers_.push_back(std::move(r));
      ++connecting;
    }
    Pump(20);
  }
  printf("  %d readers logged in and shown their first frame in %.1f s\n", n_,
         Ms(Clock::now() - start) / 1000);
  return true;
}

void Load::Measure(const char* phase, Clock::duration window, const std::function<void()>& during) {
  const std::vector<pid_t> readers = server_.Readers();
  std::vector<pid_t> sshd;
  for (pid_t pid : server_.SessionProcesses()) {
    if (std::find(readers.begin(), readers.end(), pid) == readers.end()) sshd.push_back(pid);
  }
  const std::vector<pid_t> clients = Clients();
  const Cpu readers_before = SumCpu(readers), sshd_before = SumCpu(sshd), clients_before = SumCpu(clients);
  const Cpu bench_before = ReadCpu(getpid());
  const MachineTicks machine_before = ReadMachineTicks();
  const auto start = Clock::now();
  while (Clock::now() - start < window) during();
  const double seconds_taken = Ms(Clock::now() - start) / 1000;
  const Cpu readers_after = SumCpu(readers), sshd_after = SumCpu(sshd), clients_after = SumCpu(clients);
  const Cpu bench_after = ReadCpu(getpid());
  const MachineTicks machine_after = ReadMachineTicks();
  const Memory reader_memory = SumMemory(readers), sshd_memory = SumMemory(sshd);

  const Cpu reader_cpu = readers_after - readers_before, sshd_cpu = sshd_after - sshd_before;
  const Cpu client_cpu = clients_after - clients_before, bench_cpu = bench_after - bench_before;
  // CPU as a share of one core, in per cent: in all, and per reader.
  const auto all = [&](double ns) { return ns / (seconds_taken * 1e9) * 100; };
  const auto each = [&](double ns) { return all(ns) / n_; };
  const double tick_ns = 1e9 / static_cast<double>(sysconf(_SC_CLK_TCK));
  printf("  %s, %.0f s (%zu readers, %zu sshd processes):\n", phase, seconds_taken, readers.size(),
         sshd.size());
  printf("    CPU in all, %% of a core:  readers %.1f, sshd %.1f\n", all(reader_cpu.run_ns),
         all(sshd_cpu.run_ns));
  printf("    CPU per reader, %% of a core:  reader %.4f user + %.4f system;  sshd %.4f user + %.4f system\n",
         each(reader_cpu.User()), each(reader_cpu.System()), each(sshd_cpu.User()), each(sshd_cpu.System()));
  printf(
      "    beside them: the clients %.4f + %.4f per reader, this program %.1f %% of a core, softirq %.1f "
      "%%\n",
      each(client_cpu.User()), each(client_cpu.System()), all(bench_cpu.run_ns),
      static_cast<double>(machine_after.softirq - machine_before.softirq) * tick_ns / (seconds_taken * 1e9) *
          100);
  printf("    memory per reader, KiB:  reader RSS %.0f (PSS %.0f);  sshd RSS %.0f (PSS %.0f)\n",
         reader_memory.rss_kib / readers.size(), reader_memory.pss_kib / readers.size(),
         sshd_memory.rss_kib / readers.size(), sshd_memory.pss_kib / readers.size());
}

void Load::Idle() {
  Measure("idle", kIdleWindow, [&] { Pump(100); });
}

void Load::Loaded() {
  std::uniform_real_distribution<double> tap_gap(0.2 * kTapEverySeconds, 1.8 * kTapEverySeconds);
  const auto start = Clock::now();
  for (auto& r : readers_) {
    r->next_tap =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(tap_gap(random_)));
  }
  // Which group of ten holds in the slot, and what each holder has sent.
  struct Hold {
    int slot = -1;
    Clock::time_point began;
    Clock::time_point next_repeat;
    // The lines scrolled, and when the last of them came, as the pace
    // began to be taken; the pace is lines over time between two such.
    long lines_at_pace_start = -1;
    Clock::time_point pace_start;
    bool released = false;
  };
  std::vector<Hold> holds(readers_.size());
  Measure("under load", kLoadWindow, [&] {
    const auto now = Clock::now();
    const int slot = static_cast<int>((now - start) / kSlot);
    const int group = slot % 10;
    for (size_t i = 0; i < readers_.size(); ++i) {
      Reader& r = *readers_[i];
      Hold& h = holds[i];
      if (static_cast<int>(i % 10) == group) {
        if (h.slot != slot) {
          // The press; the reader steps once and waits for the repeats.
          h = {slot, now, now + kRepeatDelay, -1, {}, false};
          r.tap_pending = false;
          WriteAll(r.master, kDown);
        } else if (!h.released && now - h.began >= kHold) {
          h.released = true;
          const double window_s = Ms(r.last_scroll - h.pace_start) / 1000;
          if (h.lines_at_pace_start >= 0 && window_s > 0)
            pace_.push_back(static_cast<double>(r.lines_down - h.lines_at_pace_start) / window_s);
          WriteAll(r.master, kHome);
        } else if (!h.released && now >= h.next_repeat) {
          if (h.lines_at_pace_start < 0 && now - h.began >= kPaceFrom) {
            h.lines_at_pace_start = r.lines_down;
            h.pace_start = r.last_scroll;
          }
          WriteAll(r.master, kDown);
          h.next_repeat += kRepeatGap;
        }
        continue;
      }
      // Not holding: a tap now and then, on a reader that is quiet.
      if (now >= r.next_tap && !r.tap_pending && now - r.last_output >= kQuietBeforeTap) {
        WriteAll(r.master, r.tap_down ? kDown : kUp);
        r.tap_down = !r.tap_down;
        r.tap_pending = true;
        r.tap_sent = now;
        r.next_tap = now + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(tap_gap(random_)));
      }
    }
    Pump(5);
  });
  std::sort(pace_.begin(), pace_.end());
  std::sort(tap_ms_.begin(), tap_ms_.end());
  const auto at = [](const std::vector<double>& v, double q) {
    return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
  };
  printf(
      "    pace of the holds (%zu), lines a second (PC: %.0f): median %.1f, slowest tenth %.1f, slowest "
      "%.1f\n",
      pace_.size(), kPcLinesPerSecond, bench::Median(pace_), at(pace_, 0.1),
      pace_.empty() ? 0 : pace_.front());
  printf("    tap to frame (%zu taps), ms: median %.1f, 90th %.1f, 99th %.1f, worst %.1f\n", tap_ms_.size(),
         bench::Median(tap_ms_), at(tap_ms_, 0.9), at(tap_ms_, 0.99), tap_ms_.empty() ? 0 : tap_ms_.back());
}

void Load::HangUp() {
  for (auto& r : readers_) {
    close(r->master);
    r->master = -1;
  }
  const auto start = Clock::now();
  const bool gone = support::WaitUntil([&] { return server_.SessionProcesses().empty(); }, seconds(60));
  printf("  hung up: %s in %.1f s\n", gone ? "every reader and sshd ended" : "SOME ARE LEFT",
         Ms(Clock::now() - start) / 1000);
  for (auto& r : readers_) r->client.Stop(milliseconds(200));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string why = e2e::SshServer::Unavailable() + e2e::SshServer::NoPtySessions();
  if (!why.empty()) {
    printf("ssh_load_bench: %s\n", why.c_str());
    return 1;
  }
  setvbuf(stdout, nullptr, _IOLBF, 0);
  signal(SIGPIPE, SIG_IGN);
  // A descriptor for each reader's pty, and the clients' own.
  rlimit files = {};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);

  std::string program = QUILLMOR_TERMINAL_PROGRAM;
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--program" && i + 1 < argc) {
      program = argv[++i];
    } else {
      counts.push_back(atoi(argv[i]));
    }
  }
  if (counts.empty()) counts = {50, 200, 500};
  printf("ssh_load_bench: %ld cores; the reader %s\n", sysconf(_SC_NPROCESSORS_ONLN), program.c_str());
  for (const int n : counts) {
    printf("\nN = %d; before: %s\n", n, Uptime().c_str());
    e2e::SshServer server({.locked = false, .other_account = "", .program = program});
    if (!server.failure().empty()) {
      printf("  the server did not start: %s\n", server.failure().c_str());
      return 1;
    }
    Load load(server, n);
    if (load.Connect()) {
      load.Idle();
      load.Loaded();
    }
    load.HangUp();
    printf("  after: %s\n", Uptime().c_str());
  }
  return 0;
}
