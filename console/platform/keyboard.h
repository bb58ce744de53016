// The platform's keyboard: taken over for the run, so that the key flags
// follow the seven keys and no key reaches the system.
#pragma once

// Saves the system's keyboard handling and makes the key flags follow the
// seven keys; no key reaches the system until RemoveKeyboardHandler.
void InstallKeyboardHandler();

// Puts the system's keyboard handling back exactly as it was found. Harmless
// when nothing is installed, so every way out may call it.
void RemoveKeyboardHandler();
