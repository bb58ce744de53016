// The fixture of the end-to-end tests in terminal emulators on a private
// X server: the server, the emulator's window, where its cells lie, and the
// test's working folder, which stays, with its screenshots, only after a
// failure.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "emulator_screen.h"
#include "support/x_server.h"

namespace emulator {

template <class Param>
class EmulatorFixture : public ::testing::TestWithParam<Param> {
 protected:
  void TearDown() override {
    if (!dir_.empty() && !::testing::Test::HasFailure()) std::filesystem::remove_all(dir_);
  }

  std::optional<support::XServer> server_;
  support::WindowId window_ = 0;
  Grid grid_;
  std::string dir_;
};

}  // namespace emulator
