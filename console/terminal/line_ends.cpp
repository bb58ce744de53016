/*
 * Compacts a byte buffer in one forward pass, writing only over bytes already read.
 */
#include "console/terminal/line_ends.h"

namespace term {

size_t DropReturnsBeforeLineFeeds(char* bytes, size_t size) {
  size_t kept = 0;
  for (size_t i = 0; i < size; ++i) {
    // A CR ending the buffer stays; CR CR LF becomes CR LF.
    if (bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n') continue;
    bytes[kept++] = bytes[i];
  }
  return kept;
}

}  // namespace term
