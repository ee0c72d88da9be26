#pragma once

#include <windows.h>

// One pass of a frame loop like the program's: takes one waiting message of the thread, if
// there is one, and translates and dispatches it. A quit message is taken but not dispatched
// (it belongs to no window). The message goes to *taken unless that is null. Returns false
// when no message was waiting: a frame loop draws a frame then.
bool PumpOneMessage(MSG* taken);
