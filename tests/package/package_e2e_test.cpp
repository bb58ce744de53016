// The Debian package as a packager and a user get it. A build folder of
// the test's own is configured from the source as the README says; built
// for the terminal program alone, it installs that and nothing of the
// rest; then the README's packaging command makes the package there. That
// package must be whole, lintian must find nothing in it beyond the
// overrides, its desktop entry, icons and manual must pass their checkers,
// and it must be byte for byte the package CPack makes from the suite's
// own build of the same source.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using support::Outcome;

// Building everything from nothing on a loaded machine, or running CPack
// and lintian: minutes, not seconds.
constexpr std::chrono::minutes kBuildLimit(12);
constexpr std::chrono::minutes kToolLimit(4);
// The jobs of the build of the test's own: the share of a machine that
// others build on too.
constexpr unsigned kMostJobs = 6;

const std::vector<int> kIconSizes = {16, 24, 32, 48, 64, 128, 256};

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> lines;
  std::istringstream in(s);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs a command that must succeed, with its output in the failure.
void Succeeds(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
              Outcome* outcome = nullptr) {
  const Outcome o = support::RunCollecting(argv, {}, limit);
  std::string shown;
  for (const std::string& a : argv) shown += a + " ";
  ASSERT_EQ(o.exit_code, 0) << shown << "\n"
                            << o.out.substr(o.out.size() > 4000 ? o.out.size() - 4000 : 0) << o.err;
  if (outcome != nullptr) *outcome = o;
}

// Every file and link under root, as paths relative to it.
std::vector<std::string> Tree(const std::string& root) {
  std::vector<std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory() || entry.is_symlink())
      files.push_back(entry.path().lexically_relative(root).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// After a build of the terminal program alone, an install puts in that
// program with the documents made with it, and nothing of the window or
// the page: no manual link, desktop entry, icon or empty web folder.
void ExpectTerminalOnlyInstall(const std::string& build, const std::string& prefix) {
  Outcome install;
  ASSERT_NO_FATAL_FAILURE(
      Succeeds({CMAKE_COMMAND, "--install", build, "--prefix", prefix}, kToolLimit, &install));
  const std::vector<std::string> want = {
      "bin/quillmor",
      "share/doc/quillmor/README.md.gz",
      "share/doc/quillmor/changelog.gz",
      "share/doc/quillmor/copyright",
      "share/man/man1/quillmor.1.gz",
      "share/quillmor/sshd_config.d/quillmor.conf",
  };
  EXPECT_EQ(Tree(prefix), want);
  EXPECT_FALSE(fs::exists(prefix + "/share/quillmor/web")) << "an empty web folder";
  for (const char* skipped : {"Skipped: quillmor-window (not built;", "Skipped: the web page (not built;"}) {
    EXPECT_NE(install.out.find(skipped), std::string::npos) << skipped << " in\n" << install.out;
  }
}

void ExpectWholePackage(const std::string& deb, const std::string& root) {
  for (const char* program : {"quillmor", "quillmor-window"}) {
    SCOPED_TRACE(program);
    const Outcome run =
        support::RunCollecting({root + "/usr/bin/" + program, "--version"}, {"DISPLAY=", "WAYLAND_DISPLAY="});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, std::string(program) + " " + QUILLMOR_VERSION + "\n");
  }
  std::vector<std::string> want = {
      "usr/bin/quillmor",
      "usr/bin/quillmor-window",
      "usr/share/applications/quillmor-window.desktop",
      "usr/share/doc/quillmor/README.md.gz",
      "usr/share/doc/quillmor/changelog.gz",
      "usr/share/doc/quillmor/copyright",
      "usr/share/icons/hicolor/scalable/apps/quillmor.svg",
      "usr/share/lintian/overrides/quillmor",
      "usr/share/man/man1/quillmor-window.1.gz",
      "usr/share/man/man1/quillmor.1.gz",
      "usr/share/quillmor/quillmor.html",
      "usr/share/quillmor/sshd_config.d/quillmor.conf",
      "usr/share/quillmor/web/icon-192.png",
      "usr/share/quillmor/web/icon.svg",
      "usr/share/quillmor/web/index.html",
      "usr/share/quillmor/web/quillmor.HASH.js",
      "usr/share/quillmor/web/quillmor.HASH.wasm",
      "usr/share/quillmor/web/quillmor.webmanifest",
      "usr/share/quillmor/web/sw.js",
  };
  for (const int size : kIconSizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    want.push_back("usr/share/icons/hicolor/" + name + "/apps/quillmor.png");
  }
  std::sort(want.begin(), want.end());
  // The page's script and module are named by their content's hash.
  std::vector<std::string> tree = Tree(root);
  for (std::string& path : tree)
    path = std::regex_replace(path, std::regex("/quillmor\\.[0-9a-f]{8}\\."), "/quillmor.HASH.");
  std::sort(tree.begin(), tree.end());
  EXPECT_EQ(tree, want);
  EXPECT_EQ(fs::read_symlink(root + "/usr/share/man/man1/quillmor-window.1.gz"), "quillmor.1.gz");

  // The installed README is the source's without its picture lines: the
  // pictures stay in the source.
  std::string readme;
  ASSERT_EQ(support::RunCommand({"gzip", "-dc", root + "/usr/share/doc/quillmor/README.md.gz"}, {}, &readme),
            0);
  EXPECT_EQ(readme.find("]("), std::string::npos) << "a link to a file the package lacks";
  EXPECT_NE(readme.find("## Keys and mouse"), std::string::npos);

  // The fields a user sees with apt show: the publisher's settings at
  // their defaults; the dependencies come from the libraries the programs
  // link (SDL2's for the window; the terminal program is static).
  const struct {
    const char* field;
    std::string want;
  } fields[] = {
      {"Section", "text"},
      {"Priority", "optional"},
      {"Maintainer", "Quillmor developers <quillmor@example.org>"},
      {"Homepage", "https://quillmor.example.org/"},
  };
  for (const auto& f : fields) {
    std::string value;
    ASSERT_EQ(support::RunCommand({"dpkg-deb", "-f", deb, f.field}, {}, &value), 0) << f.field;
    EXPECT_EQ(Trim(value), f.want) << f.field;
  }
  std::string depends;
  ASSERT_EQ(support::RunCommand({"dpkg-deb", "-f", deb, "Depends"}, {}, &depends), 0);
  EXPECT_NE(depends.find("libsdl2-2.0-0"), std::string::npos) << depends;
  std::string suggests;
  ASSERT_EQ(support::RunCommand({"dpkg-deb", "-f", deb, "Suggests"}, {}, &suggests), 0);
  EXPECT_EQ(Trim(suggests), "openssh-server");
}

