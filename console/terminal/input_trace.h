// A trace of the input that a user can send with a bug report: how each
// byte was decoded, each event the decoder gave, what each pass of the
// navigation loop saw and each frame's top line, all with their times, so
// that "key X does nothing in terminal Y" can be answered from it. Written
// only when asked for (quillmor --trace FILE).
//
// Nothing typed or pasted is written as it was: text outside a sequence is
// counted by kind (digits, letters, other characters), and so is a key of
// text that the terminal reports as a sequence (the keyboard protocol's
// CSI u, xterm's CSI 27 ; m ; code ~); control bytes are named, and a
// paste is a count of bytes. Other escape sequences, the reports and keys
// terminals send, are written whole (their first 40 bytes). The
// file is written in pieces at the reader's waits, and holds at most
// kLimitBytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "console/terminal/input_decoder.h"
#include "console/terminal/input_event.h"
#include "console/terminal/input_tracker.h"

namespace term {

class InputTrace final : public DecodeObserver, public EventSink {
 public:
  static constexpr size_t kLimitBytes = 64u << 20;

  // A trace that writes at most about limit_bytes (a test's is small).
  explicit InputTrace(size_t limit_bytes = kLimitBytes) : limit_bytes_(limit_bytes) {}

  // Creates the file at path, or empties it, readable by its owner only.
  // False (errno set) when the file cannot be written; then nothing is
  // traced.
  bool Open(const char* path);
  bool on() const { return fd_ >= 0; }

  // The reader starts at now_us, the trace's times counting from it, in a
  // terminal named so by the environment (either may be null): the
  // trace's first line.
  void Start(uint64_t now_us, const char* term, const char* colorterm);

  // Where the events go after they are traced.
  void SetNext(EventSink* next) { next_ = next; }

  // An event of the decoder's, traced, then handed on.
  void OnEvent(const InputEvent& event) override;

  void Sequence(const uint8_t* bytes, size_t kept, size_t size, SequenceEnd end, uint64_t at_us,
                TextKey text) override;
  void Plain(uint8_t byte, uint64_t at_us) override;
  void Paste(size_t size, uint64_t at_us) override;

  // A pass started at now_us and saw this.
  void Pass(uint64_t now_us, const InputTracker& tracker);
  // A frame with this top line was drawn at now_us.
  void Frame(uint64_t now_us, int top);
  // A line of its own: something the reader found or decided.
  void Note(uint64_t now_us, const char* text);

  // Writes out what is waiting (called before each wait and at the end).
  void Flush();

 private:
  // Starts a line at at_us under the heading `part`; Put adds to it, End
  // finishes it. Plain bytes counted so far come first, on a line of their
  // own.
  void Begin(uint64_t at_us, const char* part, bool text_first = true);
  void Put(const char* text);
  void PutNumber(uint64_t n);
  void PutByte(uint8_t b);
  void End();
  // The text counted so far, each kind on a line of its own: plain bytes,
  // and keys of text the terminal reported as sequences.
  struct TextCount;
  void FlushText();
  void FlushTextBytes();
  void FlushTextKeys();
  void FlushCount(TextCount& count, const char* part, const char* what, const char* high);
  static void Count(TextCount& count, uint32_t code, uint64_t at_us);

  size_t limit_bytes_;
  int fd_ = -1;
  uint64_t start_us_ = 0;
  size_t written_ = 0;
  bool full_ = false;
  EventSink* next_ = nullptr;

  // Text seen since the last line, by kind: plain bytes, and keys of text
  // reported as sequences (the keyboard protocol reports every key so).
  struct TextCount {
    uint64_t at_us = 0;
    uint32_t digits = 0, letters = 0, others = 0, high = 0;
    bool any() const { return digits + letters + others + high != 0; }
  };
  TextCount text_;
  TextCount keys_;

  char buffer_[8192] = {};
  size_t used_ = 0;
};

// The program's one trace; off unless opened.
extern InputTrace g_input_trace;

// Opens the program's trace at path (--trace); false, errno set, when the
// file cannot be written.
bool StartInputTrace(const char* path);

}  // namespace term
