#include "console/terminal/input_tracker.h"

#include "console/cell_store.h"

namespace term {

void InputTracker::SyncFlags() {
  const KeySet want = keys_.Visible() | inferred_held_;
  for (const KeyEntry& entry : kKeyTable) {
    const Key key = entry.key;
    if (key == Key::Esc || want.Has(key) == flags_set_.Has(key)) continue;
    intake_(want.Has(key) ? MakeCode(key) : BreakCode(key));
    if (want.Has(key)) {
      flags_set_.Add(key);
    } else {
      flags_set_.Remove(key);
    }
  }
}

void InputTracker::WaitStarts() {
  keys_.WaitStarts();
  buttons_.WaitStarts();
  tap_shown_ = false;
}

void InputTracker::OnEvent(const InputEvent& event) {
  switch (event.kind) {
    case InputEvent::Kind::Key: KeyEvent(event); break;
    case InputEvent::Kind::Mouse: MouseEvent(event); break;
    case InputEvent::Kind::KeyboardProtocolReply:
    case InputEvent::Kind::DeviceAttributesReply:
    case InputEvent::Kind::DirectColourReply:
    case InputEvent::Kind::SecondaryAttributesReply:
    case InputEvent::Kind::ModeReport: break;  // answers: the query answers' own
    case InputEvent::Kind::FocusIn: break;     // the keys come back by themselves
    case InputEvent::Kind::FocusOut: FocusLost(event.at_us); break;
  }
}

void InputTracker::KeyEvent(const InputEvent& event) {
  if (!keyboard_installed_) return;
  if (event.key == Key::Esc) {
    // Esc latches on its press (or first repeat); its release means nothing
    // to the flags.
    if (event.action != KeyAction::Release) intake_(MakeCode(Key::Esc));
    esc_held_ = exact_keys_ && event.action != KeyAction::Release && !event.bare_byte;
    return;
  }
  if (page_hidden_) return;
  if (exact_keys_) {
    if (event.action == KeyAction::Release) {
      keys_.Release(event.key, event.at_us);
    } else {
      keys_.Press(event.key);  // a repeat of a key already down changes nothing
    }
    SyncFlags();
    return;
  }
  // A legacy terminal has no releases; a stray one changes nothing.
  if (event.action == KeyAction::Release) return;
  if (event.key == Key::Home || event.key == Key::End) {
    hold_.OtherKey();  // never held by its repeats, but it ends another key's run
  } else if (hold_.Press(event.key, event.at_us)) {
    // A repeat of a held key: the flag stands for every pass, so its taps
    // still queued would only add steps after the hold.
    keys_.Drop(event.key);
    return;
  }
  keys_.Tap(event.key, event.at_us);
}

void InputTracker::MouseEvent(const InputEvent& event) {
  // The pointer's cell, made 0-based and kept on the screen.
  const int col = event.col - 1;
  const int row = event.row - 1;
  pointer_.col = static_cast<uint8_t>(col < 0 ? 0 : col > kScreenCols - 1 ? kScreenCols - 1 : col);
  pointer_.row = static_cast<uint8_t>(row < 0 ? 0 : row > kScreenRows - 1 ? kScreenRows - 1 : row);
  if (event.notch != 0 && !page_hidden_) AddWheelNotches(wheel_, event.notch);
  if (event.wheel || page_hidden_) return;

  // Beyond the page (a terminal larger than 80x25) a button goes up as
  // anywhere, but does not go down.
  const bool on_page = event.col <= kScreenCols && event.row <= kScreenRows;
  const bool known = event.button == 0 || event.button == 2;
  const Button button = event.button == 2 ? Button::Right : Button::Left;
  if (event.motion) {
    // A move with no button held ends a press whose release was lost; a
    // move with one held says it is down.
    if (event.button == 3) {
      buttons_.LetGo(event.at_us);
    } else if (known && on_page) {
      buttons_.Press(button, pointer_);
    }
  } else if (event.release) {
    // An X10 release (button 3) does not say which button: both go up.
    if (event.button == 3) {
      buttons_.LetGo(event.at_us);
    } else if (known) {
      buttons_.Release(button, event.at_us);
    }
  } else if (known && on_page) {
    buttons_.Press(button, pointer_);
  }
}

void InputTracker::FocusLost(uint64_t at_us) {
  // The releases happen in another window and never come: everything held
  // is let go, and an Esc held as the focus went is not waited for.
  keys_.LetGo(at_us);
  buttons_.LetGo(at_us);
  hold_.Interrupt();
  inferred_held_ = KeySet();
  esc_held_ = false;
  SyncFlags();
}

void InputTracker::SetPageHidden(bool hidden) {
  if (hidden && !page_hidden_) {
    keys_.Clear();
    buttons_.Clear();
    hold_.Interrupt();
    inferred_held_ = KeySet();
    SyncFlags();
  }
  page_hidden_ = hidden;
}

void InputTracker::PassStart(uint64_t now_us) {
  keys_.PassStart(now_us);
  buttons_.PassStart(now_us);
  tap_shown_ = !buttons_.served().Empty();
  // A key held by its autorepeat keeps its flag while the repeats come.
  inferred_held_ = exact_keys_ || !keyboard_installed_ || page_hidden_ ? KeySet() : hold_.Held(now_us);
  SyncFlags();
}

}  // namespace term
