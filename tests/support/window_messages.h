#pragma once

#include <functional>
#include <vector>

#include <windows.h>

// A key message as the keyboard sends it: the message and its lParam bits (repeat count,
// previous key state, transition).
struct KeyMessage
{
    UINT message;
    LPARAM bits;
};
extern const KeyMessage KeyPress;   // the first key-down of a press
extern const KeyMessage KeyRepeat;  // a key-down of the keyboard's auto-repeat
extern const KeyMessage KeyRelease; // the key-up

// Posts the messages for one virtual key to the render window, in order. They wait in the
// queue until the frame loop or DispatchWaitingMessages takes them.
void PostKeyMessages(int key, const std::vector<KeyMessage>& messages);

// Types one key through the platform's input (SendInput), as the keyboard would: its key-down,
// or its key-up when up is set. The message reaches the window with the keyboard later.
void SendKey(WORD key, bool up);

// Takes and dispatches every waiting message, as the frame loop does between two frames;
// returns the code of a quit message taken on the way, else -1.
long long DispatchWaitingMessages();

// Real input (SendInput, focus changes) reaches the queue through Wine's server some time
// later. Dispatches messages as they arrive until done() holds; gives up after a guard time
// that only a fault reaches, and returns done().
bool DispatchUntil(const std::function<bool()>& done);
