// Where the decoder's events go: the answers to the queries to their
// bookkeeping, keys, buttons and the focus to the tracker. The keyboard
// protocol's flags answer says at once whether the keys after it, in the
// same read, come with releases.
#pragma once

#include "console/terminal/input_event.h"
#include "console/terminal/input_tracker.h"
#include "console/terminal/query_answers.h"

namespace term {

class InputRouter : public EventSink {
 public:
  InputRouter(QueryAnswers& answers, InputTracker& tracker) : answers_(answers), tracker_(tracker) {}

  // Hands one event to the answers or, if it is none, to the tracker.
  void OnEvent(const InputEvent& event) override {
    const bool flags_owed = answers_.awaiting_flags();
    if (!answers_.Take(event)) {
      tracker_.OnEvent(event);
      return;
    }
    if (flags_owed && !answers_.awaiting_flags()) tracker_.SetExactKeys(answers_.exact_keys());
  }

 private:
  QueryAnswers& answers_;
  InputTracker& tracker_;
};

}  // namespace term
