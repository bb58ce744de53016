// The input decoder: the terminal's bytes, with the time each arrived, in;
// timed key and mouse events out. A pure class: no I/O, no clock of its
// own, and nothing it decides depends on how the bytes were split into
// reads: bytes fed at one time in one piece or in many give the same events.
//
// It understands the legacy cursor and keypad encodings (CSI and SS3, the
// "~" keys, application keypad digits, modifier parameters), the keyboard
// protocol's CSI u reports with event types, SGR and X10 mouse reports,
// focus reports and the replies to the start-up queries (keyboard protocol,
// 24-bit colour capability, device attributes, mode reports). Pasted text
// (bracketed paste), other keys and any malformed or unknown sequence
// produce nothing and leave the decoder ready for the next sequence.
//
// Esc is never lost. The reader gives Alt chords no meaning, so an ESC
// followed by any byte that cannot continue a sequence (anything but the
// introducers "[", "O", "P", "]", "_", "^" and "X") is the Esc key at once,
// and that byte is read afresh: Esc then a letter, Enter, Space, Tab, a
// Ctrl key or a UTF-8 character sent together (tmux's escape-time, a burst
// of a remote link) is Esc, then that key. An ESC that ends an unfinished
// paste, string (OSC, DCS, ...) or report and stands alone for the ESC wait
// is the Esc key too. A paste of any length is ignored whole up to its end
// marker; only such a lone ESC ends it early.
//
// The ESC wait is kLoneEscUs, long enough for a sequence a local terminal
// sends in one write. A link that holds bytes back must not turn the ESC
// of a sequence it cut into the key, so the wait is kCutEscUs once the link
// has shown that it cuts (the bytes of one sequence arrived more than
// kCutGapUs apart) or that it delays (SetSlowLink: its answers came late);
// and while the terminal still owes an answer to a query, an ESC waits
// until the answer is in or its time is up (SetAnswerDue).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "console/terminal/input_event.h"

namespace term {

// How a sequence the decoder read came to its end.
enum class SequenceEnd : uint8_t {
  Final,        // its final byte came: what it means follows as events, if anything
  Cancelled,    // a byte that no sequence holds ended it (CAN, SUB, a high byte)
  Restarted,    // an ESC inside it began another
  LoneEsc,      // an ESC alone for its wait: the Esc key
  EscThenByte,  // an ESC before a byte no sequence begins with: the Esc key, then that byte
  GivenUp,      // an unfinished string or paste, given up for a lone ESC after it
};

// A key of text a sequence reported, as the keyboard protocol (CSI code u)
// and xterm's other keys (CSI 27 ; modifiers ; code ~) report every key:
// the character typed, 0 when the sequence is no such key (the keys that
// act, the protocol's own codes for the keypad and the lock keys, and
// anything else), and whether it is the key's release.
struct TextKey {
  uint32_t code = 0;
  bool release = false;
};

// Told how the decoder read each byte, for a trace of the input: one call a
// sequence, a byte outside any sequence, or a paste. Pasted text and plain
// bytes are described, never their sequence of bytes kept.
class DecodeObserver {
 public:
  // A sequence (an ESC and what followed it) ended at at_us: its first
  // `kept` bytes, how many it had in all, how it ended, and the key of
  // text it reported, if any.
  virtual void Sequence(const uint8_t* bytes, size_t kept, size_t size, SequenceEnd end, uint64_t at_us,
                        TextKey text) = 0;
  // A byte outside any sequence (text or a control): it does nothing.
  virtual void Plain(uint8_t byte, uint64_t at_us) = 0;
  // A paste of `size` bytes ended (or was given up) at at_us.
  virtual void Paste(size_t size, uint64_t at_us) = 0;

 protected:
  ~DecodeObserver() = default;
};

class InputDecoder {
 public:
  // A lone ESC byte is the Esc key once this long has passed with nothing
  // after it; within it, ESC starts a sequence.
  static constexpr uint64_t kLoneEscUs = 25000;
  // The wait for an ESC on a link that cuts or delays: well above such a
  // link's gaps, well below a second.
  static constexpr uint64_t kCutEscUs = 400000;
  // Bytes of one sequence further apart than this were held apart by the
  // link: a terminal writes a sequence at once, and the reader reads all
  // that has arrived at one moment.
  static constexpr uint64_t kCutGapUs = 5000;

  // Decodes bytes that arrived at time now_us (microseconds, any epoch,
  // never going back).
  void Feed(const uint8_t* data, size_t size, uint64_t now_us, EventSink& sink);

  // Lets time pass without input: a pending lone ESC becomes Esc when its
  // time has come.
  void Advance(uint64_t now_us, EventSink& sink);

  // The terminal owes an answer until due_us (0: it owes none): a lone ESC
  // waits until then, as it may begin the answer.
  void SetAnswerDue(uint64_t due_us) { answer_due_us_ = due_us; }

  // The link has shown that it delays what the terminal sends: from now on
  // every ESC waits kCutEscUs.
  void SetSlowLink() { slow_link_ = true; }

  // True once the bytes of one sequence have arrived kCutGapUs apart.
  bool link_cuts() const { return link_cuts_; }

  // From now on each byte read is told to `observer` (null: to nothing).
  void SetObserver(DecodeObserver* observer) { observer_ = observer; }

  // The most bytes of one sequence told to the observer.
  static constexpr size_t kSequenceKept = 40;

  // True while a lone ESC waits for its time (after nothing, or at the end
  // of an unfinished paste or string); Deadline() is that time.
  bool HasDeadline() const {
    return state_ == State::Escape || state_ == State::StringEscape ||
           (state_ == State::Paste && paste_match_ == 1);
  }
  uint64_t Deadline() const {
    const uint64_t own = escape_at_us_ + escape_wait_us_;
    return answer_due_us_ > own ? answer_due_us_ : own;
  }

