// A screen of the virtual console as text, for a failing test's message.
#pragma once

#include <string>

#include "console/virtual/virtual_console.h"

namespace support {

// 25 rows of characters, then 25 rows of attribute letters (B body, g bar,
// c highlight, r pointer, . the DOS screen's grey, ? other).
std::string Dump(const vc::Screen& screen);

}  // namespace support
