/*
 * Keeps a timed log of the terminal input in a file, a line for each thing told to it. The
 * decoder's calls and events, the passes, frames and notes each make their line with Begin, some
 * Puts and End, in a buffer that Flush writes out. Open comes first, then Start, which sets the
 * moment the times count from. Typed text is only counted by kind of character, and the pending
 * count becomes a line before the next other line. Events also go on to the next receiver, whether
 * or not they are logged.
 */
#include "console/terminal/input_trace.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace term {

InputTrace g_input_trace;

namespace {

// Owner read and write: the trace shows how the user used the keyboard.
constexpr mode_t kTraceFileMode = 0600;
constexpr uint8_t kEsc = 0x1B;
// A decoded sequence fits well within it: 40 kept bytes at up to 5 characters each (" 0x1b") are
// 200.
constexpr size_t kLineRoom = 512;  // room kept in the buffer for one more line

const char* EndName(SequenceEnd end) {
  switch (end) {
    case SequenceEnd::Final: return "";
    case SequenceEnd::Cancelled: return "  (cancelled: no sequence)";
    case SequenceEnd::Restarted: return "  (cut short by another ESC)";
    case SequenceEnd::LoneEsc: return "  (alone for its wait: the Esc key)";
    case SequenceEnd::EscThenByte: return "  (before a byte that begins nothing: the Esc key)";
    case SequenceEnd::GivenUp: return "  (unfinished, given up)";
  }
  return "";
}

const char* KeyName(Key key) { return EntryOf(key).name; }

// The caller, a member, hands over the pointer to Put, so this helper needs no access to it of its
// own.
void AppendKeys(InputTrace& trace, KeySet keys, void (InputTrace::*put)(const char*)) {
  keys.ForEach([&](Key key) {
    (trace.*put)(" ");
    (trace.*put)(KeyName(key));
  });
}

}  // namespace

bool StartInputTrace(const char* path) { return g_input_trace.Open(path); }

void InputTrace::Start(uint64_t now_us, const char* term, const char* colorterm) {
  if (!on()) return;
  // Set before Begin, so that the first line's time is 0.000.
  start_us_ = now_us;
  // The environment's names, as far as they are plain text.
  const auto put_name = [&](const char* value) {
    // Told apart from a variable that is set but empty, which leaves nothing after the "=".
    if (value == nullptr) {
      Put("(not set)");
      return;
    }
    size_t n = 0;
    // At most 64 characters. Spaces, control characters and bytes from 0x7F up become "?", whether
    // char is signed or not, so a value can neither break the line nor send the reader's terminal
    // a sequence.
    for (; value[n] != '\0' && n < 64; ++n) {
      const char text[] = {value[n] > ' ' && value[n] < 0x7F ? value[n] : '?', '\0'};
      Put(text);
    }
  };
  Begin(now_us, "start   quillmor " QUILLMOR_VERSION ", TERM=");
  put_name(term);
  Put(", COLORTERM=");
  put_name(colorterm);
  End();
}

bool InputTrace::Open(const char* path) {
  // An earlier trace at this path is emptied, and a program started by exec does not inherit the
  // descriptor.
  fd_ = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kTraceFileMode);
  return fd_ >= 0;
}

void InputTrace::Flush() {
  if (!on() || full_) return;
  // Pending counts go into the buffer first. That can lead back here through Begin when room is
  // short; it ends because FlushCount clears a count before it writes the line.
  FlushText();
  size_t done = 0;
  while (done < used_) {
    // One write may take only part of the buffer, so the loop goes on from what was done.
    const ssize_t n = write(fd_, buffer_ + done, used_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a trace that cannot be written is given up, not the run
    done += static_cast<size_t>(n);
  }
  // Counted and dropped even if the write failed, so the buffer is empty for the next lines.
  written_ += used_;
  used_ = 0;
  // Checked after the write, so the file can pass the limit by the last buffer and the notice.
  if (written_ >= limit_bytes_ && !full_) {
    full_ = true;
    static const char kFull[] = "trace: its limit reached, nothing more is written\n";
    const ssize_t ignored = write(fd_, kFull, sizeof kFull - 1);
    (void)ignored;
  }
}

void InputTrace::Put(const char* text) {
  for (; *text != '\0'; ++text) {
    if (used_ == sizeof buffer_) Flush();
    buffer_[used_++] = *text;
  }
}

// Digits come out lowest first and are then turned round: 507 gives 7, 0, 5. The do loop makes 0
// print as one digit, and the largest value has 20, which fits.
void InputTrace::PutNumber(uint64_t n) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  char text[24];
  for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
  text[count] = '\0';
  Put(text);
}

