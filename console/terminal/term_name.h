// What the reader takes from TERM: only the two things the terminal cannot
// be asked. It still asks the terminal for everything else.
#pragma once

#include <stdint.h>

namespace term {

// TERM=dumb (an editor's shell buffer, a CI log): a terminal that cannot
// show a full-screen page at all. Null (not set) is not dumb.
bool TermIsDumb(const char* value);

// TERM names GNU screen without its "bce" variant: screen as it comes,
// which erases in its default colours, not the current ones. (tmux may set
// TERM=screen too; its secondary attributes answer tells it apart.)
bool TermMayEraseInDefaultColours(const char* value);

// The secondary device attributes id by which GNU screen answers ('S').
inline constexpr int32_t kScreenSecondaryId = 83;

}  // namespace term
