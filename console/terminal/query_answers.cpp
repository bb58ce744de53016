#include "console/terminal/query_answers.h"

namespace term {

uint64_t QueryAnswers::start_answers_until() const {
  const uint64_t due = asked_us_ + kAnswerWaitUs;
  if (answered_ && last_answer_us_ + kAnswerGapUs < due) return last_answer_us_ + kAnswerGapUs;
  return due;
}

uint64_t QueryAnswers::owed_until() const {
  uint64_t until = 0;
  if (!attributes_seen_) until = start_answers_until();
  if (awaiting_flags_ && flags_asked_us_ + kAnswerWaitUs > until) until = flags_asked_us_ + kAnswerWaitUs;
  return until;
}

bool QueryAnswers::Take(const InputEvent& event) {
  switch (event.kind) {
    case InputEvent::Kind::KeyboardProtocolReply:
      if (awaiting_flags_) {
        // The flags in force after the push: a terminal may take the push
        // and still not report releases.
        awaiting_flags_ = false;
        exact_keys_ = (event.protocol_flags & kReportEventTypes) != 0;
      } else if (!attributes_seen_) {
        // Only an answer before the attributes' answer is an answer to the
        // start-up query; a terminal that does not know it answers the
        // second alone.
        protocol_seen_ = true;
        Answered(event.at_us);
      }
      return true;
    case InputEvent::Kind::DeviceAttributesReply:
      if (!attributes_seen_) slow_link_ = event.at_us >= asked_us_ + kSlowAnswerUs;
      attributes_seen_ = true;
      return true;
    case InputEvent::Kind::DirectColourReply:
      if (attributes_seen_) return true;
      direct_colour_seen_ = true;
      Answered(event.at_us);
      return true;
    case InputEvent::Kind::SecondaryAttributesReply:
      if (attributes_seen_) return true;
      secondary_id_ = static_cast<int32_t>(event.terminal_id);
      Answered(event.at_us);
      return true;
    case InputEvent::Kind::ModeReport:
      if (attributes_seen_) return true;
      found_modes_.Note(static_cast<int32_t>(event.mode), event.mode_state);
      Answered(event.at_us);
      return true;
    case InputEvent::Kind::Key:
    case InputEvent::Kind::Mouse:
    case InputEvent::Kind::FocusIn:
    case InputEvent::Kind::FocusOut: return false;
  }
  return false;
}

}  // namespace term
