// The Debian package as a user gets it: CPack makes it from this build
// into a folder of the test's own, dpkg-deb unpacks it there, and both
// programs answer --version from the unpacked tree.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_folder.h"

namespace {

using support::Outcome;

// CPack installs the whole build and runs dpkg-shlibdeps: more than a
// moment on a loaded machine.
constexpr std::chrono::minutes kPackLimit(8);

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

TEST(DebianPackageEndToEnd, UnpacksWithBothProgramsThePageTheManualAndTheLicence) {
  const support::TempFolder dir("quillmor-package-");
  ASSERT_FALSE(dir.path().empty());
  const Outcome pack =
      support::RunCollecting({CPACK_COMMAND, "--config", CPACK_CONFIG, "-B", dir.path()}, {}, kPackLimit);
  ASSERT_EQ(pack.exit_code, 0) << pack.out << pack.err;

  std::string arch;
  ASSERT_EQ(support::RunCommand({"dpkg", "--print-architecture"}, {}, &arch), 0);
  const std::string deb = dir.File(std::string("quillmor_") + QUILLMOR_VERSION + "_" + Trim(arch) + ".deb");
  ASSERT_TRUE(std::filesystem::is_regular_file(deb)) << "no " << deb << "\n" << pack.out;

  const std::string root = dir.File("root");
  const Outcome unpack = support::RunCollecting({"dpkg-deb", "-x", deb, root}, {});
  ASSERT_EQ(unpack.exit_code, 0) << unpack.err;

  for (const char* program : {"quillmor", "quillmor-window"}) {
    SCOPED_TRACE(program);
    const Outcome run =
        support::RunCollecting({root + "/usr/bin/" + program, "--version"}, {"DISPLAY=", "WAYLAND_DISPLAY="});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, std::string(program) + " " + QUILLMOR_VERSION + "\n");
  }
  for (const char* file :
       {"usr/share/man/man1/quillmor.1.gz", "usr/share/man/man1/quillmor-window.1.gz",
        "usr/share/quillmor/web/index.html", "usr/share/quillmor/web/quillmor.js",
        "usr/share/quillmor/web/quillmor.wasm", "usr/share/quillmor/web/sw.js",
        "usr/share/quillmor/web/quillmor.webmanifest", "usr/share/quillmor/web/icon.svg",
        "usr/share/quillmor/quillmor.html", "usr/share/doc/quillmor/LICENSE",
        "usr/share/doc/quillmor/README.md", "usr/share/quillmor/sshd_config.d/quillmor.conf"}) {
    // is_regular_file follows the second manual page's link to the first.
    EXPECT_TRUE(std::filesystem::is_regular_file(root + "/" + file)) << file;
  }
  // The sshd drop-in forces the reader the package installs.
  std::ifstream dropin(root + "/usr/share/quillmor/sshd_config.d/quillmor.conf");
  const std::string dropin_text(std::istreambuf_iterator<char>(dropin), {});
  EXPECT_NE(dropin_text.find("\n  ForceCommand exec /usr/bin/quillmor\n"), std::string::npos);

  // The dependencies come from the libraries the programs link: SDL2's
  // for the window (the terminal program is linked statically).
  std::string depends;
  ASSERT_EQ(support::RunCommand({"dpkg-deb", "-f", deb, "Depends"}, {}, &depends), 0);
  EXPECT_NE(depends.find("libsdl2-2.0-0"), std::string::npos) << depends;
  std::string suggests;
  ASSERT_EQ(support::RunCommand({"dpkg-deb", "-f", deb, "Suggests"}, {}, &suggests), 0);
  EXPECT_EQ(Trim(suggests), "openssh-server");
}

}  // namespace
