// The running viewer: its state and the routines that work on it.
//
// The virtual console ends a run by a longjmp from ExitProcess, which the
// fatal-error path reaches from inside the viewer: the jump skips every
// destructor of the frames it leaves. So a session, which lives in
// RunViewer's frame, owns nothing that needs one.
#pragma once

#include <stdint.h>

#include "viewer/viewer.h"

class ViewerSession {
 public:
  // The navigation loop: frames until Esc.
  void Run();

  // Draws one complete frame at Pos, timed to the next retrace.
  void DrawFrame();

  // Glides Pos to target in steps of step lines, one frame per step.
  void ScrollTo(uint16_t target, uint8_t step);

  ViewerState& state() { return state_; }

 private:
  // Recolours the contents entry under the pass's pointer cell, if any.
  void HoverStep();
  // Recolours the cell under the pointer as read now.
  void PointerStep();
  // The left button: bars scroll by a line, an entry glides to its chapter.
  void LeftButtonRules();
  // The right button: glide back to the contents.
  void RightButtonRule();
  // Entry index 0..5 under cell (col, row) at the current Pos, or -1.
  int EntryAt(int16_t col, int16_t row) const;

  ViewerState state_;
  uint16_t frames_drawn_ = 0;  // counts frames, so a pass knows if it drew one
};

// (The web build's compiler has no library headers, only its builtin.)
#if __has_include(<type_traits>)
#include <type_traits>
static_assert(std::is_trivially_destructible_v<ViewerSession>,
              "a run may end by a longjmp through the viewer, which runs no destructor");
#else
static_assert(__is_trivially_destructible(ViewerSession),
              "a run may end by a longjmp through the viewer, which runs no destructor");
#endif
