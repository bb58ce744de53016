// The undo stack: for every change the reader makes to the terminal, the
// bytes that take it back, pushed at the moment the change is made.
//
// The undo bytes are kept as one prebuilt string, newest change first, so
// that a signal handler can send them with a single write and nothing else:
// a push builds the new string in the second of two buffers and then
// switches to it, so the handler always finds a complete string.
#pragma once

#include <signal.h>
#include <stddef.h>

#include <string_view>

namespace term {

class UndoStack {
 public:
  static constexpr size_t kCapacity = 512;

  // Puts undo in front of everything pushed before; false (and nothing
  // pushed) when it does not fit.
  bool Push(std::string_view undo);

  // All undo bytes, the latest change's first. Safe in a signal handler.
  std::string_view Bytes() const {
    const int active = active_;
    return {buffers_[active], sizes_[active]};
  }

  // Forgets everything (after the undo has been sent).
  void Clear();

 private:
  char buffers_[2][kCapacity] = {};
  size_t sizes_[2] = {0, 0};
  volatile sig_atomic_t active_ = 0;
};

}  // namespace term
