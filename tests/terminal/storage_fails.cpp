// Line storage that is never there: linked with --wrap for the core's
// AllocateStorage, so the terminal program takes its fatal-error path (error
// 203) just as it would with no memory left.
#include <stdint.h>

extern "C" void* __wrap_AllocateStorage(uint16_t) { return nullptr; }
