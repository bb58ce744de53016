// The start-up negotiation with the terminal, as one pure piece: what the
// environment says before anything is asked, then what the answers to the
// start-up queries lead to as they come (QueryAnswers keeps them), each
// decision taken once. Answers and times in, actions out; the backend only
// carries the actions out.
//
// - GNU screen (by TERM) erases in its default colours: the presenter never
//   leans on the erase colour until the terminal's id says it is another.
// - 24-bit colour, announced by COLORTERM (then not asked) or answered: the
//   VGA's exact palette.
// - The modes the terminal said it had are given back after the undo, once
//   every start-up answer is in or its wait is over (the exit waits for
//   that), with the answers that came; then, unless the run is ending, the
//   modes the reader resets only where the terminal has them set are reset
//   (xterm's Num Lock mode).
// - The keyboard protocol, where the terminal answers its query, is pushed
//   once the mouse modes are set, and its flags asked for again; never once
//   the run is ending (Esc has been pressed, or the machine is being given
//   back), so that Esc costs no further round trip.
#pragma once

#include <stdint.h>

#include <string_view>

#include "console/terminal/query_answers.h"

namespace term {

class Negotiation {
 public:
  // What the backend is to do: each flag an action to carry out now.
  struct Actions {
    bool erase_in_default_colours = false;  // the presenter erases only in the default colours
    bool erase_in_colour = false;           // it may erase in the current colours again
    bool ask_terminal_id = false;           // send the secondary attributes query
    bool direct_colour = false;             // the VGA's exact palette in 24-bit colour
    bool give_back_found_modes = false;     // push the restore of the modes as found
    bool reset_modes_found_set = false;     // reset those reset only where found set
    bool push_protocol = false;             // push the keyboard protocol, ask for its flags
    bool operator==(const Actions&) const = default;
  };

  // The start, before the start-up queries: TERM names GNU screen without
  // "bce" (may_erase_in_default_colours); COLORTERM announces 24-bit colour.
  Actions Start(bool may_erase_in_default_colours, bool colour_announced);

  // The start-up queries to send, once Start has been carried out.
  std::string_view queries() const;

  // The mouse modes are set: the keyboard protocol may be pushed from now.
  void MouseOn() { mouse_on_ = true; }

  // What the answers taken in by now_us lead to. ending: Esc has been
  // pressed, or the machine is being given back; nothing more is pushed.
  Actions Step(const QueryAnswers& answers, uint64_t now_us, bool ending);

  // When time alone decides something (the end of the wait for the
  // start-up answers, which gives back the modes found): a Step then acts
  // even if nothing more has come. 0 while nothing waits on the clock.
  uint64_t Deadline(const QueryAnswers& answers) const;

 private:
  bool awaiting_id_ = false;
  bool direct_colour_ = false;
  bool found_modes_given_back_ = false;
  bool mouse_on_ = false;
  bool protocol_pushed_ = false;
};

}  // namespace term