// Each byte starts with a space, so a space byte itself is written as 0x20 to stay visible.
void InputTrace::PutByte(uint8_t b) {
  static const char kHex[] = "0123456789abcdef";
  if (b == kEsc) {
    Put(" ESC");
  } else if (b > ' ' && b < 0x7F) {
    const char text[] = {' ', static_cast<char>(b), '\0'};
    Put(text);
  } else {
    const char text[] = {' ', '0', 'x', kHex[b >> 4], kHex[b & 15], '\0'};
    Put(text);
  }
}

// Counted text is written first to keep the lines in order; FlushCount passes false, as it is
// writing that text itself. Any flush for room happens before the line's first character. A time
// before the start shows as 0.
void InputTrace::Begin(uint64_t at_us, const char* part, bool text_first) {
  if (text_first) FlushText();
  if (used_ + kLineRoom > sizeof buffer_) Flush();
  // The time in milliseconds since the start, to the microsecond.
  const uint64_t us = at_us > start_us_ ? at_us - start_us_ : 0;
  char time[32];
  int n = 0;
  uint64_t ms = us / 1000;
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + ms % 10);
    ms /= 10;
  } while (ms != 0);
  // Pads the milliseconds to 8 places so the columns line up: 1234567 us gives "    1234.567 ".
  for (int pad = count; pad < 8; ++pad) time[n++] = ' ';
  while (count > 0) time[n++] = digits[--count];
  time[n++] = '.';
  time[n++] = static_cast<char>('0' + us / 100 % 10);
  time[n++] = static_cast<char>('0' + us / 10 % 10);
  time[n++] = static_cast<char>('0' + us % 10);
  time[n++] = ' ';
  time[n] = '\0';
  Put(time);
  Put(part);
}

void InputTrace::End() { Put("\n"); }

// At most one of the two counts is pending, as Plain and Sequence each write out the other kind
// before adding to their own.
void InputTrace::FlushText() {
  FlushTextBytes();
  FlushTextKeys();
}

void InputTrace::FlushTextBytes() {
  FlushCount(text_, "text    ",
             " bytes of text, not written out (they do nothing):", " bytes of UTF-8 or other scripts");
}

void InputTrace::FlushTextKeys() {
  FlushCount(keys_, "keys    ",
             " keys of text reported, not written out (they do nothing):", " characters of other scripts");
}

void InputTrace::FlushCount(TextCount& count, const char* part, const char* what, const char* high) {
  if (!count.any()) return;
  const TextCount t = count;
  // Cleared before Begin, which may flush and so come back here; a count still set would be
  // written again.
  count = {};
  Begin(t.at_us, part, false);
  // Three digits and two letters read "5 bytes of text, ...: 3 digits, 2 letters"; kinds with no
  // characters are left out.
  PutNumber(t.digits + t.letters + t.others + t.high);
  Put(what);
  const struct {
    uint32_t count;
    const char* what;
  } kinds[] = {
      {t.digits, " digits"}, {t.letters, " letters"}, {t.others, " other characters"}, {t.high, high}};
  const char* separator = " ";
  for (const auto& kind : kinds) {
    if (kind.count == 0) continue;
    Put(separator);
    PutNumber(kind.count);
    Put(kind.what);
    separator = ", ";
  }
  End();
}

void InputTrace::OnEvent(const InputEvent& e) {
  if (on() && !full_) {
    Begin(e.at_us, "event   ");
    // Indexed by the value of KeyAction, so the order must match that enum.
    static const char* const kActions[] = {"press", "repeat", "release"};
    switch (e.kind) {
      case InputEvent::Kind::Key:
        Put("key ");
        Put(KeyName(e.key));
        Put(" ");
        Put(kActions[static_cast<int>(e.action)]);
        if (e.bare_byte) Put(" (the bare ESC byte)");
        break;
      case InputEvent::Kind::Mouse:
        Put("mouse button ");
        PutNumber(e.button);
        // The first that holds names the report: a wheel report reads "wheel" whatever its other
        // flags.
        Put(e.wheel ? " wheel" : e.motion ? " move" : e.release ? " release" : " press");
        Put(" at ");
        PutNumber(static_cast<uint64_t>(e.col));
        Put(",");
        PutNumber(static_cast<uint64_t>(e.row));
        break;
      case InputEvent::Kind::KeyboardProtocolReply:
        Put("answer: the keyboard protocol, flags ");
        PutNumber(e.protocol_flags);
        break;
      case InputEvent::Kind::DeviceAttributesReply: Put("answer: device attributes"); break;
      case InputEvent::Kind::DirectColourReply: Put("answer: 24-bit colour"); break;
      case InputEvent::Kind::SecondaryAttributesReply:
        Put("answer: terminal id ");
        PutNumber(e.terminal_id);
        break;
      case InputEvent::Kind::FocusIn: Put("focus in"); break;
      case InputEvent::Kind::FocusOut: Put("focus out"); break;
      case InputEvent::Kind::ModeReport:
        Put("answer: mode ");
        PutNumber(e.mode);
        Put(" state ");
        PutNumber(static_cast<uint64_t>(e.mode_state < 0 ? 0 : e.mode_state));
        break;
    }
    End();
  }
  // Outside the test, so the receiver gets its events with the trace off or full too; the line is
  // complete before it runs.
  if (next_ != nullptr) next_->OnEvent(e);
}

