#pragma once
// What the data objects ask of the application's windows: opening a link found in data,
// the update notices to the main frame and the tracking of shortcut menus. The application
// installs CSolvantricShellServices at start-up; until then links are not opened, notices
// go nowhere and menus choose nothing.

#include "afx/afx.h"

class CTerraDoc;
class CSolvantricMenu;

class CShellServices
{
public:
    virtual ~CShellServices() = default;

    // Opens a link in the user's browser or through the shell, asking first where the
    // host or folder is not trusted; a relative path needs a saved document.
    virtual void LaunchLink(const CString& strLink, CTerraDoc* pDoc) = 0;
    // Posts a message to the main frame window (0x8001: an update hint for the views of the
    // active document).
    virtual void PostToMainFrame(UINT nMessage, WPARAM wParam, LPARAM lParam) = 0;
    // Shows the menu at the screen point and returns the chosen command id, 0 for none.
    virtual UINT TrackPopupMenu(const CSolvantricMenu& menu, CPoint ptScreen) = 0;
    // Sends the command through the main frame's command routing.
    virtual void RouteCommand(UINT nCommandId) = 0;
};

// The services over the application object and its main frame.
class CSolvantricShellServices : public CShellServices
{
public:
    void LaunchLink(const CString& strLink, CTerraDoc* pDoc) override;
    void PostToMainFrame(UINT nMessage, WPARAM wParam, LPARAM lParam) override;
    UINT TrackPopupMenu(const CSolvantricMenu& menu, CPoint ptScreen) override;
    void RouteCommand(UINT nCommandId) override;
};

// Returns the previous services.
CShellServices* SetShellServices(CShellServices* pServices);
CShellServices* GetShellServices();
