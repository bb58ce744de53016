// The start-up answers' bookkeeping: which answers are owed and until when,
// which count as answers to the start-up queries, and the flags answer
// after the push deciding, through the router, whether releases are used.
#include "console/terminal/query_answers.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/terminal/input_router.h"
#include "console/terminal/input_tracker.h"

namespace {

using term::InputEvent;
using term::InputRouter;
using term::InputTracker;
using term::KeyAction;
using term::QueryAnswers;

// Times here are in microseconds, as at_us is, so 5 * kMs is 5000.
constexpr uint64_t kMs = 1000;

// Leaves at_us at its default; a test that depends on when an answer came sets it on the returned
// event.
InputEvent Reply(InputEvent::Kind kind, uint32_t protocol_flags = 0) {
  InputEvent e;
  e.kind = kind;
  e.protocol_flags = protocol_flags;
  return e;
}

// Two waits run one after the other here: the device attributes answer alone ends the start-up
// wait, and AwaitProtocolFlags then opens a second one that the flags answer ends.
TEST(QueryAnswers, AnAnswerIsOwedUntilItComesOrItsTimeIsUp) {
  QueryAnswers answers;
  answers.Asked(5 * kMs);
  EXPECT_TRUE(answers.owed());
  // The deadline is a point in time, not a length: asked at 5 ms, it falls at 2005 ms.
  EXPECT_EQ(answers.owed_until(), 5 * kMs + 2000 * kMs);
  EXPECT_TRUE(answers.Take(Reply(InputEvent::Kind::DeviceAttributesReply)));
  EXPECT_FALSE(answers.owed());
  EXPECT_EQ(answers.owed_until(), 0u) << "nothing owed: no deadline";
  answers.AwaitProtocolFlags(100 * kMs);
  EXPECT_TRUE(answers.owed());
  EXPECT_EQ(answers.owed_until(), 100 * kMs + 2000 * kMs);
  EXPECT_TRUE(answers.Take(Reply(InputEvent::Kind::KeyboardProtocolReply, 11)));
  EXPECT_FALSE(answers.owed());
  EXPECT_EQ(answers.owed_until(), 0u);
}

// The delay counts from Asked to the first device attributes answer, and exactly 50 ms already
// counts as slow.
TEST(QueryAnswers, AnAttributesAnswer50MsLateShowsALinkThatDelays) {
  const struct {
    uint64_t answered_us;
    bool slow;
  } cases[] = {{1 * kMs, false}, {49 * kMs, false}, {50 * kMs, true}, {800 * kMs, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answered_us);
    QueryAnswers answers;
    answers.Asked(10 * kMs);
    InputEvent attributes = Reply(InputEvent::Kind::DeviceAttributesReply);
    // at_us is a point in time, so the query's own 10 ms is added: the 49 ms case arrives at 59
    // ms.
    attributes.at_us = 10 * kMs + c.answered_us;
    answers.Take(attributes);
    EXPECT_EQ(answers.slow_link(), c.slow);
    // A later answer (the terminal answering again) changes nothing.
    attributes.at_us += 10000 * kMs;
    // Were the delay measured again here, the 1 ms case would come to 10001 ms and turn slow.
    answers.Take(attributes);
    EXPECT_EQ(answers.slow_link(), c.slow);
  }
}

// The deadline is the earlier of 2000 ms and the latest answer plus 500 ms: 700 gives 1200, while
// 1800 would give 2300 and is cut to 2000.
TEST(QueryAnswers, OnceTheTerminalAnswersTheRestIsWaitedForOnlyHalfASecond) {
  // The answers to the start-up queries come together: after one, the
  // others are waited for 500 ms after the latest, never past the 2 s.
  const struct {
    const char* what;
    std::vector<uint64_t> answers_at_ms;
    uint64_t owed_until_ms;
  } cases[] = {
      {"no answer", {}, 2000},
      {"one answer", {10}, 510},
      {"answers one after another", {10, 300, 700}, 1200},
      {"an answer late in the wait", {1800}, 2000},
  };
  for (const auto& c : cases) {
    QueryAnswers answers;
    answers.Asked(0);
    for (uint64_t at : c.answers_at_ms) {
      // A mode report keeps the wait open, where a device attributes answer would end it and leave
      // no deadline to check.
      InputEvent report = Reply(InputEvent::Kind::ModeReport);
      report.mode = 7;
      report.mode_state = 1;
      report.at_us = at * kMs;
      answers.Take(report);
    }
    EXPECT_EQ(answers.owed_until(), c.owed_until_ms * kMs) << c.what;
    // The deadline itself belongs to the finished side: one microsecond earlier the answers are
    // still awaited.
    EXPECT_FALSE(answers.start_answers_in(c.owed_until_ms * kMs - 1)) << c.what;
    EXPECT_TRUE(answers.start_answers_in(c.owed_until_ms * kMs)) << c.what;
  }
  // The flags asked after the push get a wait of their own.
  QueryAnswers answers;
  answers.Asked(0);
  InputEvent protocol = Reply(InputEvent::Kind::KeyboardProtocolReply);
  protocol.at_us = 10 * kMs;
  answers.Take(protocol);
  answers.AwaitProtocolFlags(20 * kMs);
  // The start-up wait ends at 10 + 500 = 510 ms and the flags wait at 20 + 2000 = 2020 ms.
  // owed_until gives the later, while start_answers_in goes by the first alone.
  EXPECT_EQ(answers.owed_until(), 2020 * kMs) << "the longer of the two waits";
  EXPECT_TRUE(answers.start_answers_in(510 * kMs));
}

TEST(QueryAnswers, KeysMouseAndFocusAreNoAnswers) {
  QueryAnswers answers;
  for (InputEvent::Kind kind : {InputEvent::Kind::Key, InputEvent::Kind::Mouse, InputEvent::Kind::FocusIn,
                                InputEvent::Kind::FocusOut}) {
    EXPECT_FALSE(answers.Take(Reply(kind)));
  }
  // Asked was never called: a new QueryAnswers already counts its answers as owed.
  EXPECT_TRUE(answers.owed());
}

// The device attributes answer closes the start-up queries, so the same reply counts before it and
// not after it. Both orders are tried, each on a fresh object.
TEST(QueryAnswers, TheFirstQueryAnswerDecidesTheProtocol) {
  const InputEvent attributes = Reply(InputEvent::Kind::DeviceAttributesReply);
  // Each answer that counts only before the device attributes, and the
  // flag it sets.
  const struct {
    const char* what;
    InputEvent::Kind answer;
    // A pointer to the getter, so that one loop body can check a different flag for each row.
    bool (QueryAnswers::*seen)() const;
  } kAnswers[] = {
      {"keyboard protocol", InputEvent::Kind::KeyboardProtocolReply, &QueryAnswers::protocol_seen},
      {"direct colour", InputEvent::Kind::DirectColourReply, &QueryAnswers::direct_colour_seen},
  };
  for (const auto& c : kAnswers) {
    const InputEvent answer = Reply(c.answer);
    {
      QueryAnswers a;
      a.Take(answer);
      a.Take(attributes);
      EXPECT_TRUE((a.*c.seen)()) << c.what;
    }
    {
      QueryAnswers a;
      a.Take(attributes);
      a.Take(answer);
      EXPECT_FALSE((a.*c.seen)()) << c.what << ": a late answer is not an answer to the query";
    }
  }
}

// The bit of value 2 decides: 11 (8 + 2 + 1) and 2 have it; 1, 9 (8 + 1) and 0 do not.
TEST(QueryAnswers, TheFlagsInForceAfterThePushDecideOnReleases) {
  const struct {
    uint32_t flags;
    bool releases_used;
  } cases[] = {{11, true}, {2, true}, {1, false}, {9, false}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    // KeyFlags outlives each case, and a case with releases ends with Down still set; without this
    // clearing the next would start with the key held.
    for (const KeyEntry& entry : kKeyTable) FlagOf(KeyFlags, entry.key) = 0;
    KeyFlagSet& f = KeyFlags;
    QueryAnswers answers;
    InputTracker t;
    InputRouter router(answers, t);
    t.SetKeyboardInstalled(true);
    // Ends the start-up wait first, so that owed() below speaks only of the flags asked for after
    // the push.
    router.OnEvent(Reply(InputEvent::Kind::DeviceAttributesReply));
    answers.AwaitProtocolFlags(0);
    EXPECT_TRUE(answers.owed());
    // Goes through the router rather than straight to Take, since the tracker has to learn the
    // outcome as well.
    router.OnEvent(Reply(InputEvent::Kind::KeyboardProtocolReply, c.flags));
    EXPECT_FALSE(answers.owed());
    // One press, never released: held with releases, one pass without.
    InputEvent down;
    down.kind = InputEvent::Kind::Key;
    down.key = Key::Down;
    down.action = KeyAction::Press;
    router.OnEvent(down);
    // By the third pass a press that lasts a single pass is over, so Down is still 1 only if the
    // tracker is waiting for a release.
    for (int i = 1; i <= 3; ++i) t.PassStart(i * kMs);
    EXPECT_EQ(f.Down, c.releases_used ? 1 : 0);
  }
}

}  // namespace
