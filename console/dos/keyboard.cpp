// The keyboard: KeyboardHandler as the handler of hardware interrupt 9, and
// its installation and removal through DOS.
#include "console/dos/bios.h"
#include "console/dos/keyboard_handler.h"
#include "console/key_flags.h"
#include "console/platform.h"

// The handler, in the order the keyboard rules give: the interrupted code's
// registers saved and the program's data reached (a .COM program's data is
// in its code segment, and the interrupt may come while DS and ES hold
// anything, inside DOS or the BIOS too); one read of the controller's data
// port; the thirteen comparisons and at most one flag store, which are
// ApplyScanCode's (compiled with register arguments, it touches no stack
// memory, so it runs on whatever stack was interrupted); the non-specific
// end of interrupt to the interrupt controller; the registers back and the
// return from the interrupt. It never passes the code on to the previous
// handler. Maskable interrupts stay disabled throughout, as the processor
// entered it.
asm(R"(
    .text
    .globl KeyboardHandler
KeyboardHandler:
    pushal
    pushw %ds
    pushw %es
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    inb $0x60, %al
    calll ApplyScanCode
    movb $0x20, %al
    outb %al, $0x20
    popw %es
    popw %ds
    popal
    iretw
)");

namespace {

constexpr uint8_t kKeyboardInterrupt = 0x09;

// The handler found at start, as DOS handed it out.
bios::FarAddress SavedKeyboardVector;
bool keyboard_handler_installed;

}  // namespace

void InstallKeyboardHandler() {
  SavedKeyboardVector = bios::GetVector(kKeyboardInterrupt);
  keyboard_handler_installed = true;
  const uint16_t offset = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&KeyboardHandler));
  bios::SetVector(kKeyboardInterrupt, bios::FarAddress{offset, bios::CodeSegment()});
}

void RemoveKeyboardHandler() {
  if (!keyboard_handler_installed) return;
  bios::SetVector(kKeyboardInterrupt, SavedKeyboardVector);
  keyboard_handler_installed = false;
}
