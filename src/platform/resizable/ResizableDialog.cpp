// A dialog whose controls follow its size.
#include "resizable/ResizableDialog.h"

// Ties the dialog's messages to the layout, grip, minimum size and saved rectangle. Creation fixes
// the minimum size, OnInitDialog restores the rectangle, each size change other than minimising
// rearranges the anchored controls, and showing the dialog finishes a pending restore. On
// destruction the rectangle is saved before the anchors go and the base class runs.
IMPLEMENT_DYNAMIC(CResizableDialog, CDialog)

BEGIN_MESSAGE_MAP(CResizableDialog, CDialog)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CResizableDialog::CResizableDialog() : m_bRectOnly(FALSE), m_bEnableSaveRestore(FALSE) {}

CResizableDialog::CResizableDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : CDialog(nIDTemplate, pParentWnd), m_bRectOnly(FALSE), m_bEnableSaveRestore(FALSE)
{}

void CResizableDialog::EnableSaveRestore(LPCTSTR pszSection, BOOL bRectOnly)
{
    m_strSection = pszSection;
    m_bRectOnly = bRectOnly;
    m_bEnableSaveRestore = TRUE;
    // Before the window exists nothing is loaded here; OnInitDialog does it later from the stored
    // section.
    if (GetSafeHwnd())
        LoadWindowRect(m_strSection, m_bRectOnly);
}

int CResizableDialog::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CDialog::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The template's size is the smallest the dialog may become.
    CRect rc;
    GetWindowRect(&rc);
    SetMinTrackSize(rc.Size());
    ShowSizeGrip(TRUE);
    return 0;
}

BOOL CResizableDialog::OnInitDialog()
{
    BOOL bResult = CDialog::OnInitDialog();
    if (m_bEnableSaveRestore)
        LoadWindowRect(m_strSection, m_bRectOnly);
    return bResult;
}

void CResizableDialog::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (nType != SIZE_MINIMIZED)
        ArrangeLayout();
}

void CResizableDialog::OnDestroy()
{
    // Saved first, while the window handle is still valid: without one SaveWindowRect just returns
    // FALSE.
    if (m_bEnableSaveRestore)
        SaveWindowRect(m_strSection, m_bRectOnly);
    RemoveAllAnchors();
    CDialog::OnDestroy();
}

void CResizableDialog::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CDialog::OnShowWindow(bShow, nStatus);
    if (bShow)
        FinishRestore();
}
