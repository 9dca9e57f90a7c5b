#pragma once
// The status bar's progress of a GPX write. A receiver writes on the progress runner's
// worker, and the status bar belongs to the user-interface thread: every call is handed to
// that thread, and the writer waits for it.

#include "afx/afx.h"

#include <memory>

// What shows one write's progress there; the status bar's progress control unless replaced.
class CSaveProgressDisplay
{
public:
    virtual ~CSaveProgressDisplay() = default;
    virtual void SetPos(int nPos) = 0;
};

using SaveProgressDisplayFactory = std::unique_ptr<CSaveProgressDisplay> (*)(const CString& strMessage);

// Null puts the status bar back; returns the factory it replaces. Called on the
// user-interface thread, as are the displays it makes.
SaveProgressDisplayFactory SetSaveProgressDisplayFactory(SaveProgressDisplayFactory pFactory);

// One write's progress from 0 to 99, shown from construction to destruction.
class CSaveProgress
{
public:
    CSaveProgress();
    ~CSaveProgress();
    CSaveProgress(const CSaveProgress&) = delete;
    CSaveProgress& operator=(const CSaveProgress&) = delete;

    void SetPos(int nPos);

private:
    std::unique_ptr<CSaveProgressDisplay> m_pDisplay;
};
