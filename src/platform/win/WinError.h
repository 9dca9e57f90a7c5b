#pragma once
// The calling thread's last error, in Windows' numbering.

#include "win/WinTypes.h"

DWORD GetLastError();
void SetLastError(DWORD dwErrCode);

// The Windows error code nearest in meaning to a POSIX errno value.
DWORD AfxErrnoToWinError(int nErrno);
// Sets the last error from errno and returns it.
DWORD AfxSetLastErrorFromErrno(int nErrno);
