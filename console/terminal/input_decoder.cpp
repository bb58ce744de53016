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

// The keyboard protocol's key numbers for the cursor-block twins on the
// keypad: without Num Lock the keypad's arrows and paging keys, with it its
// digits 8, 2, 9, 3, 7 and 1.
constexpr int32_t kKittyEsc = 27;
struct KittyKey {
  int32_t code;
  Key key;
};
// clang-format off
constexpr KittyKey kKittyKeys[] = {
    {57419, Key::Up},   {57420, Key::Down},     {57421, Key::PageUp},
    {57422, Key::PageDown}, {57423, Key::Home}, {57424, Key::End},
    {57407, Key::Up},   {57401, Key::Down},     {57408, Key::PageUp},
    {57402, Key::PageDown}, {57406, Key::Home}, {57400, Key::End},
};
// clang-format on

// The keyboard protocol's event types.
constexpr int32_t kEventPress = 1;
constexpr int32_t kEventRepeat = 2;
constexpr int32_t kEventRelease = 3;

// clang-format off
// The "~" keys: 1 and 7 are Home, 4 and 8 End (the two conventions in use),
// 5 and 6 the paging keys.
bool TildeKey(int32_t code, Key& key) {
  switch (code) {
    case 1: case 7: key = Key::Home; return true;
    case 4: case 8: key = Key::End; return true;
    case 5: key = Key::PageUp; return true;
    case 6: key = Key::PageDown; return true;
    default: return false;
  }
}

// Cursor keys by their final byte, in CSI and SS3 form.
bool CursorKey(uint8_t final, Key& key) {
  switch (final) {
    case 'A': key = Key::Up; return true;
    case 'B': key = Key::Down; return true;
    case 'H': key = Key::Home; return true;
    case 'F': key = Key::End; return true;
    default: return false;
  }
}

// The keypad's digits in application mode (SS3 p..y for 0..9).
bool KeypadDigit(uint8_t final, Key& key) {
  switch (final) {
    case 'x': key = Key::Up; return true;        // 8
    case 'r': key = Key::Down; return true;      // 2
    case 'y': key = Key::PageUp; return true;    // 9
    case 's': key = Key::PageDown; return true;  // 3
    case 'w': key = Key::Home; return true;      // 7
    case 'q': key = Key::End; return true;       // 1
    default: return false;
  }
}
// clang-format on

bool IsParameterByte(uint8_t b) { return b >= '0' && b <= ';'; }  // digits, ':' and ';'
bool IsMarker(uint8_t b) { return b >= '<' && b <= '?'; }
bool IsIntermediate(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// Bytes that neither begin a sequence nor make an Alt-modified key after
// ESC: high bytes that are not the lead byte of a UTF-8 character (C1
// controls, Latin-1 text). Control characters after ESC are Ctrl-Alt keys.
bool CannotFollowEsc(uint8_t b) { return (b >= 0x80 && b < 0xC2) || b > 0xF4; }

}  // namespace

void InputDecoder::Feed(const uint8_t* data, size_t size, uint64_t now_us, EventSink& sink) {
  Advance(now_us, sink);
  ++reads_;
  for (size_t i = 0; i < size; ++i) {
    last_of_read_ = size > 1 && i + 1 == size;
    Byte(data[i], now_us, sink);
  }
  last_of_read_ = false;
}

void InputDecoder::Advance(uint64_t now_us, EventSink& sink) {
  // What the ESC would have begun (a sequence, or the end of a paste or a
  // string) has not come in time: the ESC was the key, and the unfinished
  // paste or string is given up.
  if (HasDeadline() && now_us >= Deadline()) LoneEsc(sink);
}

void InputDecoder::LoneEsc(EventSink& sink) {
  state_ = State::Ground;
  in_dcs_ = false;
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.key = Key::Esc;
  e.bare_byte = true;
  sink.OnEvent(e);
}

void InputDecoder::StartEscape(uint64_t now_us) {
  state_ = State::Escape;
  ArmEscape(now_us);
}

void InputDecoder::ArmEscape(uint64_t now_us) {
  escape_at_us_ = now_us;
  escape_read_ = reads_;
  escape_wait_us_ = link_cuts_ || last_of_read_ ? kCutEscUs : kLoneEscUs;
}

