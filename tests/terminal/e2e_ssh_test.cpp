// The reader served by a real sshd under the drop-in the package ships,
// reached with the real ssh client on a pty that the test plays: the page,
// keys, clicks, a hold and Esc over the link and the farewell at the
// client's end; the session and the reader ending together; and everything
// else the account might ask for refused.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "console/virtual/virtual_console.h"
#include "pty_run.h"
#include "ssh_server.h"

namespace {

using e2e::PtyRun;
using e2e::SshServer;
using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kFarewell1 = "You lame LOOSER, get the hell back in, you are my slave!!!";
const std::string kFarewell2 = "                    -Quillmor.....";
const std::string kNoTerminal = "quillmor: no terminal to show the issue on";
// What a command would print if it ran: the shell's arithmetic, so the
// command line itself (echoed anywhere) never holds it.
const std::string kCommand = "echo ran-$((6*7))";
const std::string kCommandRan = "ran-42";
// Logging in and the first frame, on a loaded machine.
constexpr double kFirstFrameS = 40;
// The session's processes gone once either end has gone.
constexpr milliseconds kGoneLimit = seconds(20);

#define SKIP_WITHOUT_SSH()                            \
  do {                                                \
    const std::string why = SshServer::Unavailable(); \
    if (!why.empty()) GTEST_SKIP() << why;            \
  } while (0)
// The same for a test whose sessions have a pty.
#define SKIP_WITHOUT_PTY_SESSIONS()                     \
  do {                                                  \
    SKIP_WITHOUT_SSH();                                 \
    const std::string why = SshServer::NoPtySessions(); \
    if (!why.empty()) GTEST_SKIP() << why;              \
  } while (0)

// ssh with args on a pty that the test plays as a terminal with the
// keyboard protocol, so that holds and releases travel as they are.
std::unique_ptr<PtyRun> Client(const SshServer& server, const std::vector<std::string>& args,
                               std::vector<std::string> env = {}) {
  std::vector<std::string> all = server.ClientEnvironment();
  all.insert(all.end(), env.begin(), env.end());
  return std::make_unique<PtyRun>(
      e2e::TerminalKind{.protocol = true}, PtyRun::Launch::Alone, 80, 25,
      [all] { e2e::ApplyEnvironment(all); }, "ssh", args);
}

std::string RowText(const vt::Screen& screen, int y) {
  std::string text;
  for (int x = 0; x < 80; ++x) text += static_cast<char>(screen.At(x, y).ch);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

bool AllGone(const SshServer& server) {
  return support::WaitUntil([&] { return server.SessionProcesses().empty(); }, kGoneLimit);
}

void StartServer(SshServer& server) { ASSERT_EQ(server.failure(), "") << server.Log(); }

// Waits for the first frame and for the reader on the server.
void AwaitPage(const SshServer& server, PtyRun& run) {
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1 || run.Ended(); }, kFirstFrameS))
      << "no first frame over ssh; the client showed:\n"
      << run.output() << "\nsshd's log:\n"
      << server.Log();
  ASSERT_EQ(run.ShownTop(), 1) << run.output() << server.Log();
  ASSERT_TRUE(support::WaitUntil([&] { return !server.Readers().empty(); }, seconds(10)));
}

// Esc as the keyboard protocol reports it, press and release: ssh ends with
// the reader's exit code 0 and the farewell on the client's screen, and
// nothing of the session is left on the server.
void ExpectEscEndsTheSession(const SshServer& server, PtyRun& run) {
  run.Send("\x1b[27u\x1b[27;1:3u");
  int status = 0;
  ASSERT_TRUE(run.Wait(&status)) << "ssh did not end after Esc";
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(RowText(run.screen(), 0), kFarewell1);
  EXPECT_EQ(RowText(run.screen(), 1), kFarewell2);
  EXPECT_TRUE(AllGone(server)) << "left behind on the server";
}

