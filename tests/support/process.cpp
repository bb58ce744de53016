/*
 * Runs helper programs for the tests, with time limits on waiting and on reading their output.
 * Child::Start forks through Child::Fork and learns over a pipe whether the exec worked; from then
 * on pid_ is positive until the child is reaped. Running does the reaping without blocking,
 * WaitExit polls it, and Stop ends the child with signals. RunCommand and RunCollecting connect
 * pipes to a Child and hold the reading and the exit to one shared deadline.
 */
#include "support/process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

extern char** environ;

namespace support {
namespace {

using Clock = std::chrono::steady_clock;

// The pointers lead into items, which must outlive them unchanged. The closing null is the end
// mark that exec needs.
std::vector<char*> Pointers(std::vector<std::string>& items) {
  std::vector<char*> out;
  for (auto& s : items) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// Never negative, because poll takes a negative time-out as no limit at all.
int MillisecondsLeft(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

// An extra entry replaces the inherited one of the same name. One with nothing after the '='
// removes the variable: "HOME=" drops the inherited HOME here and is itself left out below.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& x : extra) replaced = replaced || NameOf(x) == NameOf(entry);
    if (!replaced) env.push_back(entry);
  }
  // Of entries for the same name, the last one counts.
  for (size_t i = 0; i < extra.size(); ++i) {
    bool overridden = false;
    for (size_t j = i + 1; j < extra.size(); ++j)
      overridden = overridden || NameOf(extra[j]) == NameOf(extra[i]);
    if (!overridden && !extra[i].empty() && extra[i].back() != '=') env.push_back(extra[i]);
  }
  return env;
}

// Ends any earlier child first, since pid_ holds just one. The body runs in the child alone, which
// exits with 127 if the body returns.
bool Child::Fork(const std::function<void()>& body) {
  Stop();
  exit_code_.reset();
  wait_status_.reset();
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before the prctl call would never trigger the signal, so the child checks
    // for that case itself.
    if (getppid() != parent) _exit(127);  // the parent is already gone
    // Makes the child leader of a new process group whose id is its pid, which lets Stop signal
    // the whole group.
    setsid();
    body();
    _exit(127);
  }
  if (pid < 0) return false;
  pid_ = pid;
  return true;
}

// Returns true only once the exec has succeeded; a program that cannot be run gives false, with
// its child already reaped.
bool Child::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, Stdio stdio) {
  Stop();
  exit_code_.reset();
  wait_status_.reset();
  if (argv.empty()) return false;
  // Everything the child needs is made before the fork: after it, only
  // calls that are safe in a copy of a process are made.
  std::vector<std::string> args = argv;
  std::vector<std::string> environment = EnvironmentWith(env);
  auto arg_pointers = Pointers(args);
  auto env_pointers = Pointers(environment);
  const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
  // A failed exec writes its errno here; a successful one closes it.
  int report[2];
  if (devnull < 0 || pipe2(report, O_CLOEXEC) != 0) {
    if (devnull >= 0) close(devnull);
    return false;
  }
  const bool forked = Fork([&] {
    // The descriptors are first moved above the ones being set, so that
    // one of them being 0 to 3 itself does no harm; dup2 clears
    // close-on-exec on the copies.
    auto high = [](int fd) { return fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 10) : -1; };
    // With out = 2 and err = 1, for example, setting descriptor 1 directly would overwrite the one
    // still to be copied to 2.
    const int null_fd = high(devnull);
    const int out_fd = high(stdio.out >= 0 ? stdio.out : devnull);
    const int err_fd = high(stdio.err >= 0 ? stdio.err : devnull);
    const int fd3 = high(stdio.fd3);
    const int report_fd = high(report[1]);
    dup2(null_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    if (fd3 >= 0) {
      dup2(fd3, 3);
    } else {
      close(3);
    }
    execvpe(arg_pointers[0], arg_pointers.data(), env_pointers.data());
    // Saved at once, as the write may change errno.
    const int error = errno;
    ssize_t ignored = write(report_fd, &error, sizeof error);
    (void)ignored;
    _exit(127);
  });
  close(devnull);
  // While the parent held this end open, the read below would never see the end of the pipe after
  // a successful exec.
  close(report[1]);
  if (!forked) {
    close(report[0]);
    return false;
  }
  // The report comes once the child has execed (or failed to), so its
  // session and process group are there when Start returns.
  int error = 0;
  ssize_t got;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  // No bytes means the exec closed the pipe. An errno means it failed, and the child, about to
  // exit, still has to be reaped.
  if (got > 0) {
    WaitExit(kCommandLimit);
    return false;
  }
  return true;
}

// Also reaps: the first call after the child has ended stores its result and clears pid_. A
// failing waitpid counts as ended, with exit code -1.
bool Child::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t got = waitpid(pid_, &status, WNOHANG);
  if (got == 0) return true;
  Reaped(got == pid_ ? status : -1);
  return false;
}

// A status of -1 stands for an unknown one. The exit code is -1 for that and for a death by
// signal, which wait_status_ still tells apart. The pid is forgotten because the system may give a
// reaped number to another process.
void Child::Reaped(int status) {
  exit_code_ = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (status != -1) wait_status_ = status;
  pid_ = -1;
}

// Running fills exit_code_ on the way, so a child that was reaped earlier returns its stored code
// at once.
std::optional<int> Child::WaitExit(milliseconds timeout) {
  if (!WaitUntil([&] { return !Running(); }, timeout, milliseconds(5))) return std::nullopt;
  return exit_code_;
}

