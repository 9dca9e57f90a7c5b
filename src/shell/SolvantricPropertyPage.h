#pragma once
// The base of every preference page and the sheet that shows one page on its own. A page
// opens its help page on F1, on WM_COMMANDHELP and on the caption's "?", records itself in
// the message log and the last-command help list, and reports an exception thrown while it
// handles a message instead of letting it end the program.

#include "resizable/ResizablePage.h"

class CSolvantricPropertySheet : public CPropertySheet
{
public:
    // No parent window, the first page selected.
    explicit CSolvantricPropertySheet(UINT nIDCaption);
    ~CSolvantricPropertySheet() override = default;

    BOOL PreTranslateMessage(MSG* pMsg) override;
};

class CSolvantricPropertyPage : public CResizablePage
{
public:
    // The name string id is also the tab's caption; the name is its text without '&' and
    // without what follows a tab.
    CSolvantricPropertyPage(UINT nIDTemplate, UINT nNameStringId, CString strHelpPage);
    ~CSolvantricPropertyPage() override = default;

    // A page run as a dialog of its own; a page in a sheet never comes here.
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void ShowHelp();

    const CString& GetName() const { return m_strName; }
    int GetNameStringId() const { return m_nNameStringId; }
    const CString& GetHelpPage() const { return m_strHelpPage; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
    afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);

    CString m_strName;
    int m_nNameStringId;
    CString m_strHelpPage;
    // Set by a derived page; it goes into the help address unless the page has a query.
    CString m_strHelpReason;

    DECLARE_MESSAGE_MAP()
};
