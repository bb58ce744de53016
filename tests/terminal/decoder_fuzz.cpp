// libFuzzer target: arbitrary bytes, split into reads at arbitrary times,
// through the input decoder, the query answers and the tracker. Neither may
// crash, hang or trip a sanitizer; a second decoder fed the same bytes at
// the same times one byte a read, and watched by an observer, gives the
// same events; whatever came
// before, an ESC left alone for its wait is the Esc key and no ESC waits
// past its time; and once every open construct is closed and every key
// released, the taps left are seen in a bounded number of passes and then
// no movement flag stays set.
//
// Input layout: byte 0 chooses exact keys (bit 0) and whether an answer is
// owed for the first second (bit 1); then chunks, each a
// header byte (bits 0-4: length, bits 5-6: time step, bit 7: read inside a
// pass) followed by that many bytes of terminal input.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string_view>

#include "console/terminal/input_decoder.h"
#include "console/terminal/input_router.h"
#include "console/terminal/input_tracker.h"
#include "console/terminal/query_answers.h"

namespace {

constexpr uint64_t kStepsUs[4] = {0, 1000, 30000, 120000};

// Closes whatever the input left open: three bytes for an X10 report, the
// end of a paste (which also ends a string or a sequence), then a release
// of every movement key as the keyboard protocol reports it.
constexpr std::string_view kCloseAll = "AAA\x1b[201~";
constexpr std::string_view kReleaseAll = "\x1b[1;1:3A\x1b[1;1:3B\x1b[5;1:3~\x1b[6;1:3~\x1b[1;1:3H\x1b[1;1:3F";

void FeedString(term::InputDecoder& decoder, term::EventSink& sink, std::string_view s, uint64_t now) {
  decoder.Feed(reinterpret_cast<const uint8_t*>(s.data()), s.size(), now, sink);
}

// A running digest of the events a decoder gave, each passed on to `next`
// when there is one.
class Digest : public term::EventSink {
 public:
  explicit Digest(term::EventSink* next = nullptr) : next_(next) {}
  void OnEvent(const term::InputEvent& e) override {
    const uint64_t parts[] = {static_cast<uint64_t>(e.kind),
                              e.at_us,
                              static_cast<uint64_t>(e.key),
                              static_cast<uint64_t>(e.action),
                              e.bare_byte,
                              static_cast<uint64_t>(e.col),
                              static_cast<uint64_t>(e.row),
                              e.button,
                              e.motion,
                              e.wheel,
                              e.release,
                              e.protocol_flags,
                              e.terminal_id,
                              e.mode,
                              static_cast<uint64_t>(e.mode_state)};
    for (uint64_t part : parts) value_ = (value_ ^ part) * 0x100000001B3ull;
    ++count_;
    if (next_ != nullptr) next_->OnEvent(e);
  }
  bool operator==(const Digest& other) const { return value_ == other.value_ && count_ == other.count_; }

 private:
  term::EventSink* next_;
  uint64_t value_ = 0xCBF29CE484222325ull;
  uint64_t count_ = 0;
};

// An observer that checks what it is told is within its bounds (and the
// decoder's own reads of its kept bytes go through the sanitizers).
class Watcher : public term::DecodeObserver {
 public:
  void Sequence(const uint8_t* bytes, size_t kept, size_t size, term::SequenceEnd, uint64_t,
                term::TextKey) override {
    if (kept > term::InputDecoder::kSequenceKept || kept > size || (kept > 0 && bytes[0] != 0x1B)) abort();
    for (size_t i = 0; i < kept; ++i) sum_ += bytes[i];
  }
  void Plain(uint8_t byte, uint64_t) override { sum_ += byte; }
  void Paste(size_t size, uint64_t) override { sum_ += size; }

 private:
  uint64_t sum_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  KeyFlagSet& flags = KeyFlags;
  for (const KeyEntry& entry : kKeyTable) FlagOf(flags, entry.key) = 0;
  term::InputDecoder decoder;
  term::InputTracker tracker;
  term::QueryAnswers answers;
  term::InputRouter router(answers, tracker);
  Digest digest(&router);
  term::InputDecoder byte_by_byte;
  Digest single;
  Watcher watcher;
  byte_by_byte.SetObserver(&watcher);  // watching changes nothing it decodes
  tracker.SetKeyboardInstalled(true);
  tracker.SetExactKeys((data[0] & 1) != 0);

  uint64_t now = 1000000;
  if ((data[0] & 2) != 0) {
    decoder.SetAnswerDue(now + 1000000);
    byte_by_byte.SetAnswerDue(now + 1000000);
  }
  size_t i = 1;
  while (i < size) {
    const uint8_t header = data[i++];
    const size_t length = header & 0x1F;
    now += kStepsUs[(header >> 5) & 3];
    const bool in_pass = (header & 0x80) != 0;
    const size_t n = length < size - i ? length : size - i;
    if (!in_pass) tracker.WaitStarts();
    decoder.Feed(data + i, n, now, digest);
    for (size_t b = 0; b < n; ++b) byte_by_byte.Feed(data + i + b, 1, now, single);
    if (n == 0) byte_by_byte.Advance(now, single);
    i += n;
    if (in_pass) tracker.PassStart(now);
    // What the tracker answers must always be a cell of the screen.
    if (tracker.Col() > 79 || tracker.Row() > 24) abort();
  }

  tracker.WaitStarts();
  decoder.SetAnswerDue(0);
  now += 1000000;
  decoder.Advance(now, digest);
  byte_by_byte.Advance(now, single);
  if (!(digest == single)) abort();  // the reads' boundaries made a difference
  if (decoder.HasDeadline()) abort();
  // Esc always works: a lone ESC now, whatever state the input left.
  flags.Esc = 0;
  FeedString(decoder, router, "\x1b", now);
  now += term::InputDecoder::kCutEscUs;
  decoder.Advance(now, router);
  if (!flags.Esc || decoder.HasDeadline()) abort();
  FeedString(decoder, router, kCloseAll, now);
  now += 1000000;
  decoder.Advance(now, router);
  tracker.SetExactKeys(true);  // the releases below are the protocol's
  FeedString(decoder, router, kReleaseAll, now);
  now += 1000000;
  // Taps still queued are seen one a pass; the queue is bounded.
  for (int pass = 0; pass < 2 * term::TapLatch<Key>::kQueueSize + 2 && tracker.HasWork(); ++pass) {
    tracker.PassStart(now += 1000);
  }
  if (tracker.HasWork()) abort();
  tracker.PassStart(now += 1000);
  if (flags.Up || flags.Down || flags.PageUp || flags.PageDown || flags.Home || flags.End) abort();
  return 0;
}
