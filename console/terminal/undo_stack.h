// The undo stack: for every change the reader makes to the terminal, the
// bytes that take it back, pushed at the moment the change is made, and the
// bytes that make the change again (to take the terminal back after a stop).
//
// Both are kept as prebuilt strings, the undo newest change first and the
// redo oldest first, so that a signal handler can send either with a single
// write and nothing else: a push builds the new strings in the second of two
// buffers and then switches to them, so a handler always finds complete
// strings.
#pragma once

#include <signal.h>
#include <stddef.h>

#include <string_view>

namespace term {

class UndoStack {
 public:
  static constexpr size_t kCapacity = 512;

  // Puts undo in front of everything pushed before and change after the
  // changes made before; false (and nothing pushed) when either does not
  // fit. A change the reader's later output makes has no bytes of its own.
  [[nodiscard]] bool Push(std::string_view undo, std::string_view change = {});

  // Puts undo after everything, pushed before or later: bytes that give
  // back a state found at the start once every change is undone. Nothing is
  // redone for it. False (and nothing pushed) when it does not fit.
  [[nodiscard]] bool PushLast(std::string_view undo);

  // All undo bytes, the latest change's first. Safe in a signal handler.
  std::string_view Bytes() const {
    const int active = active_;
    return {buffers_[active].undo, buffers_[active].undo_size};
  }

  // All changes again, in the order they were made. Safe in a signal
  // handler.
  std::string_view Redo() const {
    const int active = active_;
    return {buffers_[active].redo, buffers_[active].redo_size};
  }

  // Forgets everything (after the undo has been sent).
  void Clear();

 private:
  struct Strings {
    char undo[kCapacity];
    char redo[kCapacity];
    size_t undo_size;
    size_t redo_size;
  };
  Strings buffers_[2] = {};
  volatile sig_atomic_t active_ = 0;
};

}  // namespace term
