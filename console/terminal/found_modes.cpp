/*
 * Remembers the latest usable answer for each mode and writes out only those the exit undo would
 * leave different, so these bytes belong after that undo.
 */
#include "console/terminal/found_modes.h"

namespace term {
namespace {

// The states a mode report gives, 0 (not recognised) being none of them.
enum ModeState : int32_t {
  kSet = 1,
  kReset = 2,
  kPermanentlySet = 3,
  kPermanentlyReset = 4,
};

}  // namespace

void FoundModes::Note(int32_t mode, int32_t state) {
  // A rejected state leaves any earlier answer standing.
  if (state < kSet || state > kPermanentlyReset) return;
  // Kept apart: this mode has no kModes row, so AppendRestore never writes it.
  if (mode == kNumLockDigitsMode) num_lock_digits_ = static_cast<uint8_t>(state);
  for (int i = 0; i < kModeCount; ++i) {
    if (kModes[i].mode == mode) state_[i] = static_cast<uint8_t>(state);
  }
}

void FoundModes::AppendRestore(ByteBuffer& out) const {
  for (int i = 0; i < kModeCount; ++i) {
    const int32_t state = state_[i];
    if (state == 0) continue;
    const bool was_set = state == kSet || state == kPermanentlySet;
    // Mode 7 found reset (2) gives false against true, so CSI ? 7 l is sent; found set, nothing
    // is.
    if (was_set == kModes[i].undo_sets) continue;
    out.Put("\x1b[?");
    out.PutNumber(static_cast<unsigned>(kModes[i].mode));
    out.Put(was_set ? 'h' : 'l');
  }
}

}  // namespace term
