// The frame loop's system calls, watched through strace on a pty: while a
// key is held the reader reads the terminal only when a wait has seen input
// come, so no read finds nothing and a frame costs no read of its own; and
// the first frame is written without a wait for a refresh before it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "pty_run.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace {

using e2e::PtyRun;

constexpr int kRepeats = 20;
constexpr std::chrono::milliseconds kDelay(300);
constexpr std::chrono::milliseconds kInterval(40);
// Below any wait for a tick: the clock's own rounding is a microsecond.
constexpr long kNoWaitUs = 50;

double RealtimeNow() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Pumps the reader's output for the whole span.
void PumpFor(PtyRun& run, std::chrono::milliseconds span) {
  const auto until = std::chrono::steady_clock::now() + span;
  for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
    run.Pump(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count()) +
             1);
  }
}

// A script in dir that runs the reader under strace with these options,
// its trace in dir/trace.
std::string TracedReader(const std::string& dir, const std::string& options) {
  const std::string wrapper = dir + "/traced";
  std::ofstream(wrapper) << "#!/bin/sh\nexec strace " << options << " -o "
                         << support::ShellQuoted(dir + "/trace") << " "
                         << support::ShellQuoted(QUILLMOR_TERMINAL_PROGRAM) << "\n";
  return chmod(wrapper.c_str(), 0755) == 0 ? wrapper : "";
}

// The number after `name=` in line, or -1.
long FieldOf(const std::string& line, const std::string& name) {
  const size_t at = line.find(name + "=");
  return at == std::string::npos ? -1 : std::strtol(line.c_str() + at + name.size() + 1, nullptr, 10);
}

TEST(TerminalFrameCallsEndToEnd, TheFirstFrameWaitsForNoRefresh) {
  if (!support::OnPath("strace")) GTEST_SKIP() << "strace is not installed";
  const support::TempFolder folder("quillmor-calls-");
  ASSERT_FALSE(folder.path().empty());
  const std::string& dir = folder.path();
  // Under strace the start-up takes long enough to miss any early tick.
  const std::string wrapper = TracedReader(dir, "-e trace=ppoll,write");
  ASSERT_FALSE(wrapper.empty());
  {
    PtyRun run({}, PtyRun::Launch::Alone, 80, 25, {}, wrapper.c_str());
    ASSERT_TRUE(run.started());
    if (!run.PumpUntil([&] { return run.ShownTop() == 1; })) {
      GTEST_SKIP() << "the reader shows no frame under strace here (no ptrace?)";
    }
    run.Send("\x1b");
    int status = 0;
    ASSERT_TRUE(run.Wait(&status));
  }
  std::ifstream in(dir + "/trace");
  std::string line;
  bool frame_written = false;
  while (!frame_written && std::getline(in, line)) {
    if (line.rfind("write(", 0) == 0) {
      // The first frame is the first write of a whole screen's bytes.
      const size_t equals = line.rfind("= ");
      frame_written =
          equals != std::string::npos && std::strtol(line.c_str() + equals + 2, nullptr, 10) >= 1000;
    } else if (line.rfind("ppoll(", 0) == 0 && line.find("NULL, NULL") == std::string::npos) {
      const long wait_us = FieldOf(line, "tv_sec") * 1000000 + FieldOf(line, "tv_nsec") / 1000;
      // The first retrace wait begins the refresh clock: it returns at once.
      EXPECT_LT(wait_us, kNoWaitUs) << "a wait before the first frame: " << line;
    }
  }
  EXPECT_TRUE(frame_written);
}

TEST(TerminalFrameCallsEndToEnd, NoReadFindsNothingWhileAKeyIsHeld) {
  if (!support::OnPath("strace")) GTEST_SKIP() << "strace is not installed";
  const support::TempFolder folder("quillmor-calls-");
  ASSERT_FALSE(folder.path().empty());
  const std::string& dir = folder.path();
  const std::string trace = dir + "/trace";
  // The reader under strace, through a script, as the pty's one program.
  const std::string wrapper = TracedReader(dir, "-ttt -e trace=read");
  ASSERT_FALSE(wrapper.empty());

  double held_from = 0;
  double held_to = 0;
  {
    PtyRun run({}, PtyRun::Launch::Alone, 80, 25, {}, wrapper.c_str());
    ASSERT_TRUE(run.started());
    if (!run.PumpUntil([&] { return run.ShownTop() == 1; })) {
      GTEST_SKIP() << "the reader shows no frame under strace here (no ptrace?)";
    }
    run.Settle();
    // Down held as an autorepeat sends it: the press, the delay, repeats.
    held_from = RealtimeNow();
    run.Send("\x1b[B");
    PumpFor(run, kDelay);
    for (int i = 0; i < kRepeats; ++i) {
      run.Send("\x1b[B");
      PumpFor(run, kInterval);
    }
    run.Settle();
    held_to = RealtimeNow();
    EXPECT_GT(run.ShownTop(), kRepeats) << "the hold moved the view on every refresh";
    run.Send("\x1b");
    int status = 0;
    ASSERT_TRUE(run.Wait(&status));
  }

  std::ifstream in(trace);
  std::string line;
  int reads = 0;
  int empty = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    double at = 0;
    std::string call;
    if (!(fields >> at >> call) || call.rfind("read(", 0) != 0 || at < held_from || at > held_to) continue;
    ++reads;
    if (line.find("EAGAIN") != std::string::npos) ++empty;
  }
  EXPECT_GT(reads, 0) << "the keys were read";
  EXPECT_EQ(empty, 0) << "reads that found nothing while the key was held";
  EXPECT_LE(reads, kRepeats + 1) << "at most one read for each key event sent";
}

}  // namespace