// lintian at its most thorough finds nothing: each tag the package gives
// on purpose is overridden, with its reason on the lines above, and no
// override is left unused.
void ExpectLintianClean(const std::string& deb, const std::string& root) {
  const Outcome lintian = support::RunCollecting(
      {"lintian", "--pedantic", "--display-info", "--display-experimental", deb}, {}, kToolLimit);
  EXPECT_EQ(lintian.exit_code, 0) << lintian.err;
  EXPECT_EQ(lintian.out, "");

  bool reason = false;
  for (const std::string& line : Lines(ReadAll(root + "/usr/share/lintian/overrides/quillmor"))) {
    if (line.rfind("#", 0) == 0) {
      reason = true;
    } else if (line.empty()) {
      reason = false;  // a reason holds for the overrides right below it
    } else {
      EXPECT_TRUE(reason) << "an override without its reason: " << line;
    }
  }
}

// The width and height in a PNG file's header.
bool PngSize(const std::string& bytes, int* width, int* height) {
  static const std::string kSignature = "\x89PNG\r\n\x1a\n";
  if (bytes.size() < 24 || bytes.compare(0, 8, kSignature) != 0 || bytes.compare(12, 4, "IHDR") != 0)
    return false;
  auto be32 = [&](size_t at) {
    int v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  *width = be32(16);
  *height = be32(20);
  return true;
}

// The desktop entry passes desktop-file-validate, and what it names is in
// the package: its program and its icon, as SVG and at each PNG size.
void ExpectDesktopEntry(const std::string& root) {
  const std::string entry = root + "/usr/share/applications/quillmor-window.desktop";
  const Outcome validate = support::RunCollecting({"desktop-file-validate", entry}, {});
  EXPECT_EQ(validate.exit_code, 0) << validate.out << validate.err;
  EXPECT_EQ(validate.out + validate.err, "");
  const std::string text = ReadAll(entry);
  for (const char* line : {"\nExec=quillmor-window\n", "\nIcon=quillmor\n", "\nTerminal=false\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }

  const std::string svg = ReadAll(root + "/usr/share/icons/hicolor/scalable/apps/quillmor.svg");
  EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 80 80\">", 0), 0u) << svg;
  // The VGA's blue, grey, bright white and red, as the web page's icon.
  for (const char* colour : {"#0000aa", "#aaaaaa", "#ffffff", "#aa0000"}) {
    EXPECT_NE(svg.find(colour), std::string::npos) << colour;
  }
  for (const int size : kIconSizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    int width = 0, height = 0;
    EXPECT_TRUE(
        PngSize(ReadAll(root + "/usr/share/icons/hicolor/" + name + "/apps/quillmor.png"), &width, &height))
        << name;
    EXPECT_EQ(width, size) << name;
    EXPECT_EQ(height, size) << name;
  }
}

// The web page's raster icon is the picture its manifest states: a PNG of
// 192 by 192 pixels.
void ExpectPageIcon(const std::string& root) {
  int width = 0, height = 0;
  ASSERT_TRUE(PngSize(ReadAll(root + "/usr/share/quillmor/web/icon-192.png"), &width, &height));
  EXPECT_EQ(width, 192);
  EXPECT_EQ(height, 192);
  EXPECT_NE(ReadAll(root + "/usr/share/quillmor/web/quillmor.webmanifest")
                .find(R"({"src":"icon-192.png","sizes":"192x192","type":"image/png")"),
            std::string::npos);
}

// The manual as installed: mandoc's lint (style included) and lexgrog,
// which man-db's index uses, have nothing to say.
void ExpectManualClean(const std::string& root) {
  const std::string page = root + "/usr/share/man/man1/quillmor.1.gz";
  const Outcome lint = support::RunCollecting({"mandoc", "-T", "lint", "-W", "style", page}, {});
  EXPECT_EQ(lint.exit_code, 0) << lint.out << lint.err;
  EXPECT_EQ(lint.out + lint.err, "");
  const Outcome lexgrog = support::RunCollecting({"lexgrog", page}, {});
  EXPECT_EQ(lexgrog.exit_code, 0) << lexgrog.out << lexgrog.err;
  for (const char* name : {"quillmor", "quillmor-window"}) {
    EXPECT_NE(lexgrog.out.find(": \"" + std::string(name) +
                               " - read issue #0000001 of the text magazine Quillmor\"\n"),
              std::string::npos)
        << name << " in\n"
        << lexgrog.out;
  }
}

TEST(DebianPackageEndToEnd, AFreshTreeInstallsWhatIsBuiltAndPackagesAllCleanlyAndAlike) {
  const support::TempFolder dir("quillmor-package-");
  ASSERT_FALSE(dir.path().empty());
  const std::string build = dir.File("build");
  const std::string jobs = std::to_string(std::clamp(std::thread::hardware_concurrency(), 1u, kMostJobs));

  // The README's commands, in a build folder of the test's own.
  ASSERT_NO_FATAL_FAILURE(
      Succeeds({CMAKE_COMMAND, "-S", SOURCE_DIR, "--preset", "release", "-B", build}, kToolLimit));
  ASSERT_NO_FATAL_FAILURE(
      Succeeds({CMAKE_COMMAND, "--build", build, "-j", jobs, "--target", "quillmor"}, kBuildLimit));
  {
    SCOPED_TRACE("the install after a build of the terminal program alone");
    ASSERT_NO_FATAL_FAILURE(ExpectTerminalOnlyInstall(build, dir.File("terminal-only")));
  }
  ASSERT_NO_FATAL_FAILURE(
      Succeeds({CMAKE_COMMAND, "--build", build, "-j", jobs, "--target", "package"}, kBuildLimit));

  std::string arch;
  ASSERT_EQ(support::RunCommand({"dpkg", "--print-architecture"}, {}, &arch), 0);
  const std::string name = std::string("quillmor_") + QUILLMOR_VERSION + "_" + Trim(arch) + ".deb";
  const std::string deb = build + "/" + name;
  ASSERT_TRUE(fs::is_regular_file(deb)) << "no " << deb;
  const std::string root = dir.File("root");
  ASSERT_NO_FATAL_FAILURE(Succeeds({"dpkg-deb", "-x", deb, root}, kToolLimit));

  {
    SCOPED_TRACE("the package's files and fields");
    ASSERT_NO_FATAL_FAILURE(ExpectWholePackage(deb, root));
  }
  {
    SCOPED_TRACE("lintian");
    ASSERT_NO_FATAL_FAILURE(ExpectLintianClean(deb, root));
  }
  {
    SCOPED_TRACE("the desktop entry and the icons");
    ASSERT_NO_FATAL_FAILURE(ExpectDesktopEntry(root));
  }
  {
    SCOPED_TRACE("the web page's raster icon");
    ASSERT_NO_FATAL_FAILURE(ExpectPageIcon(root));
  }
  {
    SCOPED_TRACE("the manual");
    ASSERT_NO_FATAL_FAILURE(ExpectManualClean(root));
  }
  {
    // The suite's own build of the same source, made elsewhere and at
    // another time, packs to the same bytes.
    SCOPED_TRACE("the package from the suite's build");
    const std::string again = dir.File("again");
    ASSERT_NO_FATAL_FAILURE(Succeeds({CPACK_COMMAND, "--config", CPACK_CONFIG, "-B", again}, kBuildLimit));
    const std::string other = again + "/" + name;
    if (ReadAll(other) != ReadAll(deb)) {
      ASSERT_NO_FATAL_FAILURE(Succeeds({"dpkg-deb", "-x", other, dir.File("root-again")}, kToolLimit));
      std::string differ;
      support::RunCommand({"diff", "-rq", root, dir.File("root-again")}, {}, &differ);
      ADD_FAILURE() << other << " and " << deb << " differ; their files:\n" << differ;
    }
  }
}

}  // namespace
