// The private X server itself: displays of their own, programs started on
// them, the pointer, and a server that leaves nothing behind.
#include "support/x_server.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace support {
namespace {

TEST(XServer, TwoServersGetDisplaysOfTheirOwnAndTheirCommandsSeeThem) {
  XServer one(320, 200);
  XServer two(320, 200);
  ASSERT_TRUE(one.ok()) << one.error();
  ASSERT_TRUE(two.ok()) << two.error();
  EXPECT_NE(one.display(), two.display());
  for (const XServer* server : {&one, &two}) {
    std::string out;
    EXPECT_EQ(server->Run({"sh", "-c", "echo $DISPLAY"}, &out), 0);
    EXPECT_EQ(out, server->display() + "\n");
  }
}

TEST(XServer, MovesThePointerAndCapturesNoWindowThatIsNotThere) {
  XServer server(320, 200);
  ASSERT_TRUE(server.ok()) << server.error();
  for (const auto& [x, y] : {std::pair{10, 20}, std::pair{319, 0}}) {
    ASSERT_TRUE(server.MovePointer(x, y));
    int px = -1, py = -1;
    ASSERT_TRUE(server.PointerAt(&px, &py));
    EXPECT_EQ(px, x);
    EXPECT_EQ(py, y);
  }
  EXPECT_FALSE(server.Capture(0x7FFFFFF).has_value());
  EXPECT_TRUE(server.Windows({"--class", "no-such-class-anywhere"}).empty());
}

TEST(XServer, EndsWithItsOwnerAndTakesItsSocketAway) {
  std::string socket;
  struct stat running = {};
  {
    XServer server(320, 200);
    ASSERT_TRUE(server.ok()) << server.error();
    socket = "/tmp/.X11-unix/X" + server.display().substr(1);
    ASSERT_EQ(stat(socket.c_str(), &running), 0) << socket;
  }
  // Another test's server may have taken the number since: its socket is
  // a new file.
  struct stat after = {};
  const bool there = stat(socket.c_str(), &after) == 0;
  EXPECT_FALSE(there && after.st_ino == running.st_ino) << socket << " left behind";
}

// The helper the benchmark scripts run their commands with.
TEST(OnXServer, RunsTheCommandOnADisplayOfItsOwnAndGivesItsExitCode) {
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  const Case cases[] = {
      {{"320x200", "sh", "-c", "case $DISPLAY in :[0-9]*) exit 3;; esac; exit 4"}, 3},
      {{"320x200", "sh", "-c", "kill -9 $$"}, 125},
      {{"320x200", "/nonexistent/no-such-program"}, 125},
      {{"320x200x", "true"}, 125},
      {{"320x200"}, 125},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {ON_X_SERVER_PROGRAM};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(RunCommand(argv, {"DISPLAY="}, nullptr), c.code) << c.args.back();
  }
}

}  // namespace
}  // namespace support
