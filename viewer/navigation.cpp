// RunViewer and ScrollTo: turning keys and buttons into movements of Pos.
#include "console/key_flags.h"
#include "console/platform/clock.h"
#include "console/platform/mouse.h"
#include "document/line_table.h"
#include "viewer/viewer_session.h"

namespace {

// Col and Row before the first pass: no reading of the pointer gives it, so
// the first pass always sees a change and draws the second frame.
constexpr int16_t kNoReading = -1;
constexpr uint16_t kContentsTop = 22;
constexpr uint8_t kKeyGlideStep = 5;
constexpr uint8_t kRightGlideStep = 5;

}  // namespace

void RunViewer() {
  ViewerSession session;
  session.Run();
}

void ViewerSession::Run() {
  state_.Pos = 1;
  state_.Col = kNoReading;
  state_.Row = kNoReading;
  do {
    DrawFrame();
    state_.OldPos = state_.Pos;
    state_.OldCol = state_.Col;
    state_.OldRow = state_.Row;
    for (;;) {
      const uint16_t frames_before_pass = frames_drawn_;
      StartPass();
      state_.Col = MouseCol();
      state_.Row = MouseRow();

      // The movement chain: the first held key acts, or else the left
      // button; every flag is read afresh at its test.
      if (KeyFlags.Up) {
        --state_.Pos;
      } else if (KeyFlags.Down) {
        ++state_.Pos;
      } else if (KeyFlags.PageUp) {
        state_.Pos = static_cast<int16_t>(state_.Pos - 2);
      } else if (KeyFlags.PageDown) {
        state_.Pos = static_cast<int16_t>(state_.Pos + 2);
      } else if (KeyFlags.Home) {
        ScrollTo(1, kKeyGlideStep);
      } else if (KeyFlags.End) {
        ScrollTo(static_cast<uint16_t>(LastTop()), kKeyGlideStep);
      } else if (MouseLeft()) {
        LeftButtonRules();
      } else if (const int8_t notch = MouseWheel(); notch != 0) {
        // The PC's mouse had no wheel: a notch scrolls a line, as a click
        // on the header or footer bar does.
        state_.Pos = static_cast<int16_t>(state_.Pos + notch);
      }

      if (MouseRight()) RightButtonRule();

      // The clamp, upper bound first, lower bound last.
      const int16_t last_top = LastTop();
      if (state_.Pos > last_top) state_.Pos = last_top;
      if (state_.Pos < 1) state_.Pos = 1;

      if (state_.Pos != state_.OldPos || state_.Col != state_.OldCol || state_.Row != state_.OldRow ||
          KeyFlags.Esc) {
        break;
      }
      // A pass that drew nothing (a glide may have drawn frames without
      // moving Pos in the end) has nothing to do until the input changes.
      if (frames_drawn_ == frames_before_pass) IdlePass();
    }
  } while (!KeyFlags.Esc);
}

void ViewerSession::ScrollTo(uint16_t target, uint8_t step) {
  // Pos is signed and the target unsigned: they are compared by value, so a
  // negative Pos lies below every target.
  const int32_t goal = target;
  if (state_.Pos == goal) return;
  if (goal > state_.Pos) {
    while (state_.Pos != goal) {
      state_.Pos = static_cast<int16_t>(state_.Pos + step);
      if (state_.Pos >= goal) state_.Pos = static_cast<int16_t>(target);
      DrawFrame();
    }
  } else {
    while (state_.Pos != goal) {
      state_.Pos = static_cast<int16_t>(state_.Pos - step);
      if (state_.Pos <= goal) state_.Pos = static_cast<int16_t>(target);
      DrawFrame();
    }
  }
}

void ViewerSession::RightButtonRule() { ScrollTo(kContentsTop, kRightGlideStep); }
