/*
 * Supplies what the frame tests share: a document whose file name decides how an open ends, a view
 * that records its updates, two small menus and the start and end of an MDI application. Start
 * registers the menus before it loads the frame, and TearDown closes the documents while the frame
 * still exists.
 */
#include "FrameTestSupport.h"

#include "res/MenuResources.h"

#include <cerrno>
#include <iterator>

IMPLEMENT_DYNCREATE(CTestDoc, CDocument)

int CTestDoc::s_nLive = 0;

BOOL CTestDoc::OnOpenDocument(LPCTSTR lpszPathName)
{
    CString strName(lpszPathName);
    // Without a slash ReverseFind gives -1, so Mid(0) keeps the whole name. "/data/trips/bad.gpx"
    // becomes "bad.gpx" and the open returns FALSE.
    strName = strName.Mid(strName.ReverseFind(_T('/')) + 1);
    if (strName.Left(5) == _T("throw"))
        CFileException::ThrowErrno(EACCES, lpszPathName);
    return strName.Left(3) != _T("bad");
}

IMPLEMENT_DYNCREATE(CTestView, CView)

void CTestView::OnInitialUpdate()
{
    ++m_nInitialUpdates;
}

void CTestView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    m_updates.push_back({pSender, lHint, pHint});
}

void RegisterTestMenus()
{
    using namespace res;
    // The first number is the depth: entries at 1 belong to the popup at 0 above them. The frame's
    // menu so has one top-level item and the template's has two.
    static const MenuItemRecord frameItems[] = {
        {0, kMenuPopup, 0, u"&File"},
        {1, 0, ID_FILE_NEW, u"&New\tCtrl+N"},
        {1, 0, ID_APP_EXIT, u"E&xit"},
    };
    static const MenuItemRecord templateItems[] = {
        {0, kMenuPopup, 0, u"&File"},     {1, 0, ID_FILE_NEW, u"&New\tCtrl+N"},
        {1, 0, ID_FILE_CLOSE, u"&Close"}, {0, kMenuPopup, 0, u"&View"},
        {1, 0, 4734, u"&Receive"},
    };
    RegisterMenu({kFrameResource, frameItems, std::size(frameItems)});
    RegisterMenu({kTemplateResource, templateItems, std::size(templateItems)});
}

std::vector<CTestView*> ViewsOf(CDocument* pDoc)
{
    std::vector<CTestView*> views;
    for (POSITION pos = pDoc->GetFirstViewPosition(); pos;)
        views.push_back(static_cast<CTestView*>(pDoc->GetNextView(pos)));
    return views;
}

void MdiFixture::Start(CMultiDocTemplate* pTemplate, CMDIFrameWnd* pFrame, int cx, int cy)
{
    RegisterTestMenus();
    m_pApp = std::make_unique<CWinApp>(u"FrameTest");
    m_pTemplate = pTemplate;
    if (pTemplate)
        m_pApp->AddDocTemplate(pTemplate);
    m_pFrame = pFrame;
    // A failed assertion leaves only Start; the calling SetUp goes on.
    ASSERT_TRUE(m_pFrame->LoadFrame(kFrameResource));
    m_pApp->m_pMainWnd = m_pFrame;
    if (cx > 0 && cy > 0)
        m_pFrame->MoveWindow(0, 0, cx, cy);
    m_pFrame->ShowWindow(SW_SHOW);
    AfxTestProcessEvents();
}

void MdiFixture::TearDown()
{
    // A test that never called Start has nothing to take down.
    if (!m_pApp)
        return;
    m_pApp->CloseAllDocuments(FALSE);
    // Without a main window the frame's end does not ask the loop to quit.
    m_pApp->m_pMainWnd = nullptr;
    if (m_pFrame && m_pFrame->GetSafeHwnd())
        m_pFrame->DestroyWindow();
    m_pApp.reset();
}
