#include "console/terminal/input_decoder.h"

#include <string_view>

namespace term {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBel = 0x07;
constexpr uint8_t kCan = 0x18;  // cancels a sequence
constexpr uint8_t kSub = 0x1A;  // cancels a sequence
constexpr uint8_t kDel = 0x7F;
constexpr char kPasteEnd[] = "\x1b[201~";
constexpr int kPasteEndLength = sizeof kPasteEnd - 1;
constexpr int32_t kPasteBegin = 200;
constexpr int kX10Offset = 32;  // X10 reports add 32 to every byte

// The keyboard protocol's event types.
constexpr int32_t kEventPress = 1;
constexpr int32_t kEventRepeat = 2;
constexpr int32_t kEventRelease = 3;
// The first field of xterm's other keys, CSI 27 ; modifiers ; code ~.
constexpr int32_t kOtherKey = 27;
// The keyboard protocol's functional keys (the keypad, the lock and
// modifier keys, ...) have code points of the private use area; every
// other printable code point in a key report is a key of text.
constexpr int32_t kFunctionalKeysFirst = 57344;
constexpr int32_t kFunctionalKeysLast = 63743;

// How a key is sent: the final byte of a CSI or an SS3 sequence, the number
// of a "~" key (CSI n ~, and rxvt's ^, @ and $ forms), or the keyboard
// protocol's key number (CSI n u).
enum class Form : uint8_t { CsiFinal, Ss3Final, Tilde, Protocol };

struct Encoding {
  Form form;
  int32_t code;
  Key key;
};

// Every encoding of the seven keys. The "~" keys 1 and 7 are Home, 4 and 8
// End (the two conventions in use). The keypad in application mode sends
// its digits as SS3 p..y (8, 2, 9, 3, 7 and 1 the movement keys); the
// keyboard protocol numbers the keypad's keys apart: without Num Lock its
// arrows and paging keys, with it its digits.
// clang-format off
constexpr Encoding kEncodings[] = {
    {Form::CsiFinal, 'A', Key::Up},       {Form::CsiFinal, 'B', Key::Down},
    {Form::CsiFinal, 'H', Key::Home},     {Form::CsiFinal, 'F', Key::End},
    {Form::Ss3Final, 'A', Key::Up},       {Form::Ss3Final, 'B', Key::Down},
    {Form::Ss3Final, 'H', Key::Home},     {Form::Ss3Final, 'F', Key::End},
    {Form::Ss3Final, 'x', Key::Up},       {Form::Ss3Final, 'r', Key::Down},
    {Form::Ss3Final, 'y', Key::PageUp},   {Form::Ss3Final, 's', Key::PageDown},
    {Form::Ss3Final, 'w', Key::Home},     {Form::Ss3Final, 'q', Key::End},
    {Form::Tilde, 1, Key::Home},          {Form::Tilde, 7, Key::Home},
    {Form::Tilde, 4, Key::End},           {Form::Tilde, 8, Key::End},
    {Form::Tilde, 5, Key::PageUp},        {Form::Tilde, 6, Key::PageDown},
    {Form::Protocol, 27, Key::Esc},
    {Form::Protocol, 57419, Key::Up},     {Form::Protocol, 57420, Key::Down},
    {Form::Protocol, 57421, Key::PageUp}, {Form::Protocol, 57422, Key::PageDown},
    {Form::Protocol, 57423, Key::Home},   {Form::Protocol, 57424, Key::End},
    {Form::Protocol, 57407, Key::Up},     {Form::Protocol, 57401, Key::Down},
    {Form::Protocol, 57408, Key::PageUp}, {Form::Protocol, 57402, Key::PageDown},
    {Form::Protocol, 57406, Key::Home},   {Form::Protocol, 57400, Key::End},
};
// clang-format on

// The key sent in this form with this code; false for every other key.
bool KeyOf(Form form, int32_t code, Key& key) {
  for (const Encoding& e : kEncodings) {
    if (e.form == form && e.code == code) {
      key = e.key;
      return true;
    }
  }
  return false;
}

bool IsParameterByte(uint8_t b) { return b >= '0' && b <= ';'; }  // digits, ':' and ';'
bool IsMarker(uint8_t b) { return b >= '<' && b <= '?'; }
bool IsIntermediate(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool IsStringIntroducer(uint8_t b) { return b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X'; }

}  // namespace

void InputDecoder::Feed(const uint8_t* data, size_t size, uint64_t now_us, EventSink& sink) {
  Advance(now_us, sink);
  now_us_ = now_us;
  for (size_t i = 0; i < size; ++i) Byte(data[i], sink);
}

void InputDecoder::Advance(uint64_t now_us, EventSink& sink) {
  // What the ESC would have begun (a sequence, or the end of a paste or a
  // string) has not come in time: the ESC was the key, and the unfinished
  // paste or string is given up.
  if (!HasDeadline() || now_us < Deadline()) return;
  if (observer_ != nullptr) {
    if (state_ == State::Paste) {
      observer_->Paste(paste_size_, escape_at_us_);
    } else if (state_ == State::StringEscape) {
      EndSequence(SequenceEnd::GivenUp);
    }
  }
  if (state_ == State::Escape || observer_ == nullptr) {
    EndSequence(SequenceEnd::LoneEsc);
  } else {
    // The string's or paste's own ESC, told as the key it is.
    const uint64_t at = now_us_;
    now_us_ = escape_at_us_;
    sequence_size_ = 0;
    sequence_[sequence_size_++] = kEsc;
    EndSequence(SequenceEnd::LoneEsc);
    now_us_ = at;
  }
  LoneEsc(sink);
}

void InputDecoder::DropLastKept() {
  if (sequence_size_ > 0) --sequence_size_;
}

void InputDecoder::EndSequence(SequenceEnd end) {
  if (observer_ == nullptr) return;
  const size_t kept = sequence_size_ < kSequenceKept ? sequence_size_ : kSequenceKept;
  observer_->Sequence(sequence_, kept, sequence_size_, end,
                      end == SequenceEnd::LoneEsc ? escape_at_us_ : now_us_,
                      end == SequenceEnd::Final ? TextKeyReported() : TextKey{});
}

TextKey InputDecoder::TextKeyReported() const {
  // A CSI sequence kept whole, its fields all digits, ':' and ';'.
  if (sequence_size_ < 4 || sequence_size_ > kSequenceKept || sequence_[1] != '[') return {};
  if (marker_ != 0 || intermediates_ || dollar_ || overflow_ || extra_fields_) return {};
  const uint8_t final = sequence_[sequence_size_ - 1];
  TextKey key;
  if (final == 'u') {
    key.code = static_cast<uint32_t>(Field(0, 0, 0));
    key.release = Field(1, 1, kEventPress) == kEventRelease;
  } else if (final == '~' && field_count_ == 3 && Field(0, 0, 0) == kOtherKey) {
    key.code = static_cast<uint32_t>(Field(2, 0, 0));
  } else {
    return {};
  }
  const int32_t code = static_cast<int32_t>(key.code);
  const bool text = code >= ' ' && code != kDel && code < kNumberLimit &&
                    !(code >= kFunctionalKeysFirst && code <= kFunctionalKeysLast);
  return text ? key : TextKey{};
}

InputEvent InputDecoder::Event(InputEvent::Kind kind) const {
  InputEvent e;
  e.kind = kind;
  e.at_us = now_us_;
  return e;
}

void InputDecoder::LoneEsc(EventSink& sink) {
  state_ = State::Ground;
  in_dcs_ = false;
  InputEvent e = Event(InputEvent::Kind::Key);
  e.at_us = escape_at_us_;  // pressed when its byte came
  e.key = Key::Esc;
  e.bare_byte = true;
  sink.OnEvent(e);
}

void InputDecoder::StartEscape() {
  state_ = State::Escape;
  ArmEscape();
  sequence_size_ = 0;
  sequence_[sequence_size_++] = kEsc;
}

void InputDecoder::ArmEscape() {
  escape_at_us_ = now_us_;
  sequence_byte_us_ = now_us_;
  escape_wait_us_ = link_cuts_ || slow_link_ ? kCutEscUs : kLoneEscUs;
}

void InputDecoder::SequenceByte() {
  if (now_us_ - sequence_byte_us_ > kCutGapUs) link_cuts_ = true;
  sequence_byte_us_ = now_us_;
}

void InputDecoder::StartSequence(State state) {
  state_ = state;
  marker_ = 0;
  intermediates_ = false;
  overflow_ = false;
  extra_fields_ = false;
  dollar_ = false;
  field_count_ = 0;
  sub_index_ = 0;
  for (auto& field : present_) {
    for (bool& p : field) p = false;
  }
}

void InputDecoder::Parameter(uint8_t b) {
  if (field_count_ == 0) field_count_ = 1;
  // Past the last field kept (a terminal's long attributes answer), the
  // values are read and dropped.
  if (extra_fields_ && b <= ';') return;
  if (b == ';') {
    if (field_count_ == kMaxFields) {
      extra_fields_ = true;
      return;
    }
    ++field_count_;
    sub_index_ = 0;
  } else if (b == ':') {
    if (sub_index_ == kMaxSubs - 1) {
      overflow_ = true;
      return;
    }
    ++sub_index_;
  } else if (b <= '9') {
    if (overflow_) return;
    int32_t& value = fields_[field_count_ - 1][sub_index_];
    bool& present = present_[field_count_ - 1][sub_index_];
    if (!present) value = 0;
    present = true;
    value = value * 10 + (b - '0');
    if (value > kNumberLimit) value = kNumberLimit;
  } else {
    // A marker byte after the first position: no sequence we know.
    intermediates_ = true;
  }
}

int32_t InputDecoder::Field(int field, int sub, int32_t missing) const {
  if (field >= field_count_ || !present_[field][sub]) return missing;
  return fields_[field][sub];
}

void InputDecoder::Byte(uint8_t b, EventSink& sink) {
  if (observer_ != nullptr && state_ != State::Ground && state_ != State::Paste) {
    if (sequence_size_ < kSequenceKept) sequence_[sequence_size_] = b;
    ++sequence_size_;
  }
  switch (state_) {
    case State::Ground: GroundByte(b); return;
    case State::Escape: EscapeByte(b, sink); return;
    case State::Csi: CsiByte(b, sink); return;
    case State::Ss3: Ss3Byte(b, sink); return;
    case State::String: StringByte(b, sink); return;
    case State::StringEscape: StringEscapeByte(b, sink); return;
    case State::Paste: PasteByte(b); return;
    case State::X10Mouse: X10MouseByte(b, sink); return;
  }
}

void InputDecoder::GroundByte(uint8_t b) {
  // Text, control characters and UTF-8 are keys that do nothing.
  if (b == kEsc) {
    StartEscape();
  } else if (observer_ != nullptr) {
    observer_->Plain(b, now_us_);
  }
}

void InputDecoder::EscapeByte(uint8_t b, EventSink& sink) {
  if (b == '[') {
    SequenceByte();
    StartSequence(State::Csi);
  } else if (b == 'O') {
    SequenceByte();
    StartSequence(State::Ss3);
  } else if (IsStringIntroducer(b)) {
    SequenceByte();
    state_ = State::String;  // OSC, DCS, APC, PM, SOS: skipped to their end
    in_dcs_ = b == 'P';
    dcs_length_ = 0;
  } else {
    // Nothing begins with this: the ESC was the Esc key, pressed just
    // before another key, a report or an autorepeat the terminal sent with
    // it. The byte is read afresh.
    DropLastKept();
    EndSequence(SequenceEnd::EscThenByte);
    LoneEsc(sink);
    Byte(b, sink);
  }
}

void InputDecoder::CsiByte(uint8_t b, EventSink& sink) {
  if (b == kEsc) {
    DropLastKept();  // the ESC begins the next one
    EndSequence(SequenceEnd::Restarted);
    StartEscape();
    return;
  }
  SequenceByte();
  if (IsParameterByte(b)) {
    Parameter(b);
  } else if (IsMarker(b)) {
    if (field_count_ == 0 && marker_ == 0 && !intermediates_) {
      marker_ = b;
    } else {
      intermediates_ = true;
    }
  } else if (IsIntermediate(b)) {
    Key key;
    if (b == '$' && marker_ == 0 && !intermediates_ && field_count_ == 1 &&
        KeyOf(Form::Tilde, Field(0, 0, -1), key)) {
      // rxvt ends its Shift-modified "~" keys with '$' (ESC [ 5 $).
      state_ = State::Ground;
      EndSequence(SequenceEnd::Final);
      if (!overflow_) EmitKey(key, KeyAction::Press, sink);
      return;
    }
    if (b == '$' && marker_ == '?' && !dollar_ && !intermediates_) {
      dollar_ = true;  // a mode report's "$ y"
      return;
    }
    intermediates_ = true;
  } else if (IsFinal(b)) {
    state_ = State::Ground;
    // An X10 report's three bytes are still to come.
    if (!StartsX10Report(b)) EndSequence(SequenceEnd::Final);
    DispatchCsi(b, sink);
  } else if (b == kCan || b == kSub || b > kDel) {
    state_ = State::Ground;
    EndSequence(SequenceEnd::Cancelled);
  }
  // Other control characters inside a sequence are ignored.
}

void InputDecoder::Ss3Byte(uint8_t b, EventSink& sink) {
  if (b == kEsc) {
    DropLastKept();  // the ESC begins the next one
    EndSequence(SequenceEnd::Restarted);
    StartEscape();
    return;
  }
  SequenceByte();
  if (IsParameterByte(b)) {
    Parameter(b);
  } else if (IsFinal(b)) {
    state_ = State::Ground;
    EndSequence(SequenceEnd::Final);
    DispatchSs3(b, sink);
  } else {
    state_ = State::Ground;
    EndSequence(SequenceEnd::Cancelled);
  }
}

void InputDecoder::StringByte(uint8_t b, EventSink& sink) {
  if (b == kEsc) {
    state_ = State::StringEscape;
    ArmEscape();  // alone for the ESC wait, it is the Esc key
    return;
  }
  SequenceByte();
  if (b == kBel) {
    state_ = State::Ground;
    EndSequence(SequenceEnd::Final);
    EndString(sink);
  } else if (b == kCan || b == kSub) {
    state_ = State::Ground;
    EndSequence(SequenceEnd::Cancelled);
  } else if (in_dcs_ && dcs_length_ < kDcsKept) {
    dcs_[dcs_length_++] = b;
  }
}

void InputDecoder::StringEscapeByte(uint8_t b, EventSink& sink) {
  if (b == '\\') {
    SequenceByte();
    state_ = State::Ground;  // ST
    EndSequence(SequenceEnd::Final);
    EndString(sink);
  } else {
    // The ESC ended the string and starts a sequence of its own.
    DropLastKept();
    DropLastKept();
    EndSequence(SequenceEnd::Restarted);
    sequence_size_ = 1;
    sequence_[0] = kEsc;
    state_ = State::Escape;
    Byte(b, sink);
  }
}

void InputDecoder::PasteByte(uint8_t b) {
  // Everything up to the end marker is pasted text, ignored whole however
  // long it is. A terminal writes a long paste in pieces, so the times of
  // its bytes say nothing of the link.
  ++paste_size_;
  if (b == static_cast<uint8_t>(kPasteEnd[paste_match_])) {
    if (++paste_match_ == kPasteEndLength) {
      state_ = State::Ground;
      if (observer_ != nullptr) observer_->Paste(paste_size_ - kPasteEndLength, now_us_);
    }
  } else {
    paste_match_ = b == kEsc ? 1 : 0;
  }
  if (paste_match_ == 1) ArmEscape();  // alone for the ESC wait, it is the Esc key
}

void InputDecoder::X10MouseByte(uint8_t b, EventSink& sink) {
  if (b < kX10Offset) {
    // No report byte is a control character: the report was not one
    // (Alt+[ then M), and the byte is read afresh.
    state_ = State::Ground;
    DropLastKept();
    EndSequence(SequenceEnd::Cancelled);
    Byte(b, sink);
    return;
  }
  SequenceByte();
  x10_[x10_count_++] = b;
  if (x10_count_ == 3) {
    state_ = State::Ground;
    EndSequence(SequenceEnd::Final);
    Mouse(MouseForm::X10, x10_[0] - kX10Offset, x10_[1] - kX10Offset, x10_[2] - kX10Offset, sink);
  }
}

void InputDecoder::EndString(EventSink& sink) {
  if (!in_dcs_) return;
  in_dcs_ = false;
  // XTGETTCAP's answer for a capability the terminal has: "1+r", the name
  // in hex ("RGB" or "Tc", either means 24-bit colour), then "=" and the
  // value or the end.
  const std::string_view text(reinterpret_cast<const char*>(dcs_), static_cast<size_t>(dcs_length_));
  if (text.substr(0, 3) != "1+r") return;
  const std::string_view name = text.substr(3, text.find_first_of("=;", 3) - 3);
  if (name == "524742" || name == "5463") sink.OnEvent(Event(InputEvent::Kind::DirectColourReply));
}

void InputDecoder::Mouse(MouseForm form, int32_t code, int32_t col, int32_t row, EventSink& sink) {
  if (code < 0 || col < 1 || row < 1) return;
  InputEvent e = Event(InputEvent::Kind::Mouse);
  e.col = col;
  e.row = row;
  e.motion = (code & 32) != 0;
  e.wheel = (code & (64 | 128)) != 0;
  e.button = static_cast<uint8_t>(code & 3);
  // Buttons 4 and 5, with or without Shift, Alt or Ctrl; the wheel's
  // sideways buttons and the extra buttons beyond turn nothing.
  constexpr int32_t kModifierBits = 4 | 8 | 16;
  const int32_t wheel_button = code & ~kModifierBits;
  if (wheel_button == 64 || wheel_button == 65) e.notch = wheel_button == 64 ? -1 : 1;
  // SGR says release by its final byte; X10 reports a release as button 3,
  // without saying which.
  e.release =
      form == MouseForm::SgrRelease || (form == MouseForm::X10 && !e.motion && !e.wheel && e.button == 3);
  sink.OnEvent(e);
}

void InputDecoder::EmitKey(Key key, KeyAction action, EventSink& sink) {
  InputEvent e = Event(InputEvent::Kind::Key);
  e.key = key;
  e.action = action;
  sink.OnEvent(e);
}

void InputDecoder::DispatchCsi(uint8_t final, EventSink& sink) {
  if (overflow_) return;
  if (dollar_) {
    DispatchModeReport(final, sink);
    return;
  }
  if (intermediates_) return;
  switch (marker_) {
    case '<': DispatchSgrMouse(final, sink); return;
    case '?': DispatchPrivateReply(final, sink); return;
    case '>': DispatchSecondaryReply(final, sink); return;
    case 0: DispatchPlainCsi(final, sink); return;
    default: return;
  }
}

void InputDecoder::DispatchModeReport(uint8_t final, EventSink& sink) {
  // DECRPM: CSI ? mode ; state $ y, the answer to a mode query.
  if (final != 'y' || field_count_ != 2) return;
  InputEvent e = Event(InputEvent::Kind::ModeReport);
  e.mode = static_cast<uint32_t>(Field(0, 0, 0));
  e.mode_state = Field(1, 0, 0);
  sink.OnEvent(e);
}

void InputDecoder::DispatchSgrMouse(uint8_t final, EventSink& sink) {
  // CSI < button ; column ; row M (press, move) or m (release).
  if ((final != 'M' && final != 'm') || field_count_ != 3) return;
  Mouse(final == 'm' ? MouseForm::SgrRelease : MouseForm::SgrPress, Field(0, 0, -1), Field(1, 0, -1),
        Field(2, 0, -1), sink);
}

void InputDecoder::DispatchPrivateReply(uint8_t final, EventSink& sink) {
  if (final == 'u') {
    InputEvent e = Event(InputEvent::Kind::KeyboardProtocolReply);
    e.protocol_flags = static_cast<uint32_t>(Field(0, 0, 0));
    sink.OnEvent(e);
  } else if (final == 'c') {
    sink.OnEvent(Event(InputEvent::Kind::DeviceAttributesReply));
  }
}

void InputDecoder::DispatchSecondaryReply(uint8_t final, EventSink& sink) {
  // Secondary device attributes: the first field names the terminal.
  if (final != 'c') return;
  InputEvent e = Event(InputEvent::Kind::SecondaryAttributesReply);
  e.terminal_id = static_cast<uint32_t>(Field(0, 0, 0));
  sink.OnEvent(e);
}

bool InputDecoder::StartsX10Report(uint8_t final) const {
  return final == 'M' && field_count_ == 0 && marker_ == 0 && !intermediates_ && !dollar_ && !overflow_;
}

void InputDecoder::DispatchPlainCsi(uint8_t final, EventSink& sink) {
  if ((final == 'I' || final == 'O') && field_count_ == 0) {
    sink.OnEvent(Event(final == 'I' ? InputEvent::Kind::FocusIn : InputEvent::Kind::FocusOut));
  } else if (final == '~' && field_count_ == 1 && Field(0, 0, -1) == kPasteBegin) {
    state_ = State::Paste;
    paste_match_ = 0;
    paste_size_ = 0;
  } else if (StartsX10Report(final)) {
    state_ = State::X10Mouse;  // CSI M and three bytes
    x10_count_ = 0;
  } else {
    DispatchCsiKey(final, sink);
  }
}

void InputDecoder::DispatchCsiKey(uint8_t final, EventSink& sink) {
  const int32_t type = Field(1, 1, kEventPress);
  if (type != kEventPress && type != kEventRepeat && type != kEventRelease) return;
  const KeyAction action = type == kEventRepeat    ? KeyAction::Repeat
                           : type == kEventRelease ? KeyAction::Release
                                                   : KeyAction::Press;
  Key key;
  if (final == 'u') {
    if (KeyOf(Form::Protocol, Field(0, 0, -1), key)) EmitKey(key, action, sink);
  } else if (final == '~' || final == '^' || final == '@') {
    if (field_count_ <= 2 && KeyOf(Form::Tilde, Field(0, 0, -1), key)) EmitKey(key, action, sink);
  } else if (KeyOf(Form::CsiFinal, final, key)) {
    // CSI A, or CSI 1 ; modifiers A; any other first field is not a key.
    if (Field(0, 0, 1) == 1 && field_count_ <= 2) EmitKey(key, action, sink);
  }
  // Function keys and the rest: nothing.
}

void InputDecoder::DispatchSs3(uint8_t final, EventSink& sink) {
  if (overflow_) return;
  Key key;
  if (KeyOf(Form::Ss3Final, final, key)) EmitKey(key, KeyAction::Press, sink);
}

}  // namespace term
