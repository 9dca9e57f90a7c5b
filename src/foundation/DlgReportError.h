#pragma once
// The window of every error report: the stock error icon, the report's text in a read-only
// box (as tall as the screen allows, scrolling beyond) and one button that opens the
// report's help query and closes the window.

#include "afx/AfxCtrl.h"
#include "afx/AfxCursor.h"
#include "controls/ResizableSolvantricDialog.h"

class CDlgReportError : public CResizableSolvantricDialog
{
public:
    // The reports pass the title id 1045 and the template 2405; the help page is the
    // report's help query.
    CDlgReportError(int nTitleId, CString strMessage, CString strHelpPage, CWnd* pParentWnd, int nTemplateId = 2405);
    ~CDlgReportError() override = default;

    const CString& GetTitle() const { return m_strTitle; }
    const CString& GetMessage() const { return m_strMessage; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void FitTextHeight();

    CString m_strTitle;
    CString m_strMessage;
    CStatic m_wndIcon;
};

// Makes the report window the presenter of the error reports. Reports made on the calling
// thread (the user-interface thread) are shown; those of other threads stay in the message
// log and are not shown, since no window may be made there.
void InstallErrorReportDialog();
