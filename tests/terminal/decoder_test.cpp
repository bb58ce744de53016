// The input decoder over every encoding it must know and over what it must
// ignore, fed in one piece and split every way at one time (the same
// events, whatever the reads), and its timing rules for a lone ESC.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/terminal/input_decoder.h"

namespace {

using term::InputDecoder;
using term::InputEvent;
using term::KeyAction;

// The events as short words, so a table can state them.
struct Recorder : term::EventSink {
  std::vector<std::string> got;
  void OnEvent(const InputEvent& e) override {
    static const char* kActions[] = {"", "+repeat", "+release"};
    switch (e.kind) {
      case InputEvent::Kind::Key:
        got.push_back(std::string(EntryOf(e.key).name) + kActions[static_cast<int>(e.action)]);
        break;
      case InputEvent::Kind::Mouse:
        got.push_back("mouse " + std::to_string(e.button) + (e.motion ? " move" : "") +
                      (e.wheel ? " wheel" : "") +
                      (e.notch < 0   ? " notch up"
                       : e.notch > 0 ? " notch down"
                                     : "") +
                      (e.release ? " up" : "") + " " + std::to_string(e.col) + "," + std::to_string(e.row));
        break;
      case InputEvent::Kind::KeyboardProtocolReply:
        got.push_back("protocol " + std::to_string(e.protocol_flags));
        break;
      case InputEvent::Kind::DeviceAttributesReply: got.push_back("attributes"); break;
      case InputEvent::Kind::DirectColourReply: got.push_back("direct colour"); break;
      case InputEvent::Kind::SecondaryAttributesReply:
        got.push_back("secondary " + std::to_string(e.terminal_id));
        break;
      case InputEvent::Kind::FocusIn: got.push_back("focus in"); break;
      case InputEvent::Kind::FocusOut: got.push_back("focus out"); break;
      case InputEvent::Kind::ModeReport:
        got.push_back("mode " + std::to_string(e.mode) + " " + std::to_string(e.mode_state));
        break;
    }
  }
};

using Events = std::vector<std::string>;

struct Case {
  const char* name;
  std::string bytes;
  Events want;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // Cursor keys, normal and application mode, with modifiers.
      {"csi_arrows", "\x1b[A\x1b[B\x1b[H\x1b[F", {"up", "down", "home", "end"}},
      {"ss3_arrows", "\x1bOA\x1bOB\x1bOH\x1bOF", {"up", "down", "home", "end"}},
      {"csi_modified", "\x1b[1;2A\x1b[1;5B\x1b[1;3H\x1b[1;6F", {"up", "down", "home", "end"}},
      {"ss3_modified", "\x1bO5A\x1bO2B", {"up", "down"}},
      {"tilde_keys",
       "\x1b[1~\x1b[4~\x1b[5~\x1b[6~\x1b[7~\x1b[8~",
       {"home", "end", "pgup", "pgdn", "home", "end"}},
      {"tilde_modified", "\x1b[5;5~\x1b[6;2~\x1b[1;129~", {"pgup", "pgdn", "home"}},
      {"rxvt_modified", "\x1b[5^\x1b[6$\x1b[7@", {"pgup", "pgdn", "home"}},
      {"keypad_application_digits",
       "\x1bOx\x1bOr\x1bOy\x1bOs\x1bOw\x1bOq",
       {"up", "down", "pgup", "pgdn", "home", "end"}},
      {"keypad_other_digits", "\x1bOp\x1bOt\x1bOu\x1bOv\x1bOM\x1bOk", {}},
      // The keyboard protocol: event types, lock modifiers, keypad codes.
      {"kitty_arrows_events", "\x1b[A\x1b[1;1:2A\x1b[1;1:3A", {"up", "up+repeat", "up+release"}},
      {"kitty_tilde_events", "\x1b[5;1:1~\x1b[5;1:3~\x1b[6;65:2~", {"pgup", "pgup+release", "pgdn+repeat"}},
      {"kitty_esc", "\x1b[27u\x1b[27;1:3u\x1b[27;129u", {"esc", "esc+release", "esc"}},
      {"kitty_keypad_without_numlock",
       "\x1b[57419u\x1b[57420u\x1b[57421u\x1b[57422u\x1b[57423u\x1b[57424u",
       {"up", "down", "pgup", "pgdn", "home", "end"}},
      {"kitty_keypad_with_numlock",
       "\x1b[57407;129u\x1b[57401;129u\x1b[57408;129:2u\x1b[57402;129u\x1b[57406;129u\x1b[57400;129:3u",
       {"up", "down", "pgup+repeat", "pgdn", "home", "end+release"}},
      {"kitty_other_keys", "\x1b[97u\x1b[97;1:3u\x1b[57441u\x1b[13u\x1b[57399u\x1b[57404u", {}},
      {"kitty_unknown_event_type", "\x1b[1;1:7A\x1b[27;1:9u", {}},
      // Mouse reports.
      {"sgr_mouse",
       "\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<2;1;1M\x1b[<35;80;25M\x1b[<32;3;4M",
       {"mouse 0 10,5", "mouse 0 up 10,5", "mouse 2 1,1", "mouse 3 move 80,25", "mouse 0 move 3,4"}},
      {"sgr_wheel_middle",
       "\x1b[<64;5;5M\x1b[<65;5;5M\x1b[<1;6;6M",
       {"mouse 0 wheel notch up 5,5", "mouse 1 wheel notch down 5,5", "mouse 1 6,6"}},
      // With Shift, Alt or Ctrl the wheel still turns; its sideways buttons
      // (66, 67) and the extra buttons (128 on) do not.
      {"sgr_wheel_modifiers_sideways_extra",
       "\x1b[<68;5;5M\x1b[<81;5;5M\x1b[<66;5;5M\x1b[<67;5;5M\x1b[<128;5;5M\x1b[<129;5;5M",
       {"mouse 0 wheel notch up 5,5", "mouse 1 wheel notch down 5,5", "mouse 2 wheel 5,5",
        "mouse 3 wheel 5,5", "mouse 0 wheel 5,5", "mouse 1 wheel 5,5"}},
      {"x10_wheel", "\x1b[M`%%\x1b[Ma%%", {"mouse 0 wheel notch up 5,5", "mouse 1 wheel notch down 5,5"}},
      {"sgr_beyond_screen", "\x1b[<0;300;200M", {"mouse 0 300,200"}},
      {"x10_mouse", "\x1b[M !!\x1b[M#\"\"", {"mouse 0 1,1", "mouse 3 up 2,2"}},
      // Replies to the start-up queries.
      {"replies", "\x1b[?11u\x1b[?62;22c\x1b[?0u", {"protocol 11", "attributes", "protocol 0"}},
      // xterm's own answer has twelve fields: more than are kept.
      {"attributes_with_many_fields", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c\x1b[A", {"attributes", "up"}},
      {"colour_capability_replies",
       "\x1bP1+r524742=38\x1b\\\x1bP0+r5463\x1b\\\x1bP1+r5463\x07\x1bP1$r0m\x1b\\\x1bP1+r414243\x1b\\\x1b[A",
       {"direct colour", "direct colour", "up"}},
      {"colour_reply_cancelled", "\x1bP1+r524742\x18\x1bP1+r5463\x1bx\x1b[B", {"esc", "down"}},
      {"secondary_attributes",
       "\x1b[>83;40800;0c\x1b[>1;2;3;4;5;6;7;8;9;10c\x1b[>0p",
       {"secondary 83", "secondary 1"}},
      // What changes nothing.
      {"text_and_controls", "hello\r\n\t\x03\x1a\x7f\xc3\xa9", {}},
      {"focus_reports", "\x1b[I\x1b[O\x1b[A\x1b[1O", {"focus in", "focus out", "up"}},
      {"bracketed_paste", "\x1b[200~\x1b[A\x1b[B\x1b\x1b[6~text\x1b[20\x1b[201~\x1b[B", {"down"}},
      // Esc is a key of its own before whatever cannot continue it: the
      // reader gives Alt chords no meaning, so Esc typed just before
      // another key (or sent with it, as tmux does) is Esc, then that key.
      {"escape_then_letters", "\x1bx\x1bN\x1b[B", {"esc", "esc", "down"}},
      {"escape_then_enter_space_tab_backspace",
       "\x1b\r\x1b \x1b\t\x1b\x7f\x1b\x08",
       {"esc", "esc", "esc", "esc", "esc"}},
      {"escape_then_ctrl_keys", "\x1b\x03\x1b\x1a\x1b\x1f\x1b[A", {"esc", "esc", "esc", "up"}},
      {"escape_then_utf8", "\x1b\xc3\xa9\x1b\xe2\x82\xac\x1b[B", {"esc", "esc", "down"}},
      {"escape_then_arrow", "\x1b\x1b[A", {"esc", "up"}},
      {"escape_between_autorepeats", "\x1b[B\x1b\x1b[B", {"down", "esc", "down"}},
      {"escape_before_mouse_reports",
       "\x1b[<35;9;9M\x1b\x1b[<35;10;9M\x1b\x1b[M#!!",
       {"mouse 3 move 9,9", "esc", "mouse 3 move 10,9", "esc", "mouse 3 up 1,1"}},
      {"escape_before_high_bytes", "\x1b\x9b\x1b\xff\x1b[A", {"esc", "esc", "up"}},
      {"escape_ends_x10_report", "\x1b[M\x1b", {"esc"}},
      {"control_byte_ends_x10_report", "\x1b[M \r\x1b[A", {"up"}},
      {"escape_inside_x10_report", "\x1b[M \x1b\x1b[B", {"esc", "down"}},
      // An unfinished paste or string gives way to an ESC left alone.
      {"unfinished_paste_then_escape", "\x1b[200~text\x1b[20\x1b", {"esc"}},
      {"unfinished_osc_then_escape", "\x1b]0;title\x1b", {"esc"}},
      {"unfinished_dcs_then_escape", "\x1bP1+r524742\x1b", {"esc"}},
      {"unfinished_osc_then_escape_and_mouse", "\x1b]0;t\x1b\x1b[<0;2;3M", {"esc", "mouse 0 2,3"}},
      {"paste_with_keys_inside", "\x1b[200~0123456789\x1b[B\x1b\x1b\x1b[201~\x1b[A", {"up"}},
      {"function_keys", "\x1bOP\x1b[15~\x1b[1;2P\x1b[2~\x1b[3~\x1b[Z", {}},
      {"linux_console_function_keys", "\x1b[[A\x1b[[E\x1b[A", {"up"}},
      {"strings_skipped", "\x1b]11;rgb:0/0/0\x07\x1bP1$r0m\x1b\\\x1b_x\x1b\\\x1b[B", {"down"}},
      {"cancelled_sequence", "\x1b[1;5\x18\x1b[A\x1b[5\x1a~\x1b[B", {"up", "down"}},
      {"escape_restarts_sequence", "\x1b[1;\x1b[A", {"up"}},
      {"arrow_with_other_first_field", "\x1b[2A\x1b[1;2;3A", {}},
      {"too_many_fields", "\x1b[1;1;1;1;1;1;1;1;1;1;1~\x1b[A", {"up"}},
      {"huge_numbers", "\x1b[99999999999999999999~\x1b[<0;99999999999;1M", {"mouse 0 1000000,1"}},
      {"intermediates", "\x1b[1 q\x1b[?2026$$y\x1b[?2026 $y\x1b[2026;1$y\x1b[A", {"up"}},
      {"mode_reports",
       "\x1b[?2026;1$y\x1b[?7;2$y\x1b[?1000;0$y\x1b[?25$y",
       {"mode 2026 1", "mode 7 2", "mode 1000 0"}},
      {"malformed_mouse", "\x1b[<0;5M\x1b[<0;5;5;5M\x1b[<;;M\x1b[<0;0;5M", {}},
      {"high_bytes_end_sequence", "\x1b[1\xff\x1b[A", {"up"}},
  };
  return cases;
}

// Decodes the reads, each arriving step_us after the one before, then lets
// the longest ESC wait pass.
Events Decode(const std::vector<std::string>& reads, uint64_t step_us = 0) {
  InputDecoder decoder;
  Recorder sink;
  uint64_t now = 1000000;
  for (const std::string& r : reads) {
    decoder.Feed(reinterpret_cast<const uint8_t*>(r.data()), r.size(), now, sink);
    now += step_us;
  }
  decoder.Advance(now + 2000000, sink);
  return sink.got;
}

// The bytes in reads of `size` bytes (the last one shorter).
std::vector<std::string> Pieces(const std::string& bytes, size_t size) {
  std::vector<std::string> pieces;
  for (size_t at = 0; at < bytes.size(); at += size) pieces.push_back(bytes.substr(at, size));
  return pieces;
}

// Each row of the table is a case of its own, named after the row.
class InputDecoderEncoding : public ::testing::TestWithParam<Case> {};

// A row's name in gtest's form: its snake_case words as one CamelCase word.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  bool word_start = true;
  for (const char* c = info.param.name; *c != '\0'; ++c) {
    if (*c == '_') {
      word_start = true;
    } else {
      name += word_start && *c >= 'a' && *c <= 'z' ? static_cast<char>(*c - 'a' + 'A') : *c;
      word_start = false;
    }
  }
  return name;
}

// What a failing case prints of its parameter: the row's name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

TEST_P(InputDecoderEncoding, InOneRead) {
  const Case& c = GetParam();
  EXPECT_EQ(Decode({c.bytes}), c.want);
}

TEST_P(InputDecoderEncoding, SplitEveryWayAtOneTime) {
  // Bytes that arrived together, read in pieces of any size: the same
  // events. Cut at every one and every two points, and read byte by byte.
  const Case& c = GetParam();
  const std::string& b = c.bytes;
  for (size_t cut = 1; cut < b.size(); ++cut) {
    ASSERT_EQ(Decode({b.substr(0, cut), b.substr(cut)}), c.want) << "cut at " << cut;
    for (size_t second = cut + 1; second < b.size() && b.size() <= 64; ++second) {
      ASSERT_EQ(Decode({b.substr(0, cut), b.substr(cut, second - cut), b.substr(second)}), c.want)
          << "cut at " << cut << " and " << second;
    }
  }
  EXPECT_EQ(Decode(Pieces(b, 1)), c.want) << "byte by byte";
}

TEST_P(InputDecoderEncoding, InBurstsOverALinkThatHoldsBytesBack) {
  // Bursts of every size, each arriving 20 ms after the one before: well
  // within an ESC's wait, so the same events, however the link cut them.
  const Case& c = GetParam();
  for (size_t size = 1; size <= 8; ++size) {
    EXPECT_EQ(Decode(Pieces(c.bytes, size), 20000), c.want) << "bursts of " << size;
  }
}

// What an observer is told, as words: each sequence's bytes and how it
// ended, each plain byte, each paste's size, with times.
struct Told : term::DecodeObserver {
  std::vector<std::string> got;
  void Sequence(const uint8_t* bytes, size_t kept, size_t size, term::SequenceEnd end, uint64_t at,
                term::TextKey) override {
    got.push_back("seq " + std::string(reinterpret_cast<const char*>(bytes), kept) + " " +
                  std::to_string(size) + " " + std::to_string(static_cast<int>(end)) + " @" +
                  std::to_string(at));
  }
  void Plain(uint8_t byte, uint64_t at) override {
    got.push_back("plain " + std::to_string(byte) + " @" + std::to_string(at));
  }
  void Paste(size_t size, uint64_t at) override {
    got.push_back("paste " + std::to_string(size) + " @" + std::to_string(at));
  }
};

std::vector<std::string> Observe(const std::vector<std::string>& reads, Events* events = nullptr) {
  InputDecoder decoder;
  Recorder sink;
  Told told;
  decoder.SetObserver(&told);
  for (const std::string& r : reads)
    decoder.Feed(reinterpret_cast<const uint8_t*>(r.data()), r.size(), 7000, sink);
  decoder.Advance(2000000, sink);
  if (events != nullptr) *events = sink.got;
  return told.got;
}

TEST_P(InputDecoderEncoding, AnObserverIsToldTheSameHoweverTheBytesWereRead) {
  // And watching changes nothing of what is decoded.
  const Case& c = GetParam();
  Events events;
  const std::vector<std::string> whole = Observe({c.bytes}, &events);
  EXPECT_EQ(events, c.want);
  EXPECT_FALSE(whole.empty());
  EXPECT_EQ(Observe(Pieces(c.bytes, 1)), whole) << "byte by byte";
  for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
    ASSERT_EQ(Observe({c.bytes.substr(0, cut), c.bytes.substr(cut)}), whole) << "cut at " << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryEncoding, InputDecoderEncoding, ::testing::ValuesIn(Cases()), CaseName);

TEST(InputDecoder, AnObserverIsToldEachSequenceWholeAndHowItEnded) {
  using E = term::SequenceEnd;
  const auto seq = [](const std::string& bytes, E end, uint64_t at = 7000) {
    return "seq " + bytes + " " + std::to_string(bytes.size()) + " " + std::to_string(static_cast<int>(end)) +
           " @" + std::to_string(at);
  };
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> told;
  } cases[] = {
      {"a key", "\x1b[B", {seq("\x1b[B", E::Final)}},
      {"an x10 report, whole", "\x1b[M !!", {seq("\x1b[M !!", E::Final)}},
      {"cancelled", "\x1b[1\x18", {seq("\x1b[1\x18", E::Cancelled)}},
      {"restarted", "\x1b[1;\x1bOA", {seq("\x1b[1;", E::Restarted), seq("\x1bOA", E::Final)}},
      {"esc before a letter", "\x1bq", {seq("\x1b", E::EscThenByte), "plain 113 @7000"}},
      {"a lone esc", "\x1b", {seq("\x1b", E::LoneEsc)}},
      {"a string cut by a sequence",
       "\x1b]0;t\x1b[A",
       {seq("\x1b]0;t", E::Restarted), seq("\x1b[A", E::Final)}},
      {"an unfinished string", "\x1b]0;t\x1b", {seq("\x1b]0;t\x1b", E::GivenUp), seq("\x1b", E::LoneEsc)}},
      {"a paste", "\x1b[200~abc\x1b[201~", {seq("\x1b[200~", E::Final), "paste 3 @7000"}},
      {"a paste given up",
       "\x1b[200~ab\x1b",
       {seq("\x1b[200~", E::Final), "paste 3 @7000", seq("\x1b", E::LoneEsc)}},
  };
  for (const auto& c : cases) EXPECT_EQ(Observe({c.bytes}), c.told) << c.name;
  // A sequence longer than is kept: its first bytes and its size.
  const std::string long_one = "\x1b[" + std::string(60, '1') + "~";
  const std::vector<std::string> told = Observe({long_one});
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "seq " + long_one.substr(0, InputDecoder::kSequenceKept) + " 63 0 @7000");
}

