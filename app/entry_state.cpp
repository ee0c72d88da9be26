/*
 * Holds the definition of the instance handle, null until WinMain stores its first argument.
 */
#include "app/entry_state.h"

HINSTANCE InstanceHandle = nullptr;