void InputTrace::Sequence(const uint8_t* bytes, size_t kept, size_t size, SequenceEnd end, uint64_t at_us,
                          TextKey text) {
  if (!on() || full_) return;
  // The bytes would spell out the character typed, so such a key is only counted: CSI 97 u adds
  // one letter.
  if (text.code != 0) {
    // A key of text is counted as it went down (and at each repeat); its
    // release adds nothing.
    if (!text.release) {
      FlushTextBytes();
      Count(keys_, text.code, at_us);
    }
    return;
  }
  Begin(at_us, "decode ");
  for (size_t i = 0; i < kept; ++i) PutByte(bytes[i]);
  if (size > kept) {
    Put(" ... (");
    PutNumber(size);
    Put(" bytes)");
  }
  Put(EndName(end));
  End();
}

void InputTrace::Plain(uint8_t byte, uint64_t at_us) {
  if (!on() || full_) return;
  if (byte < ' ' || byte == 0x7F) {
    // Control bytes are keys (Enter, Tab, Backspace, Ctrl and a letter):
    // named, as no one types a secret with them.
    Begin(at_us, "decode ");
    PutByte(byte);
    Put("  (a control byte: does nothing)");
    End();
    return;
  }
  // Bytes from 0x80 up are counted singly, so a two-byte UTF-8 character adds 2.
  FlushTextKeys();
  Count(text_, byte, at_us);
}

void InputTrace::Count(TextCount& count, uint32_t code, uint64_t at_us) {
  // The line carries the time of the first character of its run.
  if (!count.any()) count.at_us = at_us;
  if (code >= '0' && code <= '9') {
    // Setting bit 0x20 folds upper case onto lower: "A" (0x41) becomes 0x61, while "@" and "["
    // land just outside the range.
    ++count.digits;
  } else if ((code | 0x20) >= 'a' && (code | 0x20) <= 'z') {
    ++count.letters;
  } else if (code < 0x80) {
    ++count.others;
  } else {
    ++count.high;
  }
}

void InputTrace::Paste(size_t size, uint64_t at_us) {
  if (!on() || full_) return;
  Begin(at_us, "paste   ");
  PutNumber(size);
  Put(" bytes, not written out: a paste does nothing");
  End();
}

void InputTrace::Pass(uint64_t now_us, const InputTracker& tracker) {
  if (!on() || full_) return;
  const InputTracker::PassView v = tracker.View();
  Begin(now_us, "pass    sees");
  bool any = false;
  for (const KeyEntry& entry : kKeyTable) {
    if (FlagOf(KeyFlags, entry.key) == 0) continue;
    any = true;
    Put(" ");
    Put(entry.name);
  }
  if (tracker.Left()) Put(" left");
  if (tracker.Right()) Put(" right");
  // The flag covers keys alone, so the buttons are asked again before "nothing" is written.
  if (!any && !tracker.Left() && !tracker.Right()) Put(" nothing");
  Put(", pointer ");
  PutNumber(tracker.Col());
  Put(",");
  PutNumber(tracker.Row());
  if (!v.key_tap.Empty() || !v.button_tap.Empty()) Put("; a tap");
  AppendKeys(*this, v.key_tap, &InputTrace::Put);
  if (v.button_tap.Has(Button::Left)) Put(" left");
  if (v.button_tap.Has(Button::Right)) Put(" right");
  if (!v.held_by_repeats.Empty()) Put("; held by its repeats:");
  AppendKeys(*this, v.held_by_repeats, &InputTrace::Put);
  if (!v.keys_down.Empty()) Put("; down:");
  AppendKeys(*this, v.keys_down, &InputTrace::Put);
  End();
}

void InputTrace::Frame(uint64_t now_us, int top) {
  if (!on() || full_) return;
  Begin(now_us, "frame   top line ");
  PutNumber(static_cast<uint64_t>(top < 0 ? 0 : top));
  End();
}

// The text is copied as it stands: a newline in it would start a line without a time.
void InputTrace::Note(uint64_t now_us, const char* text) {
  if (!on() || full_) return;
  Begin(now_us, "note    ");
  Put(text);
  End();
}

}  // namespace term
