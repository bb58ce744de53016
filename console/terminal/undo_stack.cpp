#include "console/terminal/undo_stack.h"

#include <string.h>

namespace term {

bool UndoStack::Push(std::string_view undo) {
  const int active = active_;
  const int spare = 1 - active;
  if (undo.size() + sizes_[active] > kCapacity) return false;
  memcpy(buffers_[spare], undo.data(), undo.size());
  memcpy(buffers_[spare] + undo.size(), buffers_[active], sizes_[active]);
  sizes_[spare] = undo.size() + sizes_[active];
  active_ = spare;  // one store: the handler sees the old or the new string
  return true;
}

void UndoStack::Clear() {
  const int spare = 1 - active_;
  sizes_[spare] = 0;
  active_ = spare;
}

}  // namespace term
