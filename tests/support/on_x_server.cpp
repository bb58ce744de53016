// Runs one command on a private X display, for scripts such as the window
// benchmarks: on_x_server WIDTHxHEIGHT COMMAND [ARGUMENTS...]
//
// The command gets DISPLAY for a new Xvfb screen of that size; the server
// ends with it. The exit code is the command's, 124 when it ran past the
// time limit (it is then ended), and 125 when the server or the command
// cannot be started or a signal ended the command.
#include <cstdio>
#include <string>
#include <vector>

#include "support/x_server.h"

namespace {

// Long enough for any measurement a script makes, short of hanging a run.
constexpr auto kRunLimit = std::chrono::minutes(10);
constexpr int kTimedOut = 124;
constexpr int kCannotStart = 125;

}  // namespace

int main(int argc, char** argv) {
  int width = 0, height = 0;
  char rest = 0;
  if (argc < 3 || std::sscanf(argv[1], "%dx%d%c", &width, &height, &rest) != 2 || width <= 0 || height <= 0) {
    std::fprintf(stderr, "usage: on_x_server WIDTHxHEIGHT COMMAND [ARGUMENTS...]\n");
    return kCannotStart;
  }
  support::XServer server(width, height);
  if (!server.ok()) {
    std::fprintf(stderr, "on_x_server: %s\n", server.error().c_str());
    return kCannotStart;
  }
  // The command shares this program's terminal, as it would when run by
  // itself.
  support::Stdio stdio;
  stdio.out = 1;
  stdio.err = 2;
  support::Child command;
  if (!server.Launch(&command, std::vector<std::string>(argv + 2, argv + argc), {}, stdio)) {
    std::fprintf(stderr, "on_x_server: cannot run %s\n", argv[2]);
    return kCannotStart;
  }
  const std::optional<int> code = command.WaitExit(kRunLimit);
  if (!code) {
    std::fprintf(stderr, "on_x_server: %s ran past the time limit\n", argv[2]);
    return kTimedOut;
  }
  return *code < 0 ? kCannotStart : *code;
}
