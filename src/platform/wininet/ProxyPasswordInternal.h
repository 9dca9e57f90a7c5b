#pragma once
// The proxy password dialog and the user-interface thread calls that InternetErrorDlg uses.

#include "afx/AfxString.h"

#include <functional>
#include <string>

struct AfxProxyPasswordAnswer
{
    bool bOk = false;
    std::string user;
    std::string password;
};

struct AfxProxyPasswordQuestion
{
    CString strProxy;
    CString strRealm;      // empty when the proxy gave none
    bool bRefused = false; // the proxy refused the name and password sent with the request
    CString strUser;       // the name sent
};

// Shows the modal dialog that asks for the proxy's name and password; the answer is handed
// over as the user gives it, before the dialog has closed, so a caller that waits on another
// thread goes on even while this thread is still inside the dialog.
void AfxRunProxyPasswordDialog(const AfxProxyPasswordQuestion& question,
                               const std::function<void(const AfxProxyPasswordAnswer&)>& answered);

// Queues the call for the user-interface thread and returns; false when the program shows
// no windows.
bool AfxPostToUserInterfaceThread(std::function<void()> call);
// Handles the events that wait on the user-interface thread, for at most that long.
void AfxProcessUserInterfaceEvents(unsigned nMaxMs);