void InputDecoder::EscapeContinued() {
  if (escape_read_ != reads_) link_cuts_ = true;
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

void InputDecoder::Byte(uint8_t b, uint64_t now_us, EventSink& sink) {
  switch (state_) {
    case State::Ground: GroundByte(b, now_us); return;
    case State::Escape: EscapeByte(b, now_us, sink); return;
    case State::Csi: CsiByte(b, now_us, sink); return;
    case State::Ss3: Ss3Byte(b, now_us, sink); return;
    case State::String: StringByte(b, now_us, sink); return;
    case State::StringEscape: StringEscapeByte(b, now_us, sink); return;
    case State::Paste: PasteByte(b, now_us); return;
    case State::X10Mouse: X10MouseByte(b, now_us, sink); return;
  }
}

void InputDecoder::GroundByte(uint8_t b, uint64_t now_us) {
  // Text, control characters and UTF-8 are keys that do nothing.
  if (b == kEsc) StartEscape(now_us);
}

void InputDecoder::EscapeByte(uint8_t b, uint64_t now_us, EventSink& sink) {
  if (b == '[') {
    EscapeContinued();
    StartSequence(State::Csi);
  } else if (b == 'O') {
    EscapeContinued();
    StartSequence(State::Ss3);
  } else if (b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X') {
    EscapeContinued();
    state_ = State::String;  // OSC, DCS, APC, PM, SOS: skipped to their end
    in_dcs_ = b == 'P';
    dcs_length_ = 0;
  } else if (b == kEsc || CannotFollowEsc(b)) {
    // Nothing begins with this: the ESC was the Esc key, pressed just
    // before a report or key the terminal sent at once (a mouse move, an
    // autorepeat). The byte is read afresh.
    LoneEsc(sink);
    Byte(b, now_us, sink);
  } else {
    state_ = State::Ground;  // an Alt-modified key
  }
}

void InputDecoder::CsiByte(uint8_t b, uint64_t now_us, EventSink& sink) {
  if (IsParameterByte(b)) {
    Parameter(b);
  } else if (IsMarker(b)) {
    if (field_count_ == 0 && marker_ == 0 && !intermediates_) {
      marker_ = b;
    } else {
      intermediates_ = true;
    }
  } else if (IsIntermediate(b)) {
    // rxvt ends its Shift-modified "~" keys with '$' (ESC [ 5 $).
    Key key;
    if (b == '$' && marker_ == 0 && !intermediates_ && field_count_ == 1 && TildeKey(Field(0, 0, -1), key)) {
      DispatchCsi(b, sink);
      return;
    }
    if (b == '$' && marker_ == '?' && !dollar_ && !intermediates_) {
      dollar_ = true;  // a mode report's "$ y"
      return;
    }
    intermediates_ = true;
  } else if (IsFinal(b)) {
    state_ = State::Ground;
    DispatchCsi(b, sink);
  } else if (b == kEsc) {
    StartEscape(now_us);
  } else if (b == kCan || b == kSub || b > kDel) {
    state_ = State::Ground;
  }
  // Other control characters inside a sequence are ignored.
}

void InputDecoder::Ss3Byte(uint8_t b, uint64_t now_us, EventSink& sink) {
  if (IsParameterByte(b)) {
    Parameter(b);
  } else if (IsFinal(b)) {
    state_ = State::Ground;
    DispatchSs3(b, sink);
  } else if (b == kEsc) {
    StartEscape(now_us);
  } else {
    state_ = State::Ground;
  }
}

void InputDecoder::StringByte(uint8_t b, uint64_t now_us, EventSink& sink) {
  if (b == kBel) {
    state_ = State::Ground;
    EndString(sink);
  } else if (b == kCan || b == kSub) {
    state_ = State::Ground;
  } else if (b == kEsc) {
    state_ = State::StringEscape;
    ArmEscape(now_us);  // alone for the ESC wait, it is the Esc key
  } else if (in_dcs_ && dcs_length_ < kDcsKept) {
    dcs_[dcs_length_++] = b;
  }
}

void InputDecoder::StringEscapeByte(uint8_t b, uint64_t now_us, EventSink& sink) {
  if (b == '\\') {
    EscapeContinued();
    state_ = State::Ground;  // ST
    EndString(sink);
  } else {
    // The ESC ended the string and starts a sequence of its own.
    StartEscape(now_us);
    Byte(b, now_us, sink);
  }
}

void InputDecoder::PasteByte(uint8_t b, uint64_t now_us) {
  // Everything up to the end marker is pasted text, ignored whole however
  // long it is.
  if (b == static_cast<uint8_t>(kPasteEnd[paste_match_])) {
    if (paste_match_ == 1) EscapeContinued();
    if (++paste_match_ == kPasteEndLength) state_ = State::Ground;
  } else {
    paste_match_ = b == kEsc ? 1 : 0;
  }
  if (paste_match_ == 1) ArmEscape(now_us);  // alone for the ESC wait, it is the Esc key
}

void InputDecoder::X10MouseByte(uint8_t b, uint64_t now_us, EventSink& sink) {
  if (b < kX10Offset) {
    // No report byte is a control character: the report was not one
    // (Alt+[ then M), and the byte is read afresh.
    state_ = State::Ground;
    Byte(b, now_us, sink);
    return;
  }
  x10_[x10_count_++] = b;
  if (x10_count_ == 3) {
    state_ = State::Ground;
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
  if (name == "524742" || name == "5463") {
    InputEvent e;
    e.kind = InputEvent::Kind::DirectColourReply;
    sink.OnEvent(e);
  }
}

void InputDecoder::Mouse(MouseForm form, int32_t code, int32_t col, int32_t row, EventSink& sink) {
  if (code < 0 || col < 1 || row < 1) return;
  InputEvent e;
  e.kind = InputEvent::Kind::Mouse;
  e.col = col;
  e.row = row;
  e.motion = (code & 32) != 0;
  e.wheel = (code & (64 | 128)) != 0;
  e.button = static_cast<uint8_t>(code & 3);
  // SGR says release by its final byte; X10 reports a release as button 3,
  // without saying which.
  e.release =
      form == MouseForm::SgrRelease || (form == MouseForm::X10 && !e.motion && !e.wheel && e.button == 3);
  sink.OnEvent(e);
}

KeyAction InputDecoder::ActionOf() const {
  const int32_t type = Field(1, 1, kEventPress);
  return type == kEventRepeat    ? KeyAction::Repeat
         : type == kEventRelease ? KeyAction::Release
                                 : KeyAction::Press;
}

void InputDecoder::EmitKey(Key key, KeyAction action, EventSink& sink) {
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.key = key;
  e.action = action;
  sink.OnEvent(e);
}

void InputDecoder::EmitKittyKey(EventSink& sink) {
  const int32_t type = Field(1, 1, kEventPress);
  if (type != kEventPress && type != kEventRepeat && type != kEventRelease) return;
  const int32_t code = Field(0, 0, -1);
  if (code == kKittyEsc) {
    EmitKey(Key::Esc, ActionOf(), sink);
    return;
  }
  for (const KittyKey& k : kKittyKeys) {
    if (k.code == code) {
      EmitKey(k.key, ActionOf(), sink);
      return;
    }
  }
}

void InputDecoder::DispatchCsi(uint8_t final, EventSink& sink) {
  if (overflow_) return;
  Key key;
  if (final == '$') {
    // rxvt's Shift-modified "~" key (checked by the caller).
    state_ = State::Ground;
    if (TildeKey(Field(0, 0, -1), key)) EmitKey(key, KeyAction::Press, sink);
    return;
  }
  if (intermediates_) return;
  if (dollar_) {
    // DECRPM: CSI ? mode ; state $ y, the answer to a mode query.
    if (final == 'y' && field_count_ == 2) {
      InputEvent e;
      e.kind = InputEvent::Kind::ModeReport;
      e.flags = static_cast<uint32_t>(Field(0, 0, 0));
      e.mode_state = Field(1, 0, 0);
      sink.OnEvent(e);
    }
    return;
  }

  if (marker_ == '<') {
    // SGR mouse report: CSI < button ; column ; row M (press, move) or m.
    if ((final != 'M' && final != 'm') || field_count_ != 3) return;
    Mouse(final == 'm' ? MouseForm::SgrRelease : MouseForm::SgrPress, Field(0, 0, -1), Field(1, 0, -1),
          Field(2, 0, -1), sink);
    return;
  }
  if (marker_ == '?') {
    InputEvent e;
    if (final == 'u') {
      e.kind = InputEvent::Kind::KeyboardProtocolReply;
      e.flags = static_cast<uint32_t>(Field(0, 0, 0));
      sink.OnEvent(e);
    } else if (final == 'c') {
      e.kind = InputEvent::Kind::DeviceAttributesReply;
      sink.OnEvent(e);
    }
    return;
  }
  if (marker_ == '>') {
    // Secondary device attributes: the first field names the terminal.
    if (final == 'c') {
      InputEvent e;
      e.kind = InputEvent::Kind::SecondaryAttributesReply;
      e.flags = static_cast<uint32_t>(Field(0, 0, 0));
      sink.OnEvent(e);
    }
    return;
  }
  if (marker_ != 0) return;
  if ((final == 'I' || final == 'O') && field_count_ == 0) {
    // Focus reports: only the loss of focus matters (the releases that
    // happen in another window are never reported).
    if (final == 'O') {
      InputEvent e;
      e.kind = InputEvent::Kind::FocusOut;
      sink.OnEvent(e);
    }
    return;
  }

  const int32_t type = Field(1, 1, kEventPress);
  if (type != kEventPress && type != kEventRepeat && type != kEventRelease) return;
  if (final == 'u') {
    EmitKittyKey(sink);
  } else if (CursorKey(final, key)) {
    // CSI A, or CSI 1 ; modifiers A; any other first field is not a key.
    const int32_t first = Field(0, 0, 1);
    if (first == 1 && field_count_ <= 2) EmitKey(key, ActionOf(), sink);
  } else if (final == '~' || final == '^' || final == '@') {
    const int32_t code = Field(0, 0, -1);
    if (code == kPasteBegin && field_count_ == 1) {
      state_ = State::Paste;
      paste_match_ = 0;
    } else if (TildeKey(code, key) && field_count_ <= 2) {
      EmitKey(key, ActionOf(), sink);
    }
  } else if (final == 'M' && field_count_ == 0) {
    state_ = State::X10Mouse;  // CSI M and three bytes
    x10_count_ = 0;
  }
  // Function keys and the rest: nothing.
}

void InputDecoder::DispatchSs3(uint8_t final, EventSink& sink) {
  if (overflow_) return;
  Key key;
  if (CursorKey(final, key) || KeypadDigit(final, key)) EmitKey(key, KeyAction::Press, sink);
}

}  // namespace term