TEST(TerminalSshEndToEnd, ThePageKeysClicksAHoldAndEscOverTheLink) {
  SKIP_WITHOUT_PTY_SESSIONS();
  SshServer server;
  ASSERT_NO_FATAL_FAILURE(StartServer(server));
  auto run = Client(server, server.SshArgs({"-tt"}));
  ASSERT_NO_FATAL_FAILURE(AwaitPage(server, *run));

  // A tap of Down, then a click on the footer: a line each.
  run->Send("\x1b[B\x1b[1;1:3B");
  ASSERT_TRUE(run->PumpUntil([&] { return run->ShownTop() == 2; })) << run->ShownTop();
  // (The pointer goes to the footer first, as a terminal reports it.)
  run->Send("\x1b[<35;41;25M");
  run->Pump(100);
  run->Send("\x1b[<0;41;25M\x1b[<0;41;25m");
  run->Pump(100);
  run->Send("\x1b[<35;41;13M");
  ASSERT_TRUE(run->PumpUntil([&] { return run->ShownTop() == 3; })) << run->ShownTop();

  // Down held: the view moves again and again until the release.
  run->Send("\x1b[B");
  ASSERT_TRUE(run->PumpUntil([&] { return run->ShownTop() >= 30; })) << "a held key moves the view";
  run->Send("\x1b[1;1:3B");
  run->Settle();
  const int held_to = run->ShownTop();
  ASSERT_GE(held_to, 30);
  EXPECT_FALSE(run->Pump(300)) << "nothing moves after the release";

  // The right button: back to the contents.
  run->Send("\x1b[<2;41;13M");
  run->Pump(100);
  run->Send("\x1b[<2;41;13m");
  ASSERT_TRUE(run->PumpUntil([&] { return run->ShownTop() == 22; })) << run->ShownTop();

  ASSERT_NO_FATAL_FAILURE(ExpectEscEndsTheSession(server, *run));
}

TEST(TerminalSshEndToEnd, ACommandAskedForIsNotRunTheReaderIs) {
  SKIP_WITHOUT_PTY_SESSIONS();
  SshServer server;
  ASSERT_NO_FATAL_FAILURE(StartServer(server));
  auto run = Client(server, server.SshArgs({"-tt"}, {kCommand}));
  ASSERT_NO_FATAL_FAILURE(AwaitPage(server, *run));
  ASSERT_NO_FATAL_FAILURE(ExpectEscEndsTheSession(server, *run));
  EXPECT_EQ(run->output().find(kCommandRan), std::string::npos) << "the command ran";
}

