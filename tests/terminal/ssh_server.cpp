/*
 * Starts a private sshd through a script and gives tests what they need to log in to it and watch
 * its sessions. The constructor runs the script, waits for one line of its output and takes the
 * port and account from that; on trouble it fills failure_ and returns, so a caller checks that
 * first. The key, known hosts, log and served program are looked up in one temporary folder owned
 * by the object. The process queries walk /proc afresh at each call, so an answer is a snapshot
 * that may already be out of date.
 */
#include "ssh_server.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

namespace e2e {
namespace {

const char* const kScript = QUILLMOR_PRIVATE_SSHD;
const char* const kProgram = QUILLMOR_TERMINAL_PROGRAM;
// Key generation and sshd's start together; the script gives sshd 10 s.
constexpr support::milliseconds kStartLimit = std::chrono::seconds(30);

// A file that cannot be opened reads as "", which callers take as "process gone" or "nothing yet".
// Copying the stream to its end also suits /proc files, whose reported size is 0, and keeps NUL
// bytes.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every process's parent, from /proc.
std::map<pid_t, pid_t> Parents() {
  std::map<pid_t, pid_t> parents;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return parents;
  while (const dirent* entry = readdir(proc)) {
    // atoi gives 0 for names such as "self" or "meminfo", so those entries are skipped.
    const pid_t pid = static_cast<pid_t>(atoi(entry->d_name));
    if (pid <= 0) continue;
    const std::string stat = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
    // The name in parentheses may hold anything; the fields after it are
    // the state and the parent.
    const size_t close = stat.rfind(')');
    // A process that ended after readdir listed it leaves an empty text with no parenthesis.
    if (close == std::string::npos) continue;
    // For "42 (a) b) S 7 1" the last parenthesis is the one before " S 7 1", so the state is S and
    // the parent 7.
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    if (rest >> state >> parent) parents[pid] = parent;
  }
  closedir(proc);
  return parents;
}

}  // namespace

void ApplyEnvironment(const std::vector<std::string>& env) {
  for (const std::string& entry : env) {
    const size_t eq = entry.find('=');
    const std::string name = entry.substr(0, eq);
    // For "A=" eq is 1 and the size 2, so the variable is removed rather than set to an empty
    // value. Entries are expected to contain an '='.
    if (eq + 1 == entry.size()) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), entry.c_str() + eq + 1, 1);
    }
  }
}

// Climbs from each process towards init and keeps those that meet root on the way. The result is
// in ascending pid order, which need not be the order of starting.
std::vector<pid_t> DescendantsOf(pid_t root) {
  const std::map<pid_t, pid_t> parents = Parents();
  std::vector<pid_t> found;
  for (const auto& [pid, parent] : parents) {
    // Stopping at 1 ends the climb at init; a process whose ancestor exited and that was handed to
    // init is therefore no longer found.
    for (pid_t up = parent; up > 1;) {
      if (up == root) {
        found.push_back(pid);
        break;
      }
      const auto it = parents.find(up);
      if (it == parents.end()) break;
      up = it->second;
    }
  }
  return found;
}

