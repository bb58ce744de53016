// The answers to the start-up queries: which the terminal still owes and
// until when, and what those that came said. A pure class: reply events and
// times in, findings out.
//
// The attributes answer is asked for last, so every other start-up answer
// comes before it: one that comes after it is no answer to the start-up
// query (a terminal that does not know a query answers the next alone). The
// keyboard protocol's flags are asked for again after the push; their
// answer says whether the terminal reports releases. An owed answer is
// waited for kAnswerWaitUs after its query at the most, so that a late
// answer (a slow link) does not end up in the shell; but once the terminal
// has answered one of the start-up queries, the rest of its answers come
// with it, so they are waited for only kAnswerGapUs after the latest (a
// terminal that answers the mode queries and never the attributes request
// is not waited for to the end). An attributes answer
// that takes longer than kSlowAnswerUs to come shows a link that delays
// what the terminal sends (a local terminal answers within milliseconds).
#pragma once

#include <stdint.h>

#include "console/terminal/input_event.h"
#include "console/terminal/terminal_modes.h"

namespace term {

class QueryAnswers {
 public:
  static constexpr uint64_t kAnswerWaitUs = 2000000;
  static constexpr uint64_t kAnswerGapUs = 500000;
  static constexpr uint64_t kSlowAnswerUs = 50000;

  // The start-up queries have been sent at now_us.
  void Asked(uint64_t now_us) { asked_us_ = now_us; }

  // The keyboard protocol's flags have been pushed and asked for again at
  // now_us: the next protocol answer gives the flags in force.
  void AwaitProtocolFlags(uint64_t now_us) {
    awaiting_flags_ = true;
    flags_asked_us_ = now_us;
  }

  // Takes in one event if it is an answer to a query (true); any other
  // event (a key, the mouse, the focus) is left to the caller (false).
  bool Take(const InputEvent& event);

  // An answer the terminal still owes: the attributes, or the flags after
  // the push.
  bool owed() const { return !attributes_seen_ || awaiting_flags_; }
  // Until when the answers owed are waited for; 0 when none is owed.
  uint64_t owed_until() const;
  // Every start-up answer has come, or its wait is over, by now_us.
  bool start_answers_in(uint64_t now_us) const { return attributes_seen_ || now_us >= start_answers_until(); }
  // Until when the start-up answers are waited for, if the attributes
  // answer does not end the wait first.
  uint64_t start_answers_until() const;

  // The flags after the push are asked for and not yet answered.
  bool awaiting_flags() const { return awaiting_flags_; }
  // The terminal reports key releases: the flags in force after the push
  // include release reporting.
  bool exact_keys() const { return exact_keys_; }

  // What the start-up answers said, as they came.
  bool protocol_seen() const { return protocol_seen_; }
  bool attributes_seen() const { return attributes_seen_; }
  // The attributes answer came kSlowAnswerUs or more after the queries.
  bool slow_link() const { return slow_link_; }
  bool direct_colour_seen() const { return direct_colour_seen_; }
  // The terminal's id from its secondary attributes answer; -1 before one.
  int32_t secondary_id() const { return secondary_id_; }
  // The modes as the terminal said it found them, from its mode reports.
  const FoundModes& found_modes() const { return found_modes_; }

 private:
  static constexpr uint32_t kReportEventTypes = 2;  // the protocol flag for repeats and releases

  // Notes that an answer to a start-up query came at at_us.
  void Answered(uint64_t at_us) {
    answered_ = true;
    last_answer_us_ = at_us;
  }

  uint64_t asked_us_ = 0;
  uint64_t flags_asked_us_ = 0;
  bool answered_ = false;  // a start-up answer has come, the latest at last_answer_us_
  uint64_t last_answer_us_ = 0;
  bool slow_link_ = false;
  bool awaiting_flags_ = false;
  bool exact_keys_ = false;
  bool protocol_seen_ = false;
  bool attributes_seen_ = false;
  bool direct_colour_seen_ = false;
  int32_t secondary_id_ = -1;
  FoundModes found_modes_;
};

}  // namespace term
