// The fixed-size message dialogs for long texts in a scrolling field.
#include "controls/DlgMessages.h"

namespace {
// Both dialogs put their stored text into the same control id once the base has initialised the
// dialog, so each template used must contain it.
constexpr int kIdText = 1786;
}

CDlgMessageBox::CDlgMessageBox(int nTitleId, CString strText, CString strHelpPage, CWnd* pParentWnd)
    : CSolvantricDialog(2464, nTitleId, strHelpPage, pParentWnd), m_strText(strText)
{}

BOOL CDlgMessageBox::OnInitDialog()
{
    CSolvantricDialog::OnInitDialog();
    // Set directly instead of through data exchange, so closing the dialog never reads the field
    // back into m_strText.
    SetDlgItemText(kIdText, m_strText);
    return TRUE;
}

CDlgMessageBoxWithCancel::CDlgMessageBoxWithCancel(int nTitleId, CString strText, CString strHelpPage, int nTemplateId,
                                                   CWnd* pParentWnd)
    : CSolvantricDialog(UINT(nTemplateId), nTitleId, strHelpPage, pParentWnd), m_strText(strText)
{}

BOOL CDlgMessageBoxWithCancel::OnInitDialog()
{
    CSolvantricDialog::OnInitDialog();
    SetDlgItemText(kIdText, m_strText);
    return TRUE;
}
