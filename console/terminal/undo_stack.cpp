/*
 * Copies the active strings, with the new bytes joined on, into the idle buffer, and flips active_
 * as the last step of each update. Only one update may run at a time, since two would fill the
 * same idle buffer.
 */
#include "console/terminal/undo_stack.h"

#include <string.h>

namespace term {
namespace {

// memcpy that accepts an empty view (whose data may be null).
void Copy(char* to, const char* from, size_t size) {
  if (size != 0) memcpy(to, from, size);
}

}  // namespace

bool UndoStack::Push(std::string_view undo, std::string_view change) {
  const int active = active_;
  const Strings& from = buffers_[active];
  Strings& to = buffers_[1 - active];
  if (undo.size() + from.undo_size > kCapacity || change.size() + from.redo_size > kCapacity) return false;
  // Pushing u1 with c1, then u2 with c2, leaves undo as u2u1 and redo as c1c2.
  Copy(to.undo, undo.data(), undo.size());
  Copy(to.undo + undo.size(), from.undo, from.undo_size);
  to.undo_size = undo.size() + from.undo_size;
  Copy(to.redo, from.redo, from.redo_size);
  Copy(to.redo + from.redo_size, change.data(), change.size());
  to.redo_size = from.redo_size + change.size();
  active_ = 1 - active;  // one store: a handler sees the old or the new strings
  return true;
}

bool UndoStack::PushLast(std::string_view undo) {
  const int active = active_;
  const Strings& from = buffers_[active];
  Strings& to = buffers_[1 - active];
  if (undo.size() + from.undo_size > kCapacity) return false;
  Copy(to.undo, from.undo, from.undo_size);
  Copy(to.undo + from.undo_size, undo.data(), undo.size());
  to.undo_size = from.undo_size + undo.size();
  // Redo is unchanged but must be copied, since the flip switches both strings together.
  Copy(to.redo, from.redo, from.redo_size);
  to.redo_size = from.redo_size;
  active_ = 1 - active;
  return true;
}

// Empties the spare pair before the flip, so a handler in between still reads the full old
// strings.
void UndoStack::Clear() {
  Strings& spare = buffers_[1 - active_];
  spare.undo_size = 0;
  spare.redo_size = 0;
  active_ = 1 - active_;
}

}  // namespace term