void FeedText(InputDecoder& decoder, const std::string& bytes, uint64_t now, term::EventSink& sink) {
  decoder.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), now, sink);
}

TEST(InputDecoder, EachEventCarriesTheArrivalOfItsLastByte) {
  struct Timed : term::EventSink {
    std::vector<uint64_t> at;
    void OnEvent(const InputEvent& e) override { at.push_back(e.at_us); }
  } sink;
  InputDecoder decoder;
  FeedText(decoder, "\x1b[B\x1b[<0;5;5M\x1b[", 1000, sink);
  FeedText(decoder, "5~\x1b", 2000, sink);
  decoder.Advance(900000, sink);
  // Down and the click at 1 ms, PgUp at 2 ms, and the lone Esc when its
  // byte came, not when its wait ran out.
  EXPECT_EQ(sink.at, (std::vector<uint64_t>{1000, 1000, 2000, 2000}));
}

TEST(InputDecoder, ALoneEscIsEscOnceItsWaitHasPassed) {
  // The wait on a link that has shown nothing: 25 ms, and the rest of a
  // sequence within it makes a key.
  const struct {
    const char* name;
    uint64_t rest_at_us;  // when "[B" follows the ESC
    Events want;
  } cases[] = {
      {"rest within the wait", 24999, {"down"}},
      {"rest at the end of the wait", 25000, {"esc"}},
      {"rest long after", 300000, {"esc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputDecoder decoder;
    Recorder sink;
    FeedText(decoder, "\x1b", 0, sink);
    ASSERT_TRUE(decoder.HasDeadline());
    EXPECT_EQ(decoder.Deadline(), 25000u);
    FeedText(decoder, "[B", c.rest_at_us, sink);
    EXPECT_EQ(sink.got, c.want);
  }
  InputDecoder decoder;
  Recorder sink;
  FeedText(decoder, "\x1b", 0, sink);
  decoder.Advance(24999, sink);
  EXPECT_TRUE(sink.got.empty());
  decoder.Advance(25000, sink);
  EXPECT_EQ(sink.got, Events{"esc"});
  EXPECT_FALSE(decoder.HasDeadline());
}

TEST(InputDecoder, AnEscAtTheEndOfWhatCameIsAPlainEsc) {
  // Down then Esc typed quickly (one write), a pointer move then Esc, and
  // a burst of pointer motion or a paste whose 512th byte (where the
  // reader's own read ends) is an ESC: bytes that came together say
  // nothing of a cut, so each ESC waits the short time, then and after.
  std::string motion;
  while (motion.size() < 511) motion += "\x1b[<35;" + std::to_string(10 + motion.size() % 60) + ";5M";
  motion.resize(511, ' ');
  motion += "\x1b[<35;20;6M";
  motion.resize(727, ' ');
  std::string paste = "\x1b[200~" + std::string(505, 'p') + "\x1b[201~";
  paste.resize(517, 'q');
  const struct {
    const char* name;
    std::vector<std::string> reads;  // all at one time
  } cases[] = {
      {"down then esc", {"\x1b[B\x1b"}},
      {"pointer move then esc", {"\x1b[<35;9;9M\x1b"}},
      {"motion, esc at byte 512", {motion.substr(0, 512), motion.substr(512), "\x1b"}},
      {"paste, esc at byte 512", {paste.substr(0, 511), paste.substr(511), "\x1b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputDecoder decoder;
    Recorder sink;
    for (const std::string& r : c.reads) FeedText(decoder, r, 1000, sink);
    ASSERT_TRUE(decoder.HasDeadline());
    EXPECT_EQ(decoder.Deadline(), 1000u + 25000u);
    EXPECT_FALSE(decoder.link_cuts());
    decoder.Advance(1000 + 25000, sink);
    EXPECT_EQ(sink.got.back(), "esc");
    FeedText(decoder, "\x1b", 200000, sink);
    EXPECT_EQ(decoder.Deadline(), 200000u + 25000u) << "and every Esc after";
  }
}

TEST(InputDecoder, ASequenceWhoseBytesCameApartShowsALinkThatCuts) {
  // The bytes of one report more than 5 ms apart: from then on every ESC
  // waits 400 ms, as a link that cut once may cut just after an ESC.
  const struct {
    const char* name;
    std::vector<std::string> pieces;
    uint64_t gap_us;
    bool cuts;
  } cases[] = {
      {"after its ESC, 5 ms apart", {"\x1b", "[<35;9;9M"}, 5000, false},
      {"after its ESC, 6 ms apart", {"\x1b", "[<35;9;9M"}, 6000, true},
      {"inside its fields", {"\x1b[<35;", "9;9M"}, 30000, true},
      {"before its final byte", {"\x1bO", "B"}, 10000, true},
      {"inside an answer string", {"\x1bP1+r52", "4742\x1b\\"}, 10000, true},
      {"a paste's end marker", {"\x1b[200~x\x1b[", "201~"}, 30000, false},
      {"between two reports", {"\x1b[<35;9;9M", "\x1b[<35;9;9M"}, 30000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputDecoder decoder;
    Recorder sink;
    uint64_t now = 0;
    for (const std::string& piece : c.pieces) {
      FeedText(decoder, piece, now, sink);
      now += c.gap_us;
    }
    EXPECT_EQ(decoder.link_cuts(), c.cuts);
    FeedText(decoder, "\x1b", 1000000, sink);
    EXPECT_EQ(decoder.Deadline(), 1000000u + (c.cuts ? 400000u : 25000u));
  }
}

TEST(InputDecoder, OnASlowLinkEveryEscWaitsTheLongerTime) {
  InputDecoder decoder;
  Recorder sink;
  decoder.SetSlowLink();
  FeedText(decoder, "\x1b[B\x1b", 0, sink);
  EXPECT_EQ(decoder.Deadline(), 400000u);
  FeedText(decoder, "[<35;9;9M", 300000, sink);
  EXPECT_EQ(sink.got, (Events{"down", "mouse 3 move 9,9"})) << "a report cut after its ESC";
  FeedText(decoder, "\x1b", 500000, sink);
  decoder.Advance(899999, sink);
  EXPECT_EQ(sink.got.size(), 2u);
  decoder.Advance(900000, sink);
  EXPECT_EQ(sink.got.back(), "esc");
}

TEST(InputDecoder, AnEscLeftAloneForItsWaitIsEscWhereverItStands) {
  // Reads 400 ms apart: the ESC at the end of each first read stood alone.
  const struct {
    const char* name;
    std::vector<std::string> reads;
    Events want;
  } cases[] = {
      {"two escapes", {"\x1b\x1b"}, {"esc", "esc"}},
      {"escapes a wait apart", {"\x1b", "\x1b"}, {"esc", "esc"}},
      {"inside a paste", {"\x1b[200~ab\x1b", "\x1b[B"}, {"esc", "down"}},
      {"inside a paste, end marker late", {"\x1b[200~ab\x1b", "[201~\x1b[B"}, {"esc", "down"}},
      {"inside an osc", {"\x1b]11;?\x1b", "\\\x1b[A"}, {"esc", "up"}},
      {"inside a dcs", {"\x1bP1+r524742\x1b", "\\"}, {"esc"}},
      {"after an unfinished csi", {"\x1b[1;\x1b", "5A"}, {"esc"}},
      {"inside an x10 report", {"\x1b[M!\x1b", "!!"}, {"esc"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.reads, 400000), c.want) << c.name;
}

TEST(InputDecoder, AnEscInsideAPasteOrStringWaitsOnlyForItsTime) {
  InputDecoder decoder;
  Recorder sink;
  FeedText(decoder, "\x1b[200~x\x1b", 0, sink);
  ASSERT_TRUE(decoder.HasDeadline());
  EXPECT_EQ(decoder.Deadline(), 25000u);
  FeedText(decoder, "y", 1000, sink);
  EXPECT_FALSE(decoder.HasDeadline()) << "pasted text after the ESC: still the paste";
  FeedText(decoder, "\x1b[201~\x1b]0;t\x1b", 2000, sink);
  ASSERT_TRUE(decoder.HasDeadline());
  EXPECT_EQ(decoder.Deadline(), 2000u + 25000u);
  decoder.Advance(1999 + 25000, sink);
  EXPECT_TRUE(sink.got.empty());
  decoder.Advance(2000 + 25000, sink);
  EXPECT_EQ(sink.got, Events{"esc"});
  EXPECT_FALSE(decoder.HasDeadline());
}

TEST(InputDecoder, WhileAnAnswerIsOwedAnEscWaitsForIt) {
  // The start-up answers coming a byte per 70 ms.
  InputDecoder decoder;
  Recorder sink;
  const uint64_t due = 2000000;
  decoder.SetAnswerDue(due);
  const std::string answer = "\x1b[?62;22c";
  uint64_t now = 0;
  for (char b : answer) {
    FeedText(decoder, std::string(1, b), now, sink);
    if (b == 0x1b) {
      EXPECT_EQ(decoder.Deadline(), due);
    }
    now += 70000;
    decoder.Advance(now, sink);
  }
  EXPECT_EQ(sink.got, Events{"attributes"});
  decoder.SetAnswerDue(0);
  // The link has been seen to cut: Esc now takes the longer wait.
  FeedText(decoder, "\x1b", now, sink);
  EXPECT_EQ(decoder.Deadline(), now + 400000);
  // And an Esc pressed while an answer is owed is the key when the answer's
  // own ESC follows it, at once.
  InputDecoder owed;
  Recorder keys;
  owed.SetAnswerDue(due);
  FeedText(owed, "\x1b", 0, keys);
  FeedText(owed, "\x1b[?62c", 1000, keys);
  EXPECT_EQ(keys.got, (Events{"esc", "attributes"}));
}

TEST(InputDecoder, APasteOfAnyLengthIsIgnoredWhole) {
  // Past 64 KiB as well: a pasted ESC [ F, ESC ESC and ESC [ B do nothing.
  std::string paste = "\x1b[200~";
  paste.append(70000, 'x');
  paste += "\x1b[F\x1b\x1bmore\x1b[B";
  paste.append(70000, 'y');
  paste += "\x1b[201~\x1b[A";
  EXPECT_EQ(Decode({paste}), Events{"up"});
  EXPECT_EQ(Decode(Pieces(paste, 4093), 1000), Events{"up"});
  // Esc pressed during a paste that never ends still ends it.
  EXPECT_EQ(Decode({paste.substr(0, 100000), "\x1b"}, 400000), Events{"esc"});
}

}  // namespace
