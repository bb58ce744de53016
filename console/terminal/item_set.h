// Sets of keys and of mouse buttons, one bit an item: typed, so that a key
// and a button can never stand for one another.
#pragma once

#include <stdint.h>

#include "console/key_flags.h"

namespace term {

// The mouse buttons the reader uses.
enum class Button : uint8_t { Left, Right };

template <class Item>
class ItemSet {
 public:
  constexpr ItemSet() = default;
  static constexpr ItemSet Of(Item item) { return ItemSet(Bit(item)); }

  constexpr bool Has(Item item) const { return (bits_ & Bit(item)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr void Add(Item item) { bits_ = static_cast<uint8_t>(bits_ | Bit(item)); }
  constexpr void Remove(Item item) { bits_ = static_cast<uint8_t>(bits_ & ~Bit(item)); }
  constexpr ItemSet operator|(ItemSet other) const {
    return ItemSet(static_cast<uint8_t>(bits_ | other.bits_));
  }
  constexpr ItemSet operator&(ItemSet other) const {
    return ItemSet(static_cast<uint8_t>(bits_ & other.bits_));
  }
  constexpr bool operator==(const ItemSet&) const = default;

  // Calls f with each item of the set, in the order of their numbers.
  template <class F>
  constexpr void ForEach(F f) const {
    for (unsigned i = 0; i < 8; ++i) {
      if ((bits_ & (1u << i)) != 0) f(static_cast<Item>(i));
    }
  }

 private:
  constexpr explicit ItemSet(uint8_t bits) : bits_(bits) {}
  static constexpr uint8_t Bit(Item item) { return static_cast<uint8_t>(1u << static_cast<unsigned>(item)); }
  uint8_t bits_ = 0;
};

using KeySet = ItemSet<Key>;
using ButtonSet = ItemSet<Button>;

}  // namespace term
