#pragma once
// Fixed-size message dialogs for long texts: a read-only field that scrolls (or a static
// text), with OK, or OK and Cancel.

#include "controls/SolvantricDialog.h"

class CDlgMessageBox : public CSolvantricDialog
{
public:
    CDlgMessageBox(int nTitleId, CString strText, CString strHelpPage, CWnd* pParentWnd);

    CString m_strText;

protected:
    BOOL OnInitDialog() override;
};

class CDlgMessageBoxWithCancel : public CSolvantricDialog
{
public:
    // nTemplateId: 2468 for the scrolling field, 2470 for a static text.
    CDlgMessageBoxWithCancel(int nTitleId, CString strText, CString strHelpPage, int nTemplateId, CWnd* pParentWnd);

    CString m_strText;

protected:
    BOOL OnInitDialog() override;
};
