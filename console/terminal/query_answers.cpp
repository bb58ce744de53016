#include "console/terminal/query_answers.h"

namespace term {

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
      }
      return true;
    case InputEvent::Kind::DeviceAttributesReply:
      if (!attributes_seen_) slow_link_ = event.at_us >= asked_us_ + kSlowAnswerUs;
      attributes_seen_ = true;
      return true;
    case InputEvent::Kind::DirectColourReply:
      if (!attributes_seen_) direct_colour_seen_ = true;
      return true;
    case InputEvent::Kind::SecondaryAttributesReply:
      if (!attributes_seen_) secondary_id_ = static_cast<int32_t>(event.terminal_id);
      return true;
    case InputEvent::Kind::ModeReport:
      if (!attributes_seen_) found_modes_.Note(static_cast<int32_t>(event.mode), event.mode_state);
      return true;
    case InputEvent::Kind::Key:
    case InputEvent::Kind::Mouse:
    case InputEvent::Kind::FocusIn:
    case InputEvent::Kind::FocusOut: return false;
  }
  return false;
}

}  // namespace term
