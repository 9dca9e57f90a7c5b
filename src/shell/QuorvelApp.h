#pragma once
// The program's own application object on top of the shared one: its start-up and the
// guarded message loop.

#include "shell/ShellServices.h"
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
    ~CQuorvelApp() override;

    BOOL InitInstance() override;
    int Run() override;
    int ExitInstance() override;
    // Adds this run's minutes to "Stats"\"Runtime Mins" and stores the uninstall line.
    void OnMainFrameClosing() override;
    void ApplyOneShotSettings();
    // On the first run: the maker's welcome page with the user's country.
    void OpenWelcomePage();
    int GetGeocachingUserId() const { return m_geocachingUser.m_nId; }

protected:
    afx_msg void OnAppAbout();
    DECLARE_MESSAGE_MAP()

private:
    CGeocacheUser m_geocachingUser;
    CSolvantricShellServices m_shellServices;
};
