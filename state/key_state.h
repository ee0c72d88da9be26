#pragma once

#include <cstdint>

// One slot per Windows virtual-key code; slots 1 and 2 hold the mouse buttons.
constexpr int KeyStateTableSize = 256;

// 1 while the key or mouse button of the slot is down. Written by the window procedure;
// the frame loop clears the F1 slot and the camera the R slot after acting on them (the
// camera sets it first for a press taken from KeyPressLatch).
extern uint8_t KeyStateTable[KeyStateTableSize];

// The slots the program reads, by virtual-key code.
constexpr int KeySlotLeftButton = 0x01;
constexpr int KeySlotRightButton = 0x02;
constexpr int KeySlotShift = 0x10;
constexpr int KeySlotEscape = 0x1B;
constexpr int KeySlotPageUp = 0x21;
constexpr int KeySlotPageDown = 0x22;
constexpr int KeySlotLeft = 0x25;
constexpr int KeySlotUp = 0x26;
constexpr int KeySlotRight = 0x27;
constexpr int KeySlotDown = 0x28;
constexpr int KeySlotHelp = 0x48;         // H
constexpr int KeySlotLightingOff = 0x4C;  // L
constexpr int KeySlotReset = 0x52;        // R
constexpr int KeySlotTexturingOff = 0x54; // T
constexpr int KeySlotSwitchMode = 0x70;   // F1

// Esc, F1 and R act once per press. A press is kept here from its key-down until the part that
// acts on it has seen it, so that a key-up arriving before the next frame cannot undo it: on a
// slow driver a tap's two messages are often handled in one go. 1 for a press not yet acted
// on; only the slots that LatchesPress names are written, by the window procedure.
extern uint8_t KeyPressLatch[KeyStateTableSize];

constexpr bool LatchesPress(int slot)
{
    return slot == KeySlotEscape || slot == KeySlotSwitchMode || slot == KeySlotReset;
}

// For the part that acts on a latched key: whether the key is held or a press of it has come
// since the last call, which forgets that press. The held slot itself is left as it is.
inline bool TakeKeyPress(int slot)
{
    bool pressed = KeyStateTable[slot] != 0 || KeyPressLatch[slot] != 0;
    KeyPressLatch[slot] = 0;
    return pressed;
}
