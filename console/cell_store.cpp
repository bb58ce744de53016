/*
 * Gives the hosted build's cell array its one definition, zeroed at start.
 */
#include "console/cell_store.h"

#if !defined(QUILLMOR_DOS)
uint16_t g_cell_store[kCellCount];
#endif
