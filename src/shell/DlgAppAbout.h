#pragma once
// The About box: the program's version and copyright line.

#include "controls/SolvantricDialog.h"

class CDlgAppAbout : public CSolvantricDialog
{
public:
    CDlgAppAbout(CString strHelpPage, CWnd* pParentWnd);
    ~CDlgAppAbout() override = default;

    const CString& GetGroupText() const { return m_strGroupText; }
    const CString& GetCopyright() const { return m_strCopyright; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CString m_strGroupText;
    CString m_strCopyright;
};
