#include "console/terminal/input_tracker.h"

#include "console/cell_store.h"

namespace term {

void InputTracker::ClearFlags(uint8_t bits) {
  for (const KeyEntry& entry : kKeyTable) {
    if (entry.key != Key::Esc && (bits & BitOf(entry.key)) != 0) SetFlag(entry.key, false);
  }
}

void InputTracker::SetPassWindow(bool open) {
  if (!open) {
    // A new wait: a tap read during an earlier wait with no pass since came
    // inside a glide, and leaves only its final state.
    ClearFlags(tentative_release_);
    tentative_release_ = 0;
    tentative_latch_ = 0;
  }
  pass_window_ = open;
}

void InputTracker::BeginRead(uint64_t now_us) {
  read_at_us_ = now_us;
  pressed_this_read_ = 0;
  buttons_pressed_this_read_ = 0;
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
    case InputEvent::Kind::FocusOut:
      // An Esc held as the focus went is released elsewhere, unreported.
      ReleaseAll();
      esc_held_ = false;
      break;
  }
}

void InputTracker::KeyEvent(const InputEvent& event) {
  if (!keyboard_installed_) return;
  if (event.key == Key::Esc) {
    // Esc latches on its press (or first repeat); its release means nothing
    // to the flags.
    if (event.action != KeyAction::Release) SetFlag(Key::Esc, true);
    esc_held_ = exact_keys_ && event.action != KeyAction::Release && !event.bare_byte;
    return;
  }
  if (page_hidden_) return;
  const uint8_t bit = BitOf(event.key);
  if (exact_keys_) {
    if (event.action == KeyAction::Release) {
      if (pass_window_ && (pressed_this_read_ & bit) != 0) {
        held_release_ |= bit;  // one pass sees it first
      } else if ((pressed_this_read_ & bit) != 0) {
        tentative_release_ |= bit;  // the next pass sees it, unless a glide goes on
      } else {
        SetFlag(event.key, false);
        clear_at_pass_ &= static_cast<uint8_t>(~bit);
        held_release_ &= static_cast<uint8_t>(~bit);
        tentative_release_ &= static_cast<uint8_t>(~bit);
      }
    } else {
      SetFlag(event.key, true);
      pressed_this_read_ |= bit;
      clear_at_pass_ &= static_cast<uint8_t>(~bit);
      held_release_ &= static_cast<uint8_t>(~bit);
      tentative_release_ &= static_cast<uint8_t>(~bit);
    }
    return;
  }
  // A legacy terminal has no releases; a stray one changes nothing.
  if (event.action == KeyAction::Release) return;
  if (event.key == Key::Home || event.key == Key::End) {
    hold_.OtherKey();  // never held by its repeats, but it ends another key's run
  } else if (hold_.Press(event.key, read_at_us_)) {
    // A repeat of a held key: the flag stands for every pass, so queued
    // presses of it would only add steps after the hold.
    DropQueued(bit);
    return;
  }
  if (queue_count_ == kQueueSize) return;  // a flood: the excess is dropped
  queue_[(queue_head_ + queue_count_) % kQueueSize] = QueuedPress{event.key, read_at_us_};
  ++queue_count_;
}

void InputTracker::MouseEvent(const InputEvent& event) {
  // The pointer's cell, made 0-based and kept on the screen.
  const int col = event.col - 1;
  const int row = event.row - 1;
  col_ = static_cast<uint8_t>(col < 0 ? 0 : col > kScreenCols - 1 ? kScreenCols - 1 : col);
  row_ = static_cast<uint8_t>(row < 0 ? 0 : row > kScreenRows - 1 ? kScreenRows - 1 : row);
  if (event.wheel || page_hidden_) return;

  // Beyond the page (a terminal larger than 80x25) a button goes up as
  // anywhere, but does not go down.
  const bool on_page = event.col <= kScreenCols && event.row <= kScreenRows;
  const uint8_t bit = event.button == 0 ? kLeftBit : event.button == 2 ? kRightBit : 0;
  if (event.motion) {
    // A move with no button held ends a press whose release was lost; a
    // move with one held says it is down.
    if (event.button == 3) {
      left_down_ = false;
      right_down_ = false;
    } else if (bit == kLeftBit && on_page) {
      left_down_ = true;
    } else if (bit == kRightBit && on_page) {
      right_down_ = true;
    }
    return;
  }
  if (event.release) {
    // An X10 release (button 3) does not say which button: both go up.
    const uint8_t released = event.button == 3 ? (kLeftBit | kRightBit) : bit;
    if (released & kLeftBit) left_down_ = false;
    if (released & kRightBit) right_down_ = false;
    if (pass_window_) {
      pending_latch_ |= released & buttons_pressed_this_read_;
    } else {
      tentative_latch_ |= released & buttons_pressed_this_read_;
    }
    return;
  }
  if (!on_page) return;
  if (bit == kLeftBit) left_down_ = true;
  if (bit == kRightBit) right_down_ = true;
  buttons_pressed_this_read_ |= bit;
}

void InputTracker::SetPageHidden(bool hidden) {
  if (hidden && !page_hidden_) ReleaseAll();
  page_hidden_ = hidden;
}

void InputTracker::ReleaseAll() {
  ClearFlags(0xFF);
  queue_count_ = 0;
  hold_.LetGo();
  inferred_held_ = 0;
  pressed_this_read_ = clear_at_pass_ = held_release_ = tentative_release_ = 0;
  left_down_ = right_down_ = false;
  buttons_pressed_this_read_ = pending_latch_ = tentative_latch_ = visible_latch_ = 0;
}

void InputTracker::PassStart(uint64_t now_us) {
  // A key held by its autorepeat keeps its flag while the repeats come.
  const uint8_t held = exact_keys_ || !keyboard_installed_ ? 0 : hold_.HeldBit(now_us);
  ClearFlags((clear_at_pass_ | inferred_held_) & static_cast<uint8_t>(~held));
  for (const KeyEntry& entry : kKeyTable) {
    if ((held & BitOf(entry.key)) != 0) SetFlag(entry.key, true);
  }
  inferred_held_ = held;
  clear_at_pass_ = held_release_ | tentative_release_;
  held_release_ = 0;
  tentative_release_ = 0;
  visible_latch_ = pending_latch_ | tentative_latch_;
  pending_latch_ = 0;
  tentative_latch_ = 0;

  // Presses that waited too long for a pass are dropped; the next one is
  // this pass's.
  while (queue_count_ > 0 && now_us - queue_[queue_head_].at_us > kStaleUs) {
    queue_head_ = (queue_head_ + 1) % kQueueSize;
    --queue_count_;
  }
  if (queue_count_ > 0 && keyboard_installed_) {
    const Key key = queue_[queue_head_].key;
    queue_head_ = (queue_head_ + 1) % kQueueSize;
    --queue_count_;
    SetFlag(key, true);
    clear_at_pass_ |= BitOf(key);
  }
}

void InputTracker::DropQueued(uint8_t bits) {
  int kept = 0;
  for (int i = 0; i < queue_count_; ++i) {
    const QueuedPress press = queue_[(queue_head_ + i) % kQueueSize];
    if ((BitOf(press.key) & bits) == 0) queue_[(queue_head_ + kept++) % kQueueSize] = press;
  }
  queue_count_ = kept;
}

bool InputTracker::HasWork() const {
  return queue_count_ > 0 || held_release_ != 0 || pending_latch_ != 0 || clear_at_pass_ != 0 ||
         tentative_release_ != 0 || tentative_latch_ != 0;
}

}  // namespace term
