// The browser's names of the seven keys (KeyboardEvent.code) and what each
// is on the PC keyboard. The code names the key, not its meaning, so the
// keypad acts alike with Num Lock on or off.
#pragma once

#include "console/key_flags.h"

namespace web {

struct BrowserKey {
  const char* code;
  Key key;
  bool cursor_block;  // the cursor block's twin of a keypad key: its codes come after E0h
};

// clang-format off
inline constexpr BrowserKey kBrowserKeys[] = {
    {"Escape", Key::Esc, false},
    {"ArrowUp", Key::Up, true},          {"Numpad8", Key::Up, false},
    {"ArrowDown", Key::Down, true},      {"Numpad2", Key::Down, false},
    {"PageUp", Key::PageUp, true},       {"Numpad9", Key::PageUp, false},
    {"PageDown", Key::PageDown, true},   {"Numpad3", Key::PageDown, false},
    {"Home", Key::Home, true},           {"Numpad7", Key::Home, false},
    {"End", Key::End, true},             {"Numpad1", Key::End, false},
};
// clang-format on

// The entry whose code is the NUL-terminated name in the first `bytes`
// bytes of name, or nullptr (also for a name with no NUL within them).
inline const BrowserKey* FindBrowserKey(const char* name, int bytes) {
  for (const BrowserKey& entry : kBrowserKeys) {
    int i = 0;
    while (i < bytes && entry.code[i] != 0 && entry.code[i] == name[i]) ++i;
    if (i < bytes && entry.code[i] == 0 && name[i] == 0) return &entry;
  }
  return nullptr;
}

}  // namespace web
