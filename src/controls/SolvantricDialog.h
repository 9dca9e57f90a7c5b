#pragma once
// The base of the program's fixed-size dialogs: the display name as title, the help page
// behind Help, F1 and the caption's "?", the dialog's trace in the message log, and a trap
// that turns an exception inside a message into an error report instead of an end.

#include "afx/afxwin.h"

class CSolvantricDialog : public CDialog
{
public:
    CSolvantricDialog(UINT nIDTemplate, int nNameStringId, CString strHelpPage, CWnd* pParentWnd);
    ~CSolvantricDialog() override = default;

    INT_PTR DoModal() override;
    virtual void OnHelpButton();
    virtual void ShowHelp();

    const CString& GetName() const { return m_strName; }
    int GetNameStringId() const { return m_nNameStringId; }
    const CString& GetHelpPage() const { return m_strHelpPage; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
    afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);

    CString m_strName;
    int m_nNameStringId;
    CString m_strHelpPage;
    CString m_strHelpReason;

    DECLARE_MESSAGE_MAP()
};

// What both dialog bases share.
namespace DlgBase {
// The text as a query value: its UTF-8 bytes, all but letters, digits and "-._~" escaped.
CString EncodeQueryValue(const CString& strText);
// The page with "?type=dlg&reason=" and the encoded reason, unless the page has a query.
CString HelpAddress(const CString& strPage, const CString& strReason);
// Opens the page through the application's help page opener (nothing without one); a page
// kept by a failed validation is opened first.
void OpenHelp(const CString& strAddress);
// Records the opening or the closing of a dialog in the last-commands text.
void RecordOpen(const CString& strName);
void RecordClose(INT_PTR nResult);
// True when the exception of this message is reported, false when it is dropped.
bool ReportsMessageException(UINT message, WPARAM wParam);
// Reports (unless dropped) and deletes what a message of the named dialog threw; with
// bCommandParts the message's code and id are written apart.
void ReportMessageException(const CString& strName, UINT message, WPARAM wParam, bool bCommandParts, CException* e);
} // namespace DlgBase
