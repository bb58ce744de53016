// The 80x25 store of cells behind the text device.
//
// A cell is one 16-bit word, the character in the low byte and the attribute
// in the high byte, exactly as in the PC's colour text memory. On a hosted
// build the cells live in an array that the backend presents; on MS-DOS the
// accessor reaches the colour text memory at B800h itself through the FS
// segment register, which the DOS backend loads once, so nothing is buffered.
#pragma once

#include <stdint.h>

#include "console/pc.h"

inline constexpr int kCellCount = kScreenCols * kScreenRows;
inline constexpr uint8_t kBlank = 0x20;

// The two characters a run of text stops before: the text device acts on
// them instead of storing them.
inline constexpr uint8_t kLineFeed = 0x0A;
inline constexpr uint8_t kCarriageReturn = 0x0D;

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

// Stores chars[0..count) with attr into the cells from `index` on, and
// returns how many it stored: count, or fewer when it met a line feed or a
// carriage return, which it leaves unstored. count is 1 to the cells left
// in the row. One string loop over the text memory: ES is pointed at it
// (FS's segment) for STOSW and given back, and per character the loop is a
// load, one compare that lets every byte above 0Dh through, a store and
// the count.
inline int StoreTextRun(int index, const char* chars, int count, uint8_t attr) {
  uint32_t offset = static_cast<uint32_t>(index * 2);
  const uint32_t first = offset;
  uint16_t ax = static_cast<uint16_t>(attr << 8);
  asm volatile(
      "pushw %%es\n\t"
      "pushw %%fs\n\t"
      "popw %%es\n"
      "1:\n\t"
      "lodsb\n\t"
      "cmpb %[cr], %%al\n\t"
      "jbe 3f\n"
      "2:\n\t"
      "stosw\n\t"
      "loop 1b\n\t"
      "jmp 4f\n"
      "3:\n\t"
      "je 4f\n\t"
      "cmpb %[lf], %%al\n\t"
      "jne 2b\n"
      "4:\n\t"
      "popw %%es"
      : "+S"(chars), "+D"(offset), "+c"(count), "+a"(ax)
      : [cr] "i"(kCarriageReturn), [lf] "i"(kLineFeed)
      : "cc", "memory");
  return static_cast<int>((offset - first) / 2);
}

// Stores cell into count cells from `index` on (none when count is 0), as
// one REP STOSW through ES pointed at the text memory.
inline void FillCells(int index, uint16_t cell, int count) {
  uint32_t offset = static_cast<uint32_t>(index * 2);
  asm volatile(
      "pushw %%es\n\t"
      "pushw %%fs\n\t"
      "popw %%es\n\t"
      "rep stosw\n\t"
      "popw %%es"
      : "+D"(offset), "+c"(count)
      : "a"(cell)
      : "memory");
}

#else

// The hosted cell store, presented by the terminal and window backends.
extern uint16_t g_cell_store[kCellCount];

// Reads cell `index` (row * 80 + column).
inline uint16_t LoadCell(int index) { return g_cell_store[index]; }

// Writes cell `index`.
inline void StoreCell(int index, uint16_t cell) { g_cell_store[index] = cell; }

// Stores chars[0..count) with attr into the cells from `index` on, and
// returns how many it stored: count, or fewer when it met a line feed or a
// carriage return, which it leaves unstored. count is 1 to the cells left
// in the row.
inline int StoreTextRun(int index, const char* chars, int count, uint8_t attr) {
  uint16_t* cell = g_cell_store + index;
  const uint16_t high = static_cast<uint16_t>(attr << 8);
  int stored = 0;
  for (; stored < count; ++stored) {
    const uint8_t ch = static_cast<uint8_t>(chars[stored]);
    if (ch <= kCarriageReturn && (ch == kCarriageReturn || ch == kLineFeed)) break;
    cell[stored] = static_cast<uint16_t>(high | ch);
  }
  return stored;
}

// Stores cell into count cells from `index` on (none when count is 0).
inline void FillCells(int index, uint16_t cell, int count) {
  uint16_t* const first = g_cell_store + index;
  for (int i = 0; i < count; ++i) first[i] = cell;
}

#endif
