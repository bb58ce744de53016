// The start-up negotiation as a table of runs: what the environment said,
// what came when (answers, the mouse modes, Esc, the end of the run), and
// when each action was decided. Each action is decided at most once.
#include "console/terminal/negotiation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/terminal/query_answers.h"

namespace {

using term::InputEvent;
using term::Negotiation;
using term::QueryAnswers;

// The tables give times in milliseconds while the negotiation's clock runs in microseconds, so a
// happening at 530 is handed over as 530000.
constexpr uint64_t kMs = 1000;
// Negative because 0 is a real moment, the one at which the queries go out. The deadline table
// also uses it for a case in which no deadline is named.
constexpr int kNever = -1;

// One thing that happens at a moment of a run.
struct Happening {
  // The first five are answers and become input events through Answer; the rest are handled in
  // Negotiate's switch. A new value without a case there would fall to the default and be taken in
  // as an attributes reply.
  enum class What { kProtocol, kColour, kTerminalId, kMode, kAttributes, kMouseOn, kEsc, kEnd, kNothing };
  // Happenings must be listed in time order, since Negotiate never sorts them and joins only
  // neighbours with the same time.
  int at_ms;
  What what;
  uint32_t value = 0;  // the terminal's id, or the mode (set) of a report
};
using What = Happening::What;

// When each action was decided, in ms; kNever when it was not.
struct Decided {
  int erase_in_colour = kNever;
  int direct_colour = kNever;
  int give_back_found_modes = kNever;
  int reset_modes_found_set = kNever;
  int push_protocol = kNever;
  // Compares all the fields at once, so a case fails for an action it did not expect as well as
  // for a missing one.
  bool operator==(const Decided&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Decided& d) {
  return os << "{erase " << d.erase_in_colour << ", colour " << d.direct_colour << ", modes "
            << d.give_back_found_modes << ", reset " << d.reset_modes_found_set << ", push "
            << d.push_protocol << "}";
}

// Builds the event for one answer, stamped with the same time the following step is given, as the
// waits are measured from when answers came.
InputEvent Answer(What what, uint32_t value, uint64_t at_us) {
  InputEvent e;
  e.at_us = at_us;
  switch (what) {
    case What::kProtocol: e.kind = InputEvent::Kind::KeyboardProtocolReply; break;
    case What::kColour: e.kind = InputEvent::Kind::DirectColourReply; break;
    case What::kTerminalId:
      e.kind = InputEvent::Kind::SecondaryAttributesReply;
      e.terminal_id = value;
      break;
    case What::kMode:
      e.kind = InputEvent::Kind::ModeReport;
      e.mode = value;
      e.mode_state = 1;
      break;
    // Only kAttributes is meant to land here; Negotiate keeps the happenings that are no answers
    // away from this function.
    default: e.kind = InputEvent::Kind::DeviceAttributesReply; break;
  }
  return e;
}

struct Outcome {
  Negotiation::Actions start;
  Decided decided;
  // Counts repeats too, which the times in decided cannot show because they keep only the first
  // moment.
  int decisions = 0;  // actions decided after the start, all told
};

// Runs the negotiation through the happenings, a step after those of each
// moment.
Outcome Negotiate(bool screen_term, bool colour_announced, const std::vector<Happening>& happenings) {
  Outcome run;
  Negotiation negotiation;
  QueryAnswers answers;
  run.start = negotiation.Start(screen_term, colour_announced);
  // The queries count as sent at 0, so every time in a table is also the time since the queries.
  answers.Asked(0);
  // Once Esc or the end of the run sets this it stays set, so every later step is told the run is
  // ending.
  bool ending = false;
  for (size_t i = 0; i < happenings.size(); ++i) {
    const Happening& h = happenings[i];
    const uint64_t now = static_cast<uint64_t>(h.at_ms) * kMs;
    switch (h.what) {
      case What::kMouseOn: negotiation.MouseOn(); break;
      case What::kEsc:
      case What::kEnd: ending = true; break;
      // Brings no input but still causes a step, which is how a case lets the clock alone decide
      // something.
      case What::kNothing: break;
      default: answers.Take(Answer(h.what, h.value, now)); break;
    }
    // What comes at one moment is taken in together, then negotiated.
    if (i + 1 < happenings.size() && happenings[i + 1].at_ms == h.at_ms) continue;
    // With the protocol's answer, Esc and the attributes all at 1000, this runs once, with both
    // answers taken in and ending already true. A step after each of them would push the protocol
    // before Esc was seen.
    const Negotiation::Actions a = negotiation.Step(answers, now, ending);
    // Records one action: each decision raises the count, but only the first sets the time. An
    // action decided at 5 and again at 50 keeps 5 and counts 2.
    const auto note = [&](bool decided, int& when) {
      if (!decided) return;
      ++run.decisions;
      if (when == kNever) when = h.at_ms;
    };
    note(a.erase_in_colour, run.decided.erase_in_colour);
    note(a.direct_colour, run.decided.direct_colour);
    note(a.give_back_found_modes, run.decided.give_back_found_modes);
    note(a.reset_modes_found_set, run.decided.reset_modes_found_set);
    note(a.push_protocol, run.decided.push_protocol);
    // Comes after the step that decided the push, so only later steps see the answers in this
    // state.
    if (a.push_protocol) answers.AwaitProtocolFlags(now);
  }
  return run;
}

TEST(Negotiation, TheStartDependsOnlyOnTheEnvironment) {
  const struct {
    bool screen_term, colour_announced;
    Negotiation::Actions start;
    // The attributes query comes last in each string: a terminal answers in order, so its reply
    // marks the end of the others. With colour announced, the two colour queries in the middle are
    // left out.
    std::string queries;
  } cases[] = {
      {false, false, {}, "\x1b[?u\x1bP+q524742\x1b\\\x1bP+q5463\x1b\\\x1b[c"},
      {true,
       false,
       {.erase_in_default_colours = true, .ask_terminal_id = true},
       "\x1b[?u\x1bP+q524742\x1b\\\x1bP+q5463\x1b\\\x1b[c"},
      {false, true, {.direct_colour = true}, "\x1b[?u\x1b[c"},
  };
  for (const auto& c : cases) {
    Negotiation n;
    // The two flags are streamed as digits, so a failure marked 10 is the case with screen's TERM
    // and no colour announced.
    EXPECT_TRUE(n.Start(c.screen_term, c.colour_announced) == c.start) << c.screen_term << c.colour_announced;
    EXPECT_EQ(n.queries(), c.queries);
  }
}

// Each case is played through Negotiate and compared as a whole. When the protocol and colour are
// answered at 3, the attributes at 4 and the mouse comes on at 10, colour is decided at 3 and the
// modes at 4, but the push waits until 10. When the run ends at 60 after a mode report at 20, the
// modes are given back at 20 + 500 = 520, and nothing is reset or pushed.
TEST(Negotiation, EachAnswerLeadsToItsActionOnceAtItsTime) {
  const struct {
    const char* what;
    bool screen_term = false;
    bool colour_announced = false;
    std::vector<Happening> happenings;
    // Fields a case leaves out stay kNever, which asserts that those actions are not decided.
    Decided decided;
  } cases[] = {
      {.what = "a terminal that answers only the attributes",
       .happenings = {{1, What::kMouseOn}, {5, What::kAttributes}, {50, What::kNothing}},
       .decided = {.give_back_found_modes = 5, .reset_modes_found_set = 5}},
      {.what = "the protocol and colour answered before the mouse is on",
       .happenings = {{3, What::kProtocol}, {3, What::kColour}, {4, What::kAttributes}, {10, What::kMouseOn}},
       .decided =
           {.direct_colour = 3, .give_back_found_modes = 4, .reset_modes_found_set = 4, .push_protocol = 10}},
      {.what = "the protocol answered once the mouse is on",
       .happenings = {{1, What::kMouseOn}, {400, What::kProtocol}, {400, What::kAttributes}},
       .decided = {.give_back_found_modes = 400, .reset_modes_found_set = 400, .push_protocol = 400}},
      {.what = "Esc before the answers: nothing is pushed or reset",
       .happenings =
           {{1, What::kMouseOn}, {300, What::kEsc}, {1000, What::kProtocol}, {1000, What::kAttributes}},
       .decided = {.give_back_found_modes = 1000}},
      {.what = "Esc read with the answers: nothing is pushed or reset",
       .happenings =
           {{1, What::kMouseOn}, {1000, What::kProtocol}, {1000, What::kEsc}, {1000, What::kAttributes}},
       .decided = {.give_back_found_modes = 1000}},
      {.what = "the run ends before the answers: the modes as found so far, in their time",
       .happenings = {{1, What::kMouseOn},
                      {20, What::kMode, 1000},
                      {60, What::kEnd},
                      {520, What::kNothing},
                      {900, What::kProtocol}},
       .decided = {.give_back_found_modes = 520}},
      {.what = "a protocol answer after the attributes is no answer",
       .happenings = {{1, What::kMouseOn}, {5, What::kAttributes}, {6, What::kProtocol}},
       .decided = {.give_back_found_modes = 5, .reset_modes_found_set = 5}},
      {.what = "mode answers and never the attributes: 500 ms after the last answer",
       .happenings = {{1, What::kMouseOn},
                      {20, What::kMode, 7},
                      {30, What::kMode, 25},
                      {529, What::kNothing},
                      {530, What::kNothing}},
       .decided = {.give_back_found_modes = 530, .reset_modes_found_set = 530}},
      {.what = "no answer at all: 2 s after the queries",
       .happenings = {{1, What::kMouseOn}, {1999, What::kNothing}, {2000, What::kNothing}},
       .decided = {.give_back_found_modes = 2000, .reset_modes_found_set = 2000}},
      {.what = "screen by TERM and by its id: it erases in its default colours",
       .screen_term = true,
       .happenings = {{5, What::kTerminalId, 83}, {6, What::kAttributes}},
       .decided = {.give_back_found_modes = 6, .reset_modes_found_set = 6}},
      {.what = "screen by TERM, tmux by its id",
       .screen_term = true,
       .happenings = {{5, What::kTerminalId, 84}, {6, What::kAttributes}},
       .decided = {.erase_in_colour = 5, .give_back_found_modes = 6, .reset_modes_found_set = 6}},
      {.what = "a terminal id without screen's TERM changes nothing",
       .happenings = {{5, What::kTerminalId, 84}, {6, What::kAttributes}},
       .decided = {.give_back_found_modes = 6, .reset_modes_found_set = 6}},
      {.what = "colour announced by COLORTERM and answered too",
       .colour_announced = true,
       .happenings = {{3, What::kColour}, {4, What::kAttributes}},
       .decided = {.give_back_found_modes = 4, .reset_modes_found_set = 4}},
  };
  for (const auto& c : cases) {
    const Outcome run = Negotiate(c.screen_term, c.colour_announced, c.happenings);
    EXPECT_EQ(run.decided, c.decided) << c.what;
    int actions = 0;
    // A new field in Decided has to be added to this list and to the note calls in Negotiate, or
    // the two counts no longer cover the same actions.
    for (int when : {c.decided.erase_in_colour, c.decided.direct_colour, c.decided.give_back_found_modes,
                     c.decided.reset_modes_found_set, c.decided.push_protocol}) {
      if (when != kNever) ++actions;
    }
    // Catches what the comparison above cannot: a second decision leaves the recorded time alone
    // but makes the count one too many.
    EXPECT_EQ(run.decisions, actions) << c.what << ": an action decided twice";
  }
}

// Deadline gives an absolute time on the clock the steps use, or 0 when there is nothing to wait
// for.
TEST(Negotiation, ItNamesTheMomentTimeAloneDecides) {
  // A reader with nothing to do sleeps until the deadline it is given: the
  // modes found must go into the undo then, not at some later wake. Each
  // case: the answers taken in (a step after each), the deadline named,
  // and a step just before it that decides nothing, then one at it that
  // gives the modes back; after that nothing waits on the clock.
  const struct {
    const char* what;
    std::vector<Happening> answers;
    // The earlier of 500 ms after the last mode answer and 2 s after the queries. A last answer at
    // 30 gives 530; one at 1800 would give 2300, so 2000 holds.
    int deadline_ms;
  } cases[] = {
      {"no answer at all: 2 s after the queries", {}, 2000},
      {"mode answers and never the attributes: 500 ms after the last",
       {{20, What::kMode, 7}, {30, What::kMode, 25}},
       530},
      {"a late mode answer cannot put it past 2 s", {{1800, What::kMode, 7}}, 2000},
      {"the attributes answered: nothing waits", {{20, What::kMode, 7}, {25, What::kAttributes}}, kNever},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Negotiation negotiation;
    QueryAnswers answers;
    negotiation.Start(false, false);
    answers.Asked(0);
    negotiation.MouseOn();
    uint64_t now = 0;
    for (const Happening& h : c.answers) {
      now = static_cast<uint64_t>(h.at_ms) * kMs;
      answers.Take(Answer(h.what, h.value, now));
      negotiation.Step(answers, now, false);
    }
    if (c.deadline_ms == kNever) {
      // The step that took in the attributes has already given the modes back, so no wait is left.
      EXPECT_EQ(negotiation.Deadline(answers), 0u);
      continue;
    }
    const uint64_t deadline = static_cast<uint64_t>(c.deadline_ms) * kMs;
    EXPECT_EQ(negotiation.Deadline(answers), deadline);
    // One microsecond early, a finer check of the boundary than the 529 and 530 of the table
    // above.
    EXPECT_FALSE(negotiation.Step(answers, deadline - 1, false).give_back_found_modes);
    // A step that comes too early must not push the deadline back, or a reader woken often would
    // keep putting it off.
    EXPECT_EQ(negotiation.Deadline(answers), deadline);
    EXPECT_TRUE(negotiation.Step(answers, deadline, false).give_back_found_modes);
    // A deadline left standing in the past would make a reader that sleeps until it wake again at
    // once, over and over.
    EXPECT_EQ(negotiation.Deadline(answers), 0u) << "nothing is left to wait for";
  }
}

}  // namespace
