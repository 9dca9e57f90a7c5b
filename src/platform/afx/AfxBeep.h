#pragma once
// The desktop's sound for a message.

#include "win/WinTypes.h"

// Every kind of message plays the desktop's one beep.
BOOL MessageBeep(UINT uType);
