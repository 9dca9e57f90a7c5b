#pragma once
// Work that must run on the user-interface thread, asked for from any thread.

#include <functional>

// True on the thread that runs the application's windows, and when there is no application.
bool AfxIsUserInterfaceThread();
// True when the program has an application that shows windows (not a program without a display).
bool AfxShowsWindows();
// Runs the call on the user-interface thread and returns once it has run there (the caller
// waits, as for a SendMessage to a window of that thread); on that thread it runs at once.
// What the call throws is thrown again to the caller. That thread must be handling its
// messages meanwhile, as it does while it shows a modal dialog.
void AfxRunOnUserInterfaceThread(const std::function<void()>& call);
