#pragma once
// The program's own application object on top of the shared one: its start-up and the
// guarded message loop.

#include "shell/SolvantricApp.h"

struct CGeocacheUser
{
    int m_nId = 0;
    CString m_strName;
};

class CQuorvelApp : public CSolvantricApp
{
public:
    CQuorvelApp() = default;

    BOOL InitInstance() override;
    int Run() override;
    // Adds this run's minutes to "Stats"\"Runtime Mins" and stores the uninstall line.
    void OnMainFrameClosing() override;
    void ApplyOneShotSettings();
    int GetGeocachingUserId() const { return m_geocachingUser.m_nId; }

private:
    CGeocacheUser m_geocachingUser;
};
