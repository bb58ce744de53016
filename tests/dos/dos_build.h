// Where the end-to-end tests find the MS-DOS build: the dos preset's
// folder, or the one -DQUILLMOR_DOS_BUILD_DIR names.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

// Skips the test, saying why and what to do, where that folder does not
// exist: a build configured out of the source tree has no MS-DOS build
// beside it until one is made. A folder that exists but lacks a program is
// a broken build, and fails the test that needs it.
#define QUILLMOR_SKIP_WITHOUT_DOS_BUILD()                                                                  \
  if (!std::filesystem::is_directory(QUILLMOR_DOS_BUILD_DIR))                                              \
  GTEST_SKIP() << "no MS-DOS build in " QUILLMOR_DOS_BUILD_DIR                                             \
                  ": make one (cmake --preset dos && cmake --build --preset dos) or name its folder with " \
                  "-DQUILLMOR_DOS_BUILD_DIR=..."
