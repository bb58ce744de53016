// The 80x25 store of cells behind the text device.
//
// A cell is one 16-bit word, the character in the low byte and the attribute
// in the high byte, exactly as in the PC's colour text memory. On a hosted
// build the cells live in an array that the backend presents; on MS-DOS the
// accessor reaches the colour text memory at B800h itself through the FS
// segment register, which the DOS backend loads once, so nothing is buffered.
#pragma once

#include <stdint.h>

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kCellCount = kScreenCols * kScreenRows;
inline constexpr uint8_t kBlank = 0x20;

inline constexpr uint16_t MakeCell(uint8_t ch, uint8_t attr) {
  return static_cast<uint16_t>(ch | (attr << 8));
}
inline constexpr uint8_t CellChar(uint16_t cell) { return static_cast<uint8_t>(cell); }
inline constexpr uint8_t CellAttr(uint16_t cell) { return static_cast<uint8_t>(cell >> 8); }

// An attribute's foreground colour (low nibble) and background (high nibble,
// whose top bit a PC display may take for blink instead).
inline constexpr uint8_t AttrForeground(uint8_t attr) { return attr & 0x0F; }
inline constexpr uint8_t AttrBackground(uint8_t attr) { return attr >> 4; }

#if defined(QUILLMOR_DOS)

// Segment of the colour text memory; the DOS start-up loads it into FS.
inline constexpr uint16_t kColourTextSegment = 0xB800;

// Reads cell `index` (row * 80 + column) from the colour text memory.
inline uint16_t LoadCell(int index) {
  uint16_t cell;
  asm volatile("movw %%fs:(%1), %0" : "=r"(cell) : "r"(index * 2) : "memory");
  return cell;
}

// Writes cell `index` with one 16-bit store, as the display reads it.
inline void StoreCell(int index, uint16_t cell) {
  asm volatile("movw %0, %%fs:(%1)" : : "r"(cell), "r"(index * 2) : "memory");
}

#else

// The hosted cell store, presented by the terminal and window backends.
extern uint16_t g_cell_store[kCellCount];

// Reads cell `index` (row * 80 + column).
inline uint16_t LoadCell(int index) { return g_cell_store[index]; }

// Writes cell `index`.
inline void StoreCell(int index, uint16_t cell) { g_cell_store[index] = cell; }

#endif
