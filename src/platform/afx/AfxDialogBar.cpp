// The dialog bar: a bar window holding a template's controls.
#include "afx/AfxDialogBar.h"

#include "afx/AfxDialog.h"
#include "afx/AfxDialogPrivate.h"
#include "afx/AfxFrame.h"
#include "afx/AfxWndPrivate.h"
#include "res/DialogTemplates.h"

#include <QMainWindow>
#include <QToolBar>
#include <QWidget>

IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

CDialogBar::CDialogBar() = default;

CDialogBar::~CDialogBar() = default;

QWidget* CDialogBar::CreateWidget(CREATESTRUCT&, QWidget* pParent)
{
    auto* pMain = qobject_cast<QMainWindow*>(pParent);
    if (!pMain)
        return new QWidget(pParent);
    // In a frame the page rides in a bar of the frame's side, which goes with the page.
    auto* pBar = new QToolBar(pMain);
    pBar->setFloatable(false);
    pBar->setMovable(false);
    pMain->addToolBar((m_dwStyle & CBRS_ALIGN_BOTTOM) ? Qt::BottomToolBarArea : Qt::TopToolBarArea, pBar);
    auto* pPage = new QWidget(pBar);
    pBar->addWidget(pPage);
    QObject::connect(pPage, &QObject::destroyed, pBar, &QObject::deleteLater);
    return pPage;
}

BOOL CDialogBar::Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID)
{
    return Create(pParentWnd, MAKEINTRESOURCE(nIDTemplate), nStyle, nID);
}

BOOL CDialogBar::Create(CWnd* pParentWnd, LPCTSTR lpszTemplateName, UINT nStyle, UINT nID)
{
    if (!IS_INTRESOURCE(lpszTemplateName))
        return FALSE;
    const auto nTemplate = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
    const res::DialogTemplate* pTemplate = res::FindDialogTemplate(nTemplate);
    if (!pTemplate)
        return FALSE;
    // Hidden until the controls are there, then shown as the style asks.
    if (!CreateBar(pParentWnd, nStyle & ~WS_VISIBLE, nID))
        return FALSE;
    if (!AfxCreateTemplateControls(this, nTemplate)) {
        DestroyWindow();
        return FALSE;
    }
    CRect rect(0, 0, pTemplate->cx, pTemplate->cy);
    AfxMapDialogRect(AfxGetDialogBaseUnits(AfxDialogTemplateFont(pTemplate->fontFace, pTemplate->pointSize)), &rect);
    m_sizeDefault = CSize(rect.Width(), rect.Height());
    if (QWidget* pWidget = AfxGetWidget(this))
        pWidget->setFixedSize(m_sizeDefault.cx, m_sizeDefault.cy);
    if (nStyle & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}

void CDialogBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    for (CWnd* pChild = GetWindow(GW_CHILD); pChild; pChild = pChild->GetWindow(GW_HWNDNEXT)) {
        const int nID = pChild->GetDlgCtrlID();
        if (nID <= 0 || nID == 0xFFFF)
            continue;
        CCmdUI state;
        state.m_pOther = pChild;
        state.m_nID = static_cast<UINT>(nID);
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

// The bar's own letters come first while the focus is in it; the others go on to the frame.
BOOL CDialogBar::PreTranslateMessage(MSG* pMsg)
{
    if (AfxDialogMnemonic(this, pMsg))
        return TRUE;
    return CControlBar::PreTranslateMessage(pMsg);
}

// The controls' commands go to the frame, as they do from a toolbar.
BOOL CDialogBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CControlBar::OnCommand(wParam, lParam))
        return TRUE;
    CWnd* pOwner = GetDockingFrame() ? static_cast<CWnd*>(GetDockingFrame()) : GetParent();
    if (!pOwner)
        return FALSE;
    pOwner->SendMessage(WM_COMMAND, wParam, lParam);
    return TRUE;
}
