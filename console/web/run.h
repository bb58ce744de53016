// What the web build's entry (app/main_web.cpp) needs of the page backend
// before it runs the program.
#pragma once

#include <stdint.h>

// Gives the program storage_bytes of line storage, at most the built-in
// room; called before every start or resume of the program.
void WebAttachStorage(uint32_t storage_bytes);