TEST(TerminalSshEndToEnd, TheReaderEndsWhenTheConnectionDrops) {
  SKIP_WITHOUT_PTY_SESSIONS();
  const struct {
    const char* what;
    std::function<void(PtyRun&)> drop;
  } cases[] = {
      {"the client killed", [](PtyRun& run) { kill(run.reader_pid(), SIGKILL); }},
      {"the client's terminal hung up", [](PtyRun& run) { run.HangUp(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SshServer server;
    ASSERT_NO_FATAL_FAILURE(StartServer(server));
    auto run = Client(server, server.SshArgs({"-tt"}));
    ASSERT_NO_FATAL_FAILURE(AwaitPage(server, *run));
    c.drop(*run);
    EXPECT_TRUE(AllGone(server)) << "the reader or its sshd outlived the connection";
  }
}

TEST(TerminalSshEndToEnd, WithoutAPtyNothingRuns) {
  SKIP_WITHOUT_SSH();
  SshServer server;
  ASSERT_NO_FATAL_FAILURE(StartServer(server));
  const struct {
    const char* what;
    std::vector<std::string> options;
    std::vector<std::string> after;
    bool says = true;  // the reader's words reach the client (sshd drops a subsystem's)
  } cases[] = {
      {"a shell", {"-T"}, {}},
      {"a command", {"-T"}, {kCommand}},
      {"the sftp subsystem", {"-T", "-s"}, {"sftp"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> argv = {"ssh"};
    const std::vector<std::string> args = server.SshArgs(c.options, c.after);
    argv.insert(argv.end(), args.begin(), args.end());
    const support::Outcome got = support::RunCollecting(argv, server.ClientEnvironment());
    // Logged in, the reader alone ran, and it found no terminal.
    EXPECT_EQ(got.exit_code, 1) << got.out << got.err;
    if (c.says) {
      EXPECT_NE(got.err.find(kNoTerminal), std::string::npos) << got.err;
    }
    EXPECT_EQ(got.out.find(kCommandRan), std::string::npos) << got.out;
    EXPECT_EQ(got.out, "");
  }
  // Each of them ran the reader.
  const std::string log = server.Log();
  size_t forced = 0;
  for (size_t at = 0; (at = log.find("Starting session: forced-command", at)) != std::string::npos; ++at)
    ++forced;
  EXPECT_EQ(forced, std::size(cases)) << log;
  EXPECT_TRUE(AllGone(server));
}

// A free port on 127.0.0.1 for the client's side of a forwarding.
int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

// Connects to port on 127.0.0.1, sends hello, and returns what comes back
// until the other end closes or 3 s pass; "no connection" when there is
// nothing listening.
std::string Exchange(int port, const std::string& hello) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(s);
    return "no connection";
  }
  if (!hello.empty() && write(s, hello.data(), hello.size()) != static_cast<ssize_t>(hello.size())) {
    close(s);
    return "no write";
  }
  std::string got;
  const auto until = std::chrono::steady_clock::now() + seconds(3);
  while (std::chrono::steady_clock::now() < until) {
    pollfd p = {s, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    const ssize_t n = read(s, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  close(s);
  return got;
}

TEST(TerminalSshEndToEnd, NoForwardingOfAnyKind) {
  SKIP_WITHOUT_SSH();
  SshServer server;
  ASSERT_NO_FATAL_FAILURE(StartServer(server));
  // Each forwarding aims at sshd's own port: through a forwarding that
  // works, sshd's greeting would come back.
  const std::string target = "127.0.0.1:" + std::to_string(server.port());
  const std::string greeting = "SSH-2.0-";
  // A SOCKS 5 greeting (no authentication) and a request to connect to
  // 127.0.0.1 at sshd's port.
  std::string socks = {5, 1, 0, 5, 1, 0, 1, 127, 0, 0, 1};
  socks += static_cast<char>(server.port() >> 8);
  socks += static_cast<char>(server.port() & 0xff);
  const int local = FreePort();
  const std::string listen = "127.0.0.1:" + std::to_string(local);
  const struct {
    const char* what;
    std::vector<std::string> options;
    std::string hello;  // sent to the local end; empty: -R, where there is none
  } cases[] = {
      {"-L", {"-L", listen + ":" + target}, ""},
      {"-D", {"-D", listen}, socks},
      {"-R", {"-R", listen + ":" + target}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    support::TempFolder logs;
    const std::string err_path = logs.File("ssh.err");
    std::vector<std::string> argv = {"ssh"};
    const std::vector<std::string> args = server.SshArgs([&] {
      std::vector<std::string> o = {"-N", "-o", "ExitOnForwardFailure=yes"};
      o.insert(o.end(), c.options.begin(), c.options.end());
      return o;
    }());
    argv.insert(argv.end(), args.begin(), args.end());
    support::Child client;
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_TRUE(client.Start(argv, server.ClientEnvironment(), {.err = err}));
    close(err);
    const auto err_text = [&] {
      std::ifstream in(err_path);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    if (std::string(c.what) == "-R") {
      // sshd refuses to listen, and the client gives up.
      EXPECT_EQ(client.WaitExit(seconds(30)), 255);
      EXPECT_NE(err_text().find("remote port forwarding failed"), std::string::npos) << err_text();
      EXPECT_EQ(Exchange(local, ""), "no connection");
    } else {
      // The client listens here; sshd refuses each channel through it.
      ASSERT_TRUE(support::WaitUntil(
          [&] { return Exchange(local, "").find("no connection") == std::string::npos; }, seconds(30)));
      const std::string got = Exchange(local, c.hello);
      EXPECT_EQ(got.find(greeting), std::string::npos) << "the forwarding reached sshd";
      ASSERT_TRUE(support::WaitUntil(
          [&] { return err_text().find("administratively prohibited") != std::string::npos; }, seconds(10)))
          << err_text();
    }
    client.Stop();
  }
  EXPECT_TRUE(AllGone(server));
}

TEST(TerminalSshEndToEnd, TheReaderGetsNoAgentX11OrVariablesOfTheClients) {
  SKIP_WITHOUT_PTY_SESSIONS();
  SshServer server;
  ASSERT_NO_FATAL_FAILURE(StartServer(server));
  // An agent of the test's own for -A to forward.
  support::Child agent;
  const std::string agent_socket = server.folder() + "/client-agent.sock";
  ASSERT_TRUE(agent.Start({"ssh-agent", "-D", "-a", agent_socket}));
  ASSERT_TRUE(support::WaitUntil([&] { return access(agent_socket.c_str(), F_OK) == 0; }, seconds(10)));
  const bool root = getuid() == 0;
  const std::string rc_ran = server.folder() + "/home/marks/rc-ran";
  if (root) {
    // The account's own ~/.ssh/rc and ~/.ssh/environment (its home is in
    // the server's folder): neither is to be used.
    const std::string home = server.folder() + "/home";
    ASSERT_EQ(mkdir((home + "/.ssh").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((home + "/marks").c_str(), 0777), 0);
    chmod((home + "/marks").c_str(), 0777);
    std::ofstream(home + "/.ssh/rc") << "touch " << rc_ran << "\n";
    std::ofstream(home + "/.ssh/environment") << "QUILLMOR_FROM_FILE=1\n";
  }
  auto run = Client(server,
                    server.SshArgs({"-tt", "-A", "-X", "-o", "SendEnv=LANG LC_ALL QUILLMOR_SENT", "-o",
                                    "SetEnv=QUILLMOR_SET=1 LC_CTYPE=C"}),
                    {"SSH_AUTH_SOCK=" + agent_socket, "DISPLAY=127.0.0.1:77", "LANG=C.UTF-8", "LC_ALL=C",
                     "QUILLMOR_SENT=1"});
  ASSERT_NO_FATAL_FAILURE(AwaitPage(server, *run));
  const std::vector<pid_t> readers = server.Readers();
  ASSERT_EQ(readers.size(), 1u);
  const std::vector<std::string> env = e2e::EnvironmentOf(readers[0]);
  ASSERT_FALSE(env.empty());
  EXPECT_NE(std::find(env.begin(), env.end(), "TERM=xterm-256color"), env.end()) << "TERM comes with the pty";
  for (const char* name : {"SSH_AUTH_SOCK", "DISPLAY", "LANG", "LC_ALL", "LC_CTYPE", "QUILLMOR_SENT",
                           "QUILLMOR_SET", "QUILLMOR_FROM_FILE"}) {
    for (const std::string& entry : env) {
      EXPECT_NE(entry.substr(0, entry.find('=')), name) << entry;
    }
  }
  ASSERT_NO_FATAL_FAILURE(ExpectEscEndsTheSession(server, *run));
  if (root) {
    EXPECT_NE(access(rc_ran.c_str(), F_OK), 0) << "~/.ssh/rc ran";
  } else {
    std::cout
        << "[   NOTE   ] ~/.ssh/rc and ~/.ssh/environment are tried as root only (the account's home is "
           "then the test's)\n";
  }
}

// Tries a login as account without a pty: true when it got in (the reader
// ran and found no terminal), false when it was refused.
bool LogsIn(const SshServer& server, const std::string& account, bool with_key) {
  std::vector<std::string> options = {"-T"};
  if (!with_key) options.insert(options.end(), {"-o", "PubkeyAuthentication=no"});
  std::vector<std::string> argv = {"ssh"};
  const std::vector<std::string> args = server.SshArgs(options, {}, account);
  argv.insert(argv.end(), args.begin(), args.end());
  const support::Outcome got = support::RunCollecting(argv, server.ClientEnvironment());
  if (got.err.find(kNoTerminal) != std::string::npos) return true;
  EXPECT_NE(got.err.find("Permission denied"), std::string::npos) << got.err;
  return false;
}

TEST(TerminalSshEndToEnd, AnEmptyPasswordLetsInTheReadersAccountAlone) {
  SKIP_WITHOUT_SSH();
  if (getuid() != 0) {
    GTEST_SKIP()
        << "needs root: accounts with empty passwords are made in a mount namespace of the server's, "
           "and sshd as a normal user cannot read passwords";
  }
  SshServer server({.other_account = "lurker", .program = ""});
  ASSERT_NO_FATAL_FAILURE(StartServer(server));
  EXPECT_TRUE(LogsIn(server, "quillmor", false)) << "no password, no key";
  EXPECT_FALSE(LogsIn(server, "lurker", false)) << "another account's empty password";
  EXPECT_FALSE(LogsIn(server, "root", false));
  EXPECT_TRUE(AllGone(server));
}

TEST(TerminalSshEndToEnd, WithoutAnEmptyPasswordOnlyTheKeyLetsIn) {
  SKIP_WITHOUT_SSH();
  // As root the reader's account with a locked password; as a normal user
  // that user's account, whose password sshd cannot read.
  SshServer server({.locked = true, .other_account = "", .program = ""});
  ASSERT_NO_FATAL_FAILURE(StartServer(server));
  EXPECT_FALSE(LogsIn(server, server.account(), false)) << "no key";
  EXPECT_TRUE(LogsIn(server, server.account(), true)) << "the reader's key";
  EXPECT_TRUE(AllGone(server));
}

TEST(TerminalSshEndToEnd, SshdTakesTheDropInsSettingsForTheAccountAlone) {
  SKIP_WITHOUT_SSH();
  SshServer server;
  ASSERT_NO_FATAL_FAILURE(StartServer(server));
  const std::string mine = server.SettingsFor(server.account());
  const std::string others = server.SettingsFor("someone-else");
  ASSERT_NE(mine, "");
  ASSERT_NE(others, "");
  // A line that is the given one, or begins with it where it ends in a
  // space or "/" (the folder of the server's program differs).
  const auto has = [](const std::string& settings, const std::string& line) {
    const bool prefix = line.back() == ' ' || line.back() == '/';
    return ("\n" + settings).find("\n" + line + (prefix ? "" : "\n")) != std::string::npos;
  };
  // Each with its value for the reader's account, and for another account
  // (Debian's stock lines, which come after the drop-in, or the default;
  // empty: sshd lists none).
  const struct {
    std::string mine;
    std::string others;
  } cases[] = {
      {"forcecommand exec /", "forcecommand none"},
      {"permittty yes", "permittty yes"},
      {"permituserrc no", "permituserrc yes"},
      {"disableforwarding yes", "disableforwarding no"},
      {"x11forwarding no", "x11forwarding yes"},
      {"permittunnel no", "permittunnel no"},
      {"acceptenv -", "acceptenv LANG"},
      {"maxsessions 1", "maxsessions 10"},
      {"permitemptypasswords yes", "permitemptypasswords no"},
      {"clientaliveinterval 15", "clientaliveinterval 0"},
      {"channeltimeout session:*=30m", ""},
      {"unusedconnectiontimeout 30", "unusedconnectiontimeout none"},
      // For every account.
      {"logingracetime 30", "logingracetime 30"},
      {"maxstartups 50:30:200", "maxstartups 50:30:200"},
      {"persourcemaxstartups 10", "persourcemaxstartups 10"},
      {"permituserenvironment no", "permituserenvironment no"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(has(mine, c.mine)) << c.mine;
    if (c.others.empty()) {
      EXPECT_FALSE(has(others, c.mine.substr(0, c.mine.find(' ') + 1))) << c.mine;
    } else {
      EXPECT_TRUE(has(others, c.others)) << c.others;
    }
  }
}

}  // namespace
