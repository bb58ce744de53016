// The fixture of the end-to-end tests in terminal emulators on a private
// X server: the server, the emulator's window, where its cells lie, and the
// test's working folder, which stays, with its screenshots, only after a
// failure.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "emulator_screen.h"
#include "support/process.h"
#include "support/temp_folder.h"
#include "support/x_server.h"

namespace emulator {

template <class Param>
class EmulatorFixture : public ::testing::TestWithParam<Param> {
 protected:
  // Where the cells lie in the window's first frame of the issue, waiting
  // up to 20 s for one; nothing when none came.
  std::optional<Grid> AwaitGrid() {
    std::optional<Grid> grid;
    support::WaitUntil(
        [&] {
          const std::optional<support::Image> shot = server_->Capture(window_);
          grid = shot ? FindGrid(*shot) : std::nullopt;
          return grid.has_value();
        },
        std::chrono::seconds(20), std::chrono::milliseconds(50));
    return grid;
  }

  // The window's screenshot once it is still (two alike 100 ms apart), or
  // the last one taken when it never is within 10 s; nothing when none
  // could be taken.
  std::optional<support::Image> StillShot() {
    std::optional<support::Image> last;
    for (int tries = 0; tries < 100; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      std::optional<support::Image> shot = server_->Capture(window_);
      if (shot && last && shot->rgb == last->rgb) break;
      last = std::move(shot);
    }
    return last;
  }

  // A folder of the test's own (under TMPDIR) for its files, set as dir_;
  // false where it cannot be made.
  bool MakeFolder(const std::string& prefix) {
    folder_.emplace(prefix);
    dir_ = folder_->path();
    return !dir_.empty();
  }

  // A failed test's folder is kept, with its screenshots, for a look.
  void TearDown() override {
    if (folder_ && !dir_.empty() && ::testing::Test::HasFailure()) {
      folder_->Keep();
      std::printf("its files are kept in %s\n", dir_.c_str());
    }
  }

  std::optional<support::XServer> server_;
  support::WindowId window_ = 0;
  Grid grid_;
  std::optional<support::TempFolder> folder_;
  std::string dir_;
};

}  // namespace emulator
