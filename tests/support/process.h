// Child processes for the end-to-end tests: started from an argument list
// (never through a shell), ended with the test, and every wait bounded.
//
// A child runs in a session and process group of its own, without the
// test's controlling terminal, and gets SIGKILL from the kernel when the
// test process ends, also by a signal or a time-out, so no server or
// program outlives a test run.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace support {

using std::chrono::milliseconds;

// The limit on a command that is expected to finish at once.
inline constexpr milliseconds kCommandLimit = std::chrono::seconds(20);

// The test's environment with NAME=value entries put on top; an entry
// "NAME=" removes NAME, and of two entries for one name the later counts.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra);

// Where a child's descriptors 1, 2 and 3 go; -1 is /dev/null for 1 and 2
// and closed for 3. Descriptor 0 is always /dev/null.
struct Stdio {
  int out = -1;
  int err = -1;
  int fd3 = -1;
};

class Child {
 public:
  Child() = default;
  ~Child() { Stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Starts argv[0] (looked up on PATH) with env on top of the test's
  // environment. False, with nothing running, when it cannot be executed.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
             Stdio stdio = {});

  // Forks a child in a session of its own that runs body, which ends by
  // exec or _exit (returning from it is _exit(127)); for a child that needs
  // more than Start gives, such as a terminal. False when it cannot fork.
  bool Fork(const std::function<void()>& body);

  // The process id; -1 before Start and after the child has been reaped.
  pid_t pid() const { return pid_; }

  // True while the child runs; reaps it once it has ended.
  bool Running();
  // How it ended: its exit code, -1 when a signal ended it; nullopt while
  // it runs or before Start.
  std::optional<int> exit_code() const { return exit_code_; }
  // How it ended as waitpid gave it (for WIFSIGNALED and WTERMSIG).
  std::optional<int> wait_status() const { return wait_status_; }

  // Waits for the child to end; its exit code, or nullopt on time-out.
  std::optional<int> WaitExit(milliseconds timeout);

  // Ends the child's process group: SIGTERM (so that a server can take its
  // socket away), then SIGKILL once grace has passed; with no grace,
  // SIGKILL at once. Returns at once when it is not running.
  void Stop(milliseconds grace = std::chrono::seconds(2));

 private:
  void Reaped(int status);

  pid_t pid_ = -1;
  std::optional<int> exit_code_;
  std::optional<int> wait_status_;
};

// Which of a command's outputs RunCommand collects.
enum class Output { kStdout, kStderr, kBoth };

// Runs argv to its end with env on top of the test's environment and
// returns its exit code: -1 when it could not run, a signal ended it, or it
// was killed at the time-out. Its output (the one chosen) goes to out,
// when out is given.
int RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env, std::string* out,
               milliseconds timeout = kCommandLimit, Output which = Output::kStdout);

// What a command gave back: its exit code, as RunCommand's, and its
// standard output and standard error apart.
struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs argv to its end as RunCommand does, collecting both outputs. With
// out_fd given, standard output goes there instead (such as /dev/full) and
// out stays empty; nothing is collected when it times out.
Outcome RunCollecting(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      milliseconds timeout = kCommandLimit, int out_fd = -1);

// Tries condition until it holds, sleeping interval between tries, for at
// most timeout; it is tried at least once. False when it never held.
bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout,
               milliseconds interval = milliseconds(20));
// The same with between run between tries instead of a sleep: a step that
// waits by itself, such as reading a terminal with a time-out.
bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout,
               const std::function<void()>& between);

// Reads from fd up to the first newline, for at most timeout; the line
// without its newline goes to line. False on time-out, end of file or an
// error, or when no newline comes within max_bytes.
bool ReadLine(int fd, std::string* line, milliseconds timeout, size_t max_bytes = 4096);

// The locale the tests run terminals and multiplexers in, whatever the
// user's is: the page needs a terminal that reads UTF-8, and C.UTF-8 is in
// every Debian system.
inline const std::vector<std::string> kUtf8Locale = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"};

// True when binary is an executable file in one of the folders of PATH.
bool OnPath(const std::string& binary);

// word as one word of a POSIX shell's command line, whatever it holds
// (spaces, quotes, $ and the rest): in single quotes, each ' closed,
// escaped and reopened.
std::string ShellQuoted(const std::string& word);

// The words as a shell command line, each quoted, with spaces between.
std::string ShellCommand(const std::vector<std::string>& words);

}  // namespace support
