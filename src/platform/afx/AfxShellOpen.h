#pragma once
// Shell open on Linux: one running copy per settings folder. The first start owns a local
// socket in the user's runtime folder; a later start hands its files to that copy, which
// opens them as File Open does and comes to the front, and the later start ends before it
// touches anything. A socket left by a copy that crashed is replaced, and of two copies
// started at once exactly one becomes the running copy (a lock held for the life of it).

#include "AfxString.h"

#include <vector>

class CWinApp;

enum class ShellOpenClaim
{
    Primary,     // this process is the running copy; what others hand over waits for it
    HandedOver,  // a running copy took the files; this process should end
    Unavailable, // no runtime folder or socket to use: run as a copy of its own
};

// Files are taken as absolute paths (relative ones against the current folder). The answer
// is Unavailable, with the reason in strError, when the runtime folder is not the user's own
// or a running copy does not answer in time.
ShellOpenClaim AfxClaimShellOpen(const std::vector<CString>& files, CString& strError);

// From now on the running copy opens what later starts hand over: OpenDocumentFiles with
// the files of each start, in the order given, then the main window comes to the front.
// Requests that came earlier are opened first. Call it on the user-interface thread; the
// files open from its message loop.
void AfxServeShellOpen(CWinApp* pApp);

// Stops listening and gives up the running copy's place (at exit; tests).
void AfxReleaseShellOpen();

// The socket of the running copy for the current settings folder.
CString AfxShellOpenSocketPath();