 private:
  enum class State : uint8_t { Ground, Escape, Csi, Ss3, String, StringEscape, Paste, X10Mouse };
  static constexpr int kMaxFields = 8;
  static constexpr int kMaxSubs = 4;
  static constexpr int32_t kNumberLimit = 1000000;

  // Reads one byte: hands it to the routine of the state the decoder is in.
  void Byte(uint8_t b, EventSink& sink);
  // Outside any sequence: an ESC starts its wait; any other byte is a key
  // that does nothing.
  void GroundByte(uint8_t b);
  // After an ESC: starts a CSI, SS3 or string, or makes the ESC the Esc key
  // and reads the byte afresh.
  void EscapeByte(uint8_t b, EventSink& sink);
  // Inside a CSI sequence: gathers its marker, fields and intermediates,
  // and dispatches it on its final byte.
  void CsiByte(uint8_t b, EventSink& sink);
  // Inside an SS3 sequence: gathers its fields and dispatches it on its
  // final byte; anything else ends it.
  void Ss3Byte(uint8_t b, EventSink& sink);
  // Inside a string (OSC, DCS, ...): skips it to BEL or ESC, keeping the
  // start of a DCS for the colour capability answer.
  void StringByte(uint8_t b, EventSink& sink);
  // After an ESC inside a string: a backslash ends the string; any other
  // byte begins a sequence of the ESC's own.
  void StringEscapeByte(uint8_t b, EventSink& sink);
  // Inside a paste: ignores the byte, watching for the paste's end marker
  // and arming the ESC wait on its ESC.
  void PasteByte(uint8_t b);
  // Inside an X10 mouse report: gathers its three bytes and reports the
  // mouse; a control character ends it and is read afresh.
  void X10MouseByte(uint8_t b, EventSink& sink);

  void StartEscape();
  // The sequence under way ended so: told to the observer.
  void EndSequence(SequenceEnd end);
  // The key of text the CSI sequence just ended by its final byte reported.
  TextKey TextKeyReported() const;
  // The last byte of the sequence kept is not the sequence's after all.
  void DropLastKept();
  // Starts the wait of an ESC that arrived now.
  void ArmEscape();
  // A byte of the sequence under way arrived now: a gap since its last
  // byte shows a link that cuts.
  void SequenceByte();
  void StartSequence(State state);
  void Parameter(uint8_t b);
  int32_t Field(int field, int sub, int32_t missing) const;

  // The sequence ended by its final byte, by what it is: a mode report, an
  // SGR mouse report, a reply to a query, or a plain CSI (keys, focus,
  // paste, X10).
  void DispatchCsi(uint8_t final, EventSink& sink);
  void DispatchModeReport(uint8_t final, EventSink& sink);
  void DispatchSgrMouse(uint8_t final, EventSink& sink);
  void DispatchPrivateReply(uint8_t final, EventSink& sink);
  void DispatchSecondaryReply(uint8_t final, EventSink& sink);
  void DispatchPlainCsi(uint8_t final, EventSink& sink);
  // A plain CSI M with no fields: an X10 mouse report's three bytes follow.
  bool StartsX10Report(uint8_t final) const;
  // A key in CSI form: cursor keys, "~" keys, the keyboard protocol's
  // CSI u, each with the event type of its second field.
  void DispatchCsiKey(uint8_t final, EventSink& sink);
  void DispatchSs3(uint8_t final, EventSink& sink);
  void EndString(EventSink& sink);

  InputEvent Event(InputEvent::Kind kind) const;
  void EmitKey(Key key, KeyAction action, EventSink& sink);
  // The lone ESC byte as the Esc key; the decoder is back on the ground.
  void LoneEsc(EventSink& sink);
  // One mouse report, X10 or SGR: the button code and 1-based cell as sent.
  enum class MouseForm : uint8_t { X10, SgrPress, SgrRelease };
  void Mouse(MouseForm form, int32_t code, int32_t col, int32_t row, EventSink& sink);

  State state_ = State::Ground;
  uint64_t now_us_ = 0;  // when the byte being read arrived
  uint64_t escape_at_us_ = 0;
  uint64_t escape_wait_us_ = kLoneEscUs;
  uint64_t answer_due_us_ = 0;
  uint64_t sequence_byte_us_ = 0;  // when the sequence's last byte arrived
  bool link_cuts_ = false;
  bool slow_link_ = false;

  // The sequence being read: a private marker, fields of colon-separated
  // parts, and whether intermediate bytes made it one we do not know.
  uint8_t marker_ = 0;
  bool intermediates_ = false;
  bool overflow_ = false;
  bool extra_fields_ = false;  // fields past kMaxFields, whose values are ignored
  bool dollar_ = false;        // '$' the only intermediate byte (a mode report)
  int field_count_ = 0;
  int sub_index_ = 0;
  int32_t fields_[kMaxFields][kMaxSubs] = {};
  bool present_[kMaxFields][kMaxSubs] = {};

  // The start of a DCS string, kept to recognise the answer to the colour
  // capability request (DCS 1 + r name ... ST).
  static constexpr int kDcsKept = 32;
  bool in_dcs_ = false;
  int dcs_length_ = 0;
  uint8_t dcs_[kDcsKept] = {};

  int paste_match_ = 0;  // how much of the paste's end marker has been seen (1: its ESC)
  uint8_t x10_[3] = {};
  int x10_count_ = 0;
  size_t paste_size_ = 0;

  DecodeObserver* observer_ = nullptr;
  uint8_t sequence_[kSequenceKept] = {};  // the sequence under way, as far as kept
  size_t sequence_size_ = 0;
};

}  // namespace term
