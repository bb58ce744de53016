/*
 * Zeroes the core's globals in place for a fresh run; line pointers are dropped here without being
 * freed.
 */
#include "app/core_state.h"

#include "console/cell_store.h"
#include "console/key_flags.h"
#include "console/text_device.h"
#include "document/line_table.h"

void ResetCoreState() {
  FillCells(0, 0, kCellCount);
  for (const KeyEntry& entry : kKeyTable) FlagOf(KeyFlags, entry.key) = 0;
  TextDeviceReset();
  for (uint8_t*& line : LineTable) line = nullptr;
  LineCount = 0;
  IssueOverride = nullptr;
}