std::string ExecutableOf(pid_t pid) {
  char path[4096];
  // readlink adds no terminating NUL, so the string is built from the returned length.
  const ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

std::vector<std::string> EnvironmentOf(pid_t pid) {
  const std::string all = ReadWhole("/proc/" + std::to_string(pid) + "/environ");
  std::vector<std::string> entries;
  size_t start = 0;
  // Entries end with a NUL rather than being separated by one, so a last piece without it is not
  // returned.
  for (size_t nul; (nul = all.find('\0', start)) != std::string::npos; start = nul + 1) {
    entries.push_back(all.substr(start, nul - start));
  }
  return entries;
}

std::string SshServer::Unavailable() {
  for (const char* program : {"/usr/sbin/sshd", "/usr/bin/ssh", "/usr/bin/ssh-keygen"}) {
    if (access(program, X_OK) != 0) {
      return std::string("no ") + program + " (Debian packages openssh-server and openssh-client)";
    }
  }
  if (getuid() != 0) {
    // sshd runs the reader through the account's login shell, with -c.
    const passwd* me = getpwuid(getuid());
    // An account with no passwd entry or an empty shell field is judged by /bin/sh.
    const std::string shell = me != nullptr && me->pw_shell[0] != '\0' ? me->pw_shell : "/bin/sh";
    if (shell.find("nologin") != std::string::npos || shell.ends_with("/false") ||
        access(shell.c_str(), X_OK) != 0) {
      return "this account's login shell (" + shell +
             ") cannot run a command, and sshd runs the reader with it";
    }
  }
  return "";
}

// Opens a trial pty and looks at the group its slave gets. If that is not tty, membership of the
// group is the remaining way for a normal user to pass.
std::string SshServer::NoPtySessions() {
  if (getuid() == 0) return "";
  const group* tty = getgrnam("tty");
  if (tty == nullptr) return "";  // then sshd leaves the pty's group alone
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return "no pty can be opened here";
  struct stat st = {};
  const char* slave = unlockpt(master) == 0 ? ptsname(master) : nullptr;
  const bool in_tty_group = slave != nullptr && stat(slave, &st) == 0 && st.st_gid == tty->gr_gid;
  close(master);
  if (in_tty_group) return "";
  // A member of the group may give a pty to it.
  std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
  // The first call, with size 0, gives the count and this one the groups; max turns an error's -1
  // into an empty list.
  groups.resize(static_cast<size_t>(std::max(getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
  for (const gid_t g : groups) {
    if (g == tty->gr_gid) return "";
  }
  return "this machine makes ptys outside the tty group (devpts mounted without gid=5), and sshd run by a "
         "normal user cannot give its session's pty to that group";
}

SshServer::SshServer(Options options)
    : options_(std::move(options)), folder_(std::make_unique<support::TempFolder>("quillmor-ssh-")) {
  if (folder_->path().empty()) {
    failure_ = "no folder for the server";
    return;
  }
  std::vector<std::string> argv = {kScript};
  if (options_.locked) argv.push_back("--locked");
  if (!options_.other_account.empty()) argv.insert(argv.end(), {"--other-account", options_.other_account});
  argv.insert(argv.end(), {folder_->path(), "0", options_.program.empty() ? kProgram : options_.program});
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    failure_ = "no pipe";
    return;
  }
  const std::string log = folder_->File("script.err");
  const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const bool started = script_.Start(argv, {}, {.out = out[1], .err = err});
  // While this process held the write end, the read below could not see end of file if the script
  // died without a word, and would wait out its limit.
  close(out[1]);
  if (err >= 0) close(err);
  // Stored before the check of started, so the destructor closes the pipe on that path too.
  script_out_ = out[0];
  if (!started) {
    failure_ = "cannot run " + std::string(kScript);
    return;
  }
  std::string line;
  if (!support::ReadLine(script_out_, &line, kStartLimit)) {
    failure_ = "the server did not start: " + ReadWhole(log);
    return;
  }
  // "listening on port PORT for ACCOUNT"
  std::istringstream words(line);
  std::string listening, on, port_word, for_word;
  // "listening on port 2222 for alice" gives port_ 2222 and account_ "alice". On failure port_
  // goes back to 0, as a half-parsed line may have set it.
  if (!(words >> listening >> on >> port_word >> port_ >> for_word >> account_) || port_ <= 0) {
    failure_ = "the server said \"" + line + "\"";
    port_ = 0;
  }
}

SshServer::~SshServer() {
  // The script is stopped while the pipe's read end is still open, so a late write of its own does
  // not raise SIGPIPE. The folder outlives this body, being a member declared before script_.
  script_.Stop();
  if (script_out_ >= 0) close(script_out_);
}

bool SshServer::anonymous() const { return getuid() == 0 && !options_.locked; }

std::vector<std::string> SshServer::SshArgs(const std::vector<std::string>& options,
                                            const std::vector<std::string>& after,
                                            const std::string& account) const {
  std::vector<std::string> args = {"-F", "/dev/null",
                                   "-p", std::to_string(port_),
                                   "-o", "UserKnownHostsFile=" + folder_->File("known_hosts"),
                                   "-o", "GlobalKnownHostsFile=/dev/null",
                                   "-o", "StrictHostKeyChecking=yes",
                                   "-o", "BatchMode=yes",
                                   "-o", "IdentitiesOnly=yes",
                                   "-i", folder_->File("reader_key")};
  // ssh keeps the first value it gets for most settings, so a caller's -o cannot override one
  // fixed above, such as BatchMode. Whatever follows the destination is the remote command, hence
  // after comes last.
  args.insert(args.end(), options.begin(), options.end());
  args.push_back((account.empty() ? account_ : account) + "@127.0.0.1");
  args.insert(args.end(), after.begin(), after.end());
  return args;
}

std::vector<std::string> SshServer::ClientEnvironment() const {
  const std::string home = folder_->File("client");
  // The result is ignored because a second call finds the folder already there.
  mkdir(home.c_str(), 0700);
  return {"HOME=" + home, "SSH_AUTH_SOCK=", "DISPLAY="};
}

std::vector<pid_t> SshServer::SessionProcesses() const {
  std::vector<pid_t> sessions;
  if (script_.pid() <= 0) return sessions;
  // The script's own children are the listener and what it runs briefly.
  for (pid_t pid : DescendantsOf(script_.pid())) {
    const std::string exe = ExecutableOf(pid);
    const std::string cmdline = ReadWhole("/proc/" + std::to_string(pid) + "/cmdline");
    if (cmdline.find("[listener]") != std::string::npos) continue;
    // Other descendants, such as a login shell, are left out, and so is a process that has ended,
    // whose path reads as "". The link in /proc is a resolved path, so the comparison needs
    // program() to be a real file reached through no symlink.
    if (exe.ends_with("/sshd") || exe == program()) sessions.push_back(pid);
  }
  return sessions;
}

std::vector<pid_t> SshServer::Readers() const {
  std::vector<pid_t> readers;
  for (pid_t pid : SessionProcesses()) {
    if (ExecutableOf(pid) == program()) readers.push_back(pid);
  }
  return readers;
}

std::string SshServer::Log() const { return ReadWhole(folder_->File("sshd.log")); }

// Runs the script in its settings mode with a temporary folder of its own, so the running server's
// folder is not the one it is given. A nonzero exit gives "".
std::string SshServer::SettingsFor(const std::string& user) const {
  support::TempFolder other("quillmor-ssh-settings-");
  std::vector<std::string> argv = {kScript, "--settings", user};
  if (options_.locked) argv.push_back("--locked");
  argv.insert(argv.end(), {other.path(), "0", kProgram});
  std::string out;
  if (support::RunCommand(argv, {}, &out) != 0) return "";
  return out;
}

}  // namespace e2e
