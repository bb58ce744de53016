// The reader served over ssh for the end-to-end tests and the load
// benchmark: a private sshd (tools/ssh/private-sshd.sh, under the drop-in
// the package ships) in a folder of the test's own, the ssh client's
// arguments to reach it, and the server's processes read from /proc.
//
// As root the reader's account is quillmor, with an empty password unless
// locked; otherwise it is the user's own, reached with the reader's key.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_folder.h"

namespace e2e {

class SshServer {
 public:
  struct Options {
    // As root: the reader's account has a locked password (keys only).
    bool locked = false;
    // As root: a second account with an empty password and a shell.
    std::string other_account;
    // The terminal program to serve; empty: the one built.
    std::string program;
  };

  explicit SshServer(Options options);
  SshServer() : SshServer(Options{}) {}
  ~SshServer();
  SshServer(const SshServer&) = delete;
  SshServer& operator=(const SshServer&) = delete;

  // Why the server could not be started; empty once it listens.
  const std::string& failure() const { return failure_; }
  // Why these tests cannot run here at all (empty when they can): no sshd
  // or ssh, or an account whose login shell cannot run a command.
  static std::string Unavailable();
  // Why a session with a pty cannot be had here (empty when it can): sshd
  // run by a normal user gives its session's pty to the tty group, which
  // it can do only where ptys are made in that group already (devpts
  // mounted with gid=5, as Debian's systemd and most containers do).
  static std::string NoPtySessions();

  int port() const { return port_; }
  const std::string& account() const { return account_; }
  // True when the reader's account logs in with no key and no password.
  bool anonymous() const;
  const std::string& folder() const { return folder_->path(); }
  // The reader's program as the server runs it.
  std::string program() const { return folder_->File("quillmor"); }

  // ssh's arguments, without the program's name: the client's own
  // settings (no configuration file, agent or key of the user's, this
  // server's host key alone), then options, the account (the reader's
  // unless given) at the server, then after (a command).
  std::vector<std::string> SshArgs(const std::vector<std::string>& options = {},
                                   const std::vector<std::string>& after = {},
                                   const std::string& account = "") const;
  // The environment for the client on top of the test's: a home of its
  // own in the folder and no agent.
  std::vector<std::string> ClientEnvironment() const;

  // The processes of the sessions: every descendant of the listening sshd.
  std::vector<pid_t> SessionProcesses() const;
  // The readers the server runs now.
  std::vector<pid_t> Readers() const;
  // sshd's log so far.
  std::string Log() const;
  // What sshd takes for a login as user from 127.0.0.1: `sshd -T` of this
  // server's configuration, one "keyword value" a line, in lower case.
  std::string SettingsFor(const std::string& user) const;

 private:
  Options options_;
  std::unique_ptr<support::TempFolder> folder_;
  support::Child script_;
  int script_out_ = -1;
  std::string failure_;
  int port_ = 0;
  std::string account_;
};

// Sets each NAME=value in this process's environment ("NAME=" removes it):
// for a child, before it runs the client.
void ApplyEnvironment(const std::vector<std::string>& env);

// Every process whose ancestors include root (root itself excluded).
std::vector<pid_t> DescendantsOf(pid_t root);
// The program a process runs, or "" when it has ended.
std::string ExecutableOf(pid_t pid);
// Its environment, one NAME=value a string.
std::vector<std::string> EnvironmentOf(pid_t pid);

}  // namespace e2e
