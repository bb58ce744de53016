// The terminal's modes that the reader changes, in one table: what the
// start does to each, and what the undo at exit does (gives it its default,
// or leaves it alone). The table makes, at compile time, the mode queries sent before
// anything is changed (DECRQM, CSI ? mode $ p) and the change and undo of
// each stage of the start; FoundModes makes from it, with the terminal's
// answers (CSI ? mode ; state $ y), the bytes that give back after the undo
// each mode as the terminal said it found it, and the change of the modes
// the reader resets only where the terminal has them set.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string_view>

#include "console/terminal/byte_buffer.h"

namespace term {

// When the reader changes a mode: as it takes the screen (InitTextScreen),
// the keyboard (InstallKeyboardHandler) or the mouse (MouseReset).
enum class ModeStage : uint8_t { kScreen, kKeyboard, kMouse };

// What the start or the undo sends for a mode: a set, a reset, or nothing.
// The start leaves alone the mouse modes it does not use, but turning on
// another of their kind replaces them in the terminals that keep one
// tracking mode and one report format (xterm).
enum class Sent : uint8_t { kSet, kReset, kNothing };

struct TerminalMode {
  uint16_t number;  // the DEC private mode, as DECRQM asks for it
  ModeStage stage;
  Sent at_start;
  Sent by_undo;
  // The bytes that set and reset it, where they are not CSI ? mode h and l.
  std::string_view set = {};
  std::string_view reset = {};
  // Reset while the reader runs only where the terminal says it has it set,
  // and set again by its own undo; the start sends nothing for it.
  bool reset_where_set = false;
};

inline constexpr TerminalMode kTerminalModes[] = {
    // The screen: the alternate screen (cleared), the terminal's own cursor
    // hidden, no auto-wrap (column 80 never scrolls).
    {1049, ModeStage::kScreen, Sent::kSet, Sent::kReset},
    {25, ModeStage::kScreen, Sent::kReset, Sent::kSet},
    {7, ModeStage::kScreen, Sent::kReset, Sent::kSet},
    // The keyboard: the keypad's application mode (set by DECKPAM and reset
    // by DECKPNM, asked as mode 66), bracketed paste (pastes ignored whole),
    // focus reports (held keys let go when the focus leaves).
    {66, ModeStage::kKeyboard, Sent::kSet, Sent::kReset, "\x1b=", "\x1b>"},
    {2004, ModeStage::kKeyboard, Sent::kSet, Sent::kReset},
    {1004, ModeStage::kKeyboard, Sent::kSet, Sent::kReset},
    // xterm's Num Lock mode: set, Num Lock makes the keypad send digits
    // whatever the keypad mode; reset, its keys come as the keypad's own.
    {1035, ModeStage::kKeyboard, Sent::kNothing, Sent::kNothing, {}, {}, true},
    // The mouse: any-motion tracking (1003) with SGR reports (1006), which
    // replace the other tracking modes (9 X10, 1000 clicks, 1002 drags) and
    // report formats (1005 UTF-8, 1015 urxvt, 1016 SGR in pixels). The undo
    // also turns off clicks and drags, which every terminal knows; the
    // others (kitty logs an error for 9) it leaves alone.
    {1016, ModeStage::kMouse, Sent::kNothing, Sent::kNothing},
    {1015, ModeStage::kMouse, Sent::kNothing, Sent::kNothing},
    {1005, ModeStage::kMouse, Sent::kNothing, Sent::kNothing},
    {9, ModeStage::kMouse, Sent::kNothing, Sent::kNothing},
    {1000, ModeStage::kMouse, Sent::kNothing, Sent::kReset},
    {1002, ModeStage::kMouse, Sent::kNothing, Sent::kReset},
    {1003, ModeStage::kMouse, Sent::kSet, Sent::kReset},
    {1006, ModeStage::kMouse, Sent::kSet, Sent::kReset},
};
inline constexpr int kTerminalModeCount = sizeof kTerminalModes / sizeof kTerminalModes[0];

// A short byte string made at compile time.
struct ModeBytes {
  static constexpr size_t kRoom = 256;
  char data[kRoom] = {};
  size_t size = 0;

  constexpr void Put(std::string_view bytes) {
    for (char c : bytes) data[size++] = c;
  }
  // CSI ? number, then final.
  constexpr void PutMode(unsigned number, std::string_view final) {
    Put("\x1b[?");
    char digits[5] = {};
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0);
    while (count > 0) data[size++] = digits[--count];
    Put(final);
  }
  // The bytes that set (or reset) mode; nothing for Sent::kNothing.
  constexpr void PutSent(const TerminalMode& mode, Sent sent) {
    if (sent != Sent::kNothing) PutState(mode, sent == Sent::kSet);
  }
  // The bytes that set (or reset) mode.
  constexpr void PutState(const TerminalMode& mode, bool set) {
    const std::string_view own = set ? mode.set : mode.reset;
    if (!own.empty()) {
      Put(own);
    } else {
      PutMode(mode.number, set ? "h" : "l");
    }
  }
  constexpr std::string_view view() const { return {data, size}; }
};

// The mode queries: one for each mode of the table, in its order.
constexpr ModeBytes ModeQueries() {
  ModeBytes out;
  for (const TerminalMode& mode : kTerminalModes) out.PutMode(mode.number, "$p");
  return out;
}

// What the start sends at stage, in the table's order.
constexpr ModeBytes ModeChange(ModeStage stage) {
  ModeBytes out;
  for (const TerminalMode& mode : kTerminalModes) {
    if (mode.stage == stage) out.PutSent(mode, mode.at_start);
  }
  return out;
}

// What takes stage's change back: what the undo sends for each of its
// modes, the last first.
constexpr ModeBytes ModeUndo(ModeStage stage) {
  ModeBytes out;
  for (int i = kTerminalModeCount - 1; i >= 0; --i) {
    if (kTerminalModes[i].stage == stage) out.PutSent(kTerminalModes[i], kTerminalModes[i].by_undo);
  }
  return out;
}

inline constexpr ModeBytes kModeQueries = ModeQueries();

// Each stage's change and its undo, in the order of ModeStage.
struct StageBytes {
  ModeBytes change;
  ModeBytes undo;
};
inline constexpr StageBytes kStageBytes[] = {
    {ModeChange(ModeStage::kScreen), ModeUndo(ModeStage::kScreen)},
    {ModeChange(ModeStage::kKeyboard), ModeUndo(ModeStage::kKeyboard)},
    {ModeChange(ModeStage::kMouse), ModeUndo(ModeStage::kMouse)},
};

// The terminal's modes as it said it found them.
class FoundModes {
 public:
  // One answer: the mode and its state (1 set, 2 reset, 3 and 4 the same
  // for good, 0 not known). Answers for modes not in the table are ignored.
  void Note(int32_t mode, int32_t state);

  // Appends what gives back each answered mode whose state differs from the
  // one the undo leaves it in; a mode the undo leaves alone is given back
  // where it was found set, as the start may have replaced it.
  void AppendRestore(ByteBuffer& out) const;

  // The reset of each mode the reader resets where the terminal has it set
  // (and not for good), with its undo; empty where there is none.
  StageBytes WhereSetChange() const;

 private:
  uint8_t state_[kTerminalModeCount] = {};  // as answered; 0 not answered
};

}  // namespace term
