// Parameters of the end-to-end suites that print as their names, so that
// ctest and a failure name each case by what it is, never by its bytes.
#pragma once

#include <ctype.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/key_flags.h"

namespace support {

// A movement key held on a real display: the X key pressed, the reader's key
// it stands for, and whether Num Lock is on during the hold.
struct HeldKey {
  const char* name;   // the case's name, as ctest lists it
  const char* x_key;  // the X keysym pressed and released
  Key key;            // the reader's key it moves the view as
  bool num_lock;      // Num Lock switched on for the hold
};

inline void PrintTo(const HeldKey& key, std::ostream* os) { *os << key.name; }

// A command-line argument a helper program is run with, and its meaning.
struct NamedArgument {
  const char* name;      // the case's name, as ctest lists it
  const char* argument;  // what the program is given
};

inline void PrintTo(const NamedArgument& argument, std::ostream* os) {
  *os << argument.name << " (" << argument.argument << ")";
}

// The name of a case with a `name`, for INSTANTIATE_TEST_SUITE_P: the name
// with each character gtest does not take in one (all but letters, digits
// and '_') made an '_', so that a table may name its cases in words.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    std::string name = info.param.name;
    for (char& c : name) {
      if (isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
    }
    return name;
  }
};

}  // namespace support
