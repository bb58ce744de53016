// What each pass of the navigation loop sees of one kind of input, the
// movement keys or the mouse buttons. A pure class: transitions with their
// times in, the set a pass sees out.
//
// An item held down is seen by every pass while it is down, as the PC's
// flag or button is. A tap, an item pressed and let go again before any
// pass saw it down, is seen by exactly one pass, and taps are seen in the
// order they came, one a pass, however many came at once (a batching link,
// a quick hand): where a pass sees more taps than it can show, the next
// passes go on with them, as a keyboard buffer would. A press of a terminal
// that never reports releases is such a tap too.
//
// A tap that no pass could have seen is dropped, as a press made entirely
// inside a glide does nothing on the PC. Which taps those are, the first
// pass after a tap decides: a press and release (Release) whose press came
// during a wait after which another wait began (a glide's frames, the
// pause); a press whose release is never reported (Tap) when that pass
// started more than kStaleUs after it, since its key may well still have
// been down when the glide ended.
//
// A press may carry a mark (Mark: for a button, the pointer's cell), kept
// with its tap, so that the pass shown the tap knows where it was pressed.
#pragma once

#include <stdint.h>

#include "console/terminal/item_set.h"

namespace term {

// What a press of a key carries: nothing.
struct NoMark {};

template <class Item, class Mark = NoMark>
class TapLatch {
 public:
  static constexpr uint64_t kStaleUs = 100000;
  static constexpr int kQueueSize = 32;

  // The item went down, at mark; a press of an item already down changes
  // nothing, its first press's mark kept.
  void Press(Item item, Mark mark = {}) {
    if (down_.Has(item)) return;
    down_.Add(item);
    unseen_.Add(item);
    const unsigned i = static_cast<unsigned>(item);
    if (i < kItems) press_[i] = PressAt{in_wait_, waits_, mark};
  }

  // The item went up at at_us: if no pass saw it down, a tap.
  void Release(Item item, uint64_t at_us) {
    if (!down_.Has(item)) return;
    down_.Remove(item);
    shown_.Remove(item);
    if (unseen_.Has(item)) {
      unseen_.Remove(item);
      const unsigned i = static_cast<unsigned>(item);
      Queue(item, at_us, Rule::PressedInAWait, i < kItems ? press_[i] : PressAt{in_wait_, waits_, {}});
    }
  }

  // A press at at_us whose release will never be reported: a tap.
  void Tap(Item item, uint64_t at_us) { Queue(item, at_us, Rule::Stale, PressAt{in_wait_, waits_, {}}); }

  // Every item down goes up at at_us, its release never to come (the
  // terminal's window lost the focus): those no pass saw yet still count
  // once, as the taps they were. Taps already queued stay.
  void LetGo(uint64_t at_us) {
    down_.ForEach([&](Item item) { Release(item, at_us); });
  }

  // Everything is let go and every tap dropped (the page hidden).
  void Clear() {
    down_ = unseen_ = shown_ = served_ = ItemSet<Item>();
    count_ = 0;
  }

  // Queued taps of the item are dropped (its key is held by its repeats).
  void Drop(Item item) {
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
      const QueuedTap tap = queue_[(head_ + i) % kQueueSize];
      if (tap.item != item) queue_[(head_ + kept++) % kQueueSize] = tap;
    }
    count_ = kept;
  }

  // A frame's wait or the pause begins: no pass looks until PassStart.
  void WaitStarts() {
    in_wait_ = true;
    ++waits_;
  }

  // A pass starts at now_us: it sees the items down and the next tap.
  void PassStart(uint64_t now_us) {
    // The taps that came since the last pass: those no pass could have
    // seen are dropped; the others are this pass's and the next ones'.
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
      QueuedTap tap = queue_[(head_ + i) % kQueueSize];
      if (tap.fresh && Unseeable(tap, now_us)) continue;
      tap.fresh = false;
      queue_[(head_ + kept++) % kQueueSize] = tap;
    }
    count_ = kept;
    served_ = ItemSet<Item>();
    if (count_ > 0) {
      served_ = ItemSet<Item>::Of(queue_[head_].item);
      served_mark_ = queue_[head_].press.mark;
      head_ = (head_ + 1) % kQueueSize;
      --count_;
    }
    shown_ = down_ | served_;
    unseen_ = ItemSet<Item>();
    in_wait_ = false;
  }

  // What a pass sees now: what the last pass start showed, less what went
  // up since, and what went down since.
  ItemSet<Item> Visible() const { return shown_ | down_; }

  // The items down, and the tap the last pass start showed.
  ItemSet<Item> down() const { return down_; }
  ItemSet<Item> served() const { return served_; }
  // The mark of the press of that tap (when served() is not empty).
  Mark served_mark() const { return served_mark_; }

  // The next pass has something to see that no further input will bring:
  // a tap queued, or one shown that it must take away again.
  bool HasWork() const { return count_ > 0 || !served_.Empty(); }

 private:
  static constexpr unsigned kItems = 8;
  enum class Rule : uint8_t { PressedInAWait, Stale };
  // Where the loop stood when an item went down: in a wait (which one),
  // or in a pass or the wait for input; and the press's mark.
  struct PressAt {
    bool in_wait;
    uint32_t wait;
    Mark mark;
  };
  struct QueuedTap {
    Item item;
    Rule rule;
    bool fresh;  // no pass has started since it came
    PressAt press;
    uint64_t at_us;
  };

  void Queue(Item item, uint64_t at_us, Rule rule, PressAt press) {
    if (count_ == kQueueSize) return;  // a flood: the excess is dropped
    queue_[(head_ + count_) % kQueueSize] = QueuedTap{item, rule, true, press, at_us};
    ++count_;
  }

  bool Unseeable(const QueuedTap& tap, uint64_t now_us) const {
    if (tap.rule == Rule::Stale) return now_us > tap.at_us && now_us - tap.at_us > kStaleUs;
    return tap.press.in_wait && tap.press.wait != waits_;
  }

  ItemSet<Item> down_;
  ItemSet<Item> unseen_;  // went down since the last pass start
  ItemSet<Item> shown_;   // what the last pass start showed, less what went up
  ItemSet<Item> served_;  // the tap the last pass start showed
  Mark served_mark_ = {};
  bool in_wait_ = false;
  uint32_t waits_ = 0;
  PressAt press_[kItems] = {};
  QueuedTap queue_[kQueueSize] = {};
  int head_ = 0;
  int count_ = 0;
};

}  // namespace term
