#pragma once
// The program's own application object on top of the shared one: its start-up and the
// guarded message loop.

#include "shell/ShellServices.h"
#include "shell/SolvantricApp.h"

#include <cstdio>

class CPropertySheet;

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
    // MFC's idle work, then one tile download step; the map folder is made ready at the first pass.
    BOOL OnIdle(LONG lCount) override;
    // Ends the tile downloads, adds this run's minutes to "Stats"\"Runtime Mins" and stores the uninstall line.
    void OnMainFrameClosing() override;
    void ApplyOneShotSettings();
    // On the first run: the maker's welcome page with the user's country and receiver.
    void OpenWelcomePage();
    // The program-information block of a report file (the log's extra writer).
    static void WriteProgramInformation(FILE* pFile);
    int GetGeocachingUserId() const { return m_geocachingUser.m_nId; }
    CGeocacheUser& GetGeocachingUser() { return m_geocachingUser; }

    // Opens a page of the maker's site with the build's reference code.
    void OpenMakerPage(LPCTSTR lpszPage);
    // The Preferences sheet, modal; IDOK or IDCANCEL.
    virtual INT_PTR RunPreferencesSheet(CPropertySheet& sheet);

protected:
    afx_msg void OnAppAbout();
    afx_msg void OnAppPreferences();
    afx_msg void OnSpecialOffers();
    afx_msg void OnHomePage();
    afx_msg void OnTellAFriend();
    DECLARE_MESSAGE_MAP()

private:
    bool m_bMapFolderChecked = false;

    CGeocacheUser m_geocachingUser;
    CSolvantricShellServices m_shellServices;
};
