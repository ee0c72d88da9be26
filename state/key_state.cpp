#include "state/key_state.h"

// Defined at the bottom, beside its declaration, so that every layer that reads or clears it
// links it; the window procedure remains the module that writes it.
uint8_t KeyStateTable[KeyStateTableSize] = {};
uint8_t KeyPressLatch[KeyStateTableSize] = {};
