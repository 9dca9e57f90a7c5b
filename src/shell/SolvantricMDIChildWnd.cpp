// The base of the document child frames.
#include "shell/SolvantricMDIChildWnd.h"

#include "afx/AfxDocument.h"

// Keeps a child frame's title in step with its document and view, and gives new children their
// starting size. SetViewTitle and the title command end in OnUpdateFrameTitle, which builds the
// text and then lets the main frame refresh its own. A child counts as the first when the main
// frame has no active one.
IMPLEMENT_DYNCREATE(CSolvantricMDIChildWnd, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CSolvantricMDIChildWnd, CMDIChildWnd)
    ON_COMMAND(kUpdateFrameTitleCommand, DoUpdateFrameTitle)
END_MESSAGE_MAP()

CString CSolvantricMDIChildWnd::ShortenTitle(const CString& strText)
{
    return strText.GetLength() > 20 ? strText.Left(20) + _T("...") : strText;
}

void CSolvantricMDIChildWnd::SetViewTitle(const CString& strTitle)
{
    m_strViewTitle = strTitle;
    OnUpdateFrameTitle(TRUE);
}

void CSolvantricMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    if ((GetStyle() & FWS_ADDTOTITLE) && bAddToTitle) {
        CDocument* pDoc = GetActiveDocument();
        CString strText = ShortenTitle(pDoc ? pDoc->GetTitle() : GetTitle());
        const bool bModified = pDoc && pDoc->IsModified();
        // With document "Trip", view "Map" and unsaved changes, a single window reads "Trip*", the
        // first of several "Trip:Map*" and the second "Trip:Map".
        if (m_nWindow > 0) {
            // Cutting twice does no harm: a shortened text has 23 characters and is cut back to
            // the same 20 and "...".
            m_strViewTitle = ShortenTitle(m_strViewTitle);
            strText += _T(":") + m_strViewTitle;
            // Only the first of the document's windows carries the mark.
            if (m_nWindow == 1 && bModified)
                strText += _T("*");
        } else if (bModified)
            strText += _T("*");
        SetWindowText(strText);
    }
    if (CMDIFrameWnd* pFrame = GetMDIFrame())
        pFrame->OnUpdateFrameTitle(bAddToTitle);
}

void CSolvantricMDIChildWnd::DoUpdateFrameTitle()
{
    OnUpdateFrameTitle(TRUE);
}

BOOL CSolvantricMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CMDIChildWnd::PreCreateWindow(cs))
        return FALSE;
    auto* pFrame = DYNAMIC_DOWNCAST(CMDIFrameWnd, CWnd::FromHandlePermanent(cs.hwndParent));
    if (!pFrame)
        return TRUE;
    BOOL bMaximized = FALSE;
    const bool bFirst = pFrame->MDIGetActive(&bMaximized) == nullptr;
    CWnd* pClient = CWnd::FromHandlePermanent(pFrame->m_hWndMDIClient);
    if ((bFirst || bMaximized) && pClient) {
        CRect rect;
        pClient->GetClientRect(&rect);
        // The client area is empty while the frame is minimised; the default size then stands.
        if (!rect.IsRectEmpty()) {
            cs.x = cs.y = 0;
            cs.cx = rect.Width();
            cs.cy = rect.Height();
        }
    }
    return TRUE;
}

void CSolvantricMDIChildWnd::ActivateFrame(int nCmdShow)
{
    CMDIFrameWnd* pFrame = GetMDIFrame();
    if (pFrame && !pFrame->MDIGetActive())
        nCmdShow = SW_SHOWMAXIMIZED;
    CMDIChildWnd::ActivateFrame(nCmdShow);
}

void CSolvantricMDIChildWnd::RequestCloseView(CView* /*pView*/)
{
    // Posted, not sent, so the view that asks can finish its own handler before the close destroys
    // it.
    PostMessage(WM_CLOSE);
}
