#include "console/terminal/terminal_modes.h"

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
  if (state < kSet || state > kPermanentlyReset) return;
  for (int i = 0; i < kTerminalModeCount; ++i) {
    if (kTerminalModes[i].number == mode) state_[i] = static_cast<uint8_t>(state);
  }
}

void FoundModes::AppendRestore(ByteBuffer& out) const {
  for (int i = 0; i < kTerminalModeCount; ++i) {
    const int32_t state = state_[i];
    // A mode reset only where found set has its own undo.
    if (state == 0 || kTerminalModes[i].reset_where_set) continue;
    const bool was_set = state == kSet || state == kPermanentlySet;
    const Sent by_undo = kTerminalModes[i].by_undo;
    if (by_undo == Sent::kNothing ? !was_set : was_set == (by_undo == Sent::kSet)) continue;
    ModeBytes bytes;
    bytes.PutState(kTerminalModes[i], was_set);
    out.Put(bytes.view());
  }
}

StageBytes FoundModes::WhereSetChange() const {
  StageBytes bytes;
  for (int i = 0; i < kTerminalModeCount; ++i) {
    if (!kTerminalModes[i].reset_where_set || state_[i] != kSet) continue;
    bytes.change.PutState(kTerminalModes[i], false);
    bytes.undo.PutState(kTerminalModes[i], true);
  }
  return bytes;
}

}  // namespace term
