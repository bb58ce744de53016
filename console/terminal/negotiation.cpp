/*
 * Turns the terminal's answers into one-time actions. Start sets the flags from the environment,
 * and Step then checks them against the answers so far, setting a flag with each decision so that
 * later calls do not repeat it.
 */
#include "console/terminal/negotiation.h"

#include "console/terminal/colorterm.h"
#include "console/terminal/term_name.h"

namespace term {

Negotiation::Actions Negotiation::Start(bool may_erase_in_default_colours, bool colour_announced) {
  Actions actions;
  if (may_erase_in_default_colours) {
    awaiting_id_ = true;
    actions.erase_in_default_colours = true;
    actions.ask_terminal_id = true;
  }
  if (colour_announced) {
    direct_colour_ = true;
    actions.direct_colour = true;
  }
  return actions;
}

std::string_view Negotiation::queries() const { return StartupQueries(direct_colour_); }

Negotiation::Actions Negotiation::Step(const QueryAnswers& answers, uint64_t now_us, bool ending) {
  Actions actions;
  // Only Start sets awaiting_id_, so an id that was never asked for changes nothing.
  if (awaiting_id_ && answers.secondary_id() >= 0) {
    // Only screen itself erases in its default colours.
    awaiting_id_ = false;
    actions.erase_in_colour = answers.secondary_id() != kScreenSecondaryId;
  }
  if (!direct_colour_ && answers.direct_colour_seen()) {
    direct_colour_ = true;
    actions.direct_colour = true;
  }
  if (!found_modes_given_back_ && answers.start_answers_in(now_us)) {
    found_modes_given_back_ = true;
    actions.give_back_found_modes = true;
    // When ending, the reset is skipped for good, since the flag above is already set.
    actions.reset_modes_found_set = !ending;
  }
  // An answer that comes before MouseOn is not lost: a later Step tests it again.
  if (!protocol_pushed_ && answers.protocol_seen() && mouse_on_ && !ending) {
    protocol_pushed_ = true;
    actions.push_protocol = true;
  }
  return actions;
}

uint64_t Negotiation::Deadline(const QueryAnswers& answers) const {
  if (found_modes_given_back_ || answers.attributes_seen()) return 0;
  return answers.start_answers_until();
}

}  // namespace term