void Child::Stop(milliseconds grace) {
  if (!Running()) return;
  if (grace.count() > 0) {
    // The group takes in the child's own helpers. The pid is signalled as well because the child
    // may not have reached setsid yet, and then the group does not exist.
    kill(-pid_, SIGTERM);
    kill(pid_, SIGTERM);
    if (WaitExit(grace)) return;
  }
  const pid_t pid = pid_;
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  int status = 0;
  const pid_t got = waitpid(pid, &status, 0);  // SIGKILL cannot be caught: this returns
  Reaped(got == pid ? status : -1);
}

namespace {

// Reads each pipe into its text until all have ended, then waits for the
// child to end, all before end. The pipes are closed. Nullopt on time-out
// (the child's owner ends it).
std::optional<int> CollectUntilEnd(Child& child, std::vector<int> pipes, std::vector<std::string*> texts,
                                   Clock::time_point end) {
  // Polling all pipes together keeps the child from blocking on a full one while another is being
  // read. Ended pipes leave this list, so the text is found by the descriptor's place in pipes,
  // not by i.
  std::vector<pollfd> open;
  for (const int fd : pipes) open.push_back(pollfd{fd, POLLIN, 0});
  while (!open.empty() && Clock::now() < end) {
    // Covers both a time-out and an interrupted call; the loop condition decides whether to go on.
    if (poll(open.data(), open.size(), MillisecondsLeft(end)) <= 0) continue;
    for (size_t i = 0; i < open.size();) {
      ssize_t got = 0;
      if (open[i].revents != 0) {
        char buffer[65536];
        got = read(open[i].fd, buffer, sizeof buffer);
        const size_t which = std::find(pipes.begin(), pipes.end(), open[i].fd) - pipes.begin();
        if (got > 0) texts[which]->append(buffer, static_cast<size_t>(got));
      }
      // A hang-up also sets revents, so a pipe is read until it gives 0 bytes and no last output
      // is lost.
      if (open[i].revents != 0 && (got == 0 || (got < 0 && errno != EINTR))) {
        open.erase(open.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
  }
  for (const int fd : pipes) close(fd);
  // The output can end before the command does: the rest of the time is
  // its limit too.
  return child.WaitExit(milliseconds(MillisecondsLeft(end)));
}

}  // namespace

// Returns -1 when the command cannot be started, runs out of time or dies by a signal. *out is
// written only if the command ended in time.
int RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env, std::string* out,
               milliseconds timeout, Output which) {
  const auto end = Clock::now() + timeout;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  Child child;
  // A stream that is not wanted gets -1, which Start turns into /dev/null. Otherwise both streams
  // can share the one pipe.
  const Stdio stdio{which == Output::kStderr ? -1 : fds[1], which == Output::kStdout ? -1 : fds[1]};
  const bool started = child.Start(argv, env, stdio);
  // The reader sees the end only when no write end is left, so the parent's copy has to go.
  close(fds[1]);
  if (!started) {
    close(fds[0]);
    return -1;
  }
  std::string collected;
  const std::optional<int> code = CollectUntilEnd(child, {fds[0]}, {&collected}, end);
  if (!code) return -1;
  if (out != nullptr) *out = std::move(collected);
  return *code;
}

Outcome RunCollecting(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      milliseconds timeout, int out_fd) {
  const auto end = Clock::now() + timeout;
  Outcome outcome;
  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return outcome;
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return outcome;
  }
  Child child;
  // With out_fd given, the output pipe has no writer once its end is closed below, so it ends at
  // once and got.out stays empty.
  const bool started = child.Start(argv, env, Stdio{out_fd >= 0 ? out_fd : out_pipe[1], err_pipe[1]});
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (!started) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    return outcome;
  }
  Outcome got;
  const std::optional<int> code =
      CollectUntilEnd(child, {out_pipe[0], err_pipe[0]}, {&got.out, &got.err}, end);
  // Returns the untouched outcome, so partial output is dropped on a time-out.
  if (!code) return outcome;
  got.exit_code = *code;
  return got;
}

bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout, milliseconds interval) {
  return WaitUntil(condition, timeout, [interval] {
    if (interval.count() > 0) std::this_thread::sleep_for(interval);
  });
}

bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout,
               const std::function<void()>& between) {
  // The condition is tested before the clock, so it runs at least once even with a zero timeout,
  // and once more after the last pause. With 12 ms and pauses of 5 ms, the test at about 15 ms can
  // still succeed.
  const auto end = Clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (Clock::now() >= end) return false;
    between();
  }
}

// Gives the line without its newline. Bytes that arrive in the same read after the newline are
// discarded. On time-out, end of input or too many bytes it returns false and leaves *line alone.
bool ReadLine(int fd, std::string* line, milliseconds timeout, size_t max_bytes) {
  std::string got;
  const auto end = Clock::now() + timeout;
  for (;;) {
    const size_t newline = got.find('\n');
    if (newline != std::string::npos) {
      *line = got.substr(0, newline);
      return true;
    }
    // Checked between reads, so the text may pass max_bytes by up to 255 bytes.
    if (got.size() >= max_bytes) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, MillisecondsLeft(end));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got.append(buffer, static_cast<size_t>(n));
  }
}

// Inside single quotes the shell takes all but the quote itself literally, so a quote closes the
// string, adds an escaped one and reopens it: it's becomes 'it'\''s'. An empty word becomes ''.
std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string ShellCommand(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += ShellQuoted(word);
  }
  return line;
}

// Tries each PATH directory in turn: "/a:/b" is cut at 0 to 2, then from 3 to the end. Empty
// entries are skipped, and an unset PATH finds nothing.
bool OnPath(const std::string& binary) {
  const char* path = getenv("PATH");
  const std::string dirs = path ? path : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && access((dir + "/" + binary).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

}  // namespace support
