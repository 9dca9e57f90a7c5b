/*
 * Drives an MDI main frame through opening, activating, maximising and closing children, and
 * checks the documents, titles, menus and command routing that result. The fixtures build the
 * application through MdiFixture::Start, and the tests let the event loop run after most changes
 * before they look at the windows. Document lifetimes are followed through the shared count of
 * live CTestDoc objects, compared with its value after the start. Where the window classes do not
 * show enough, the tests look at the Qt widgets behind them. The last test stands apart and checks
 * the icons of the application style without any frame.
 */
#include "FrameTestSupport.h"
#include "afx/AfxCtrl.h"
#include "afx/AfxStyle.h"

#include <QComboBox>
#include <QEvent>
#include <QIcon>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The widget behind a window, from the stand-in's inside.
QWidget* AfxGetWidget(const CWnd* pWnd);

namespace {

// A document and a view that each take one command, so that routing can be seen.
class CRoutedDoc : public CTestDoc
{
    DECLARE_DYNCREATE(CRoutedDoc)
public:
    int m_nReceive = 0;
    // The view handles 4699 too, so this count stays 0 as long as the active view is asked first.
    int m_nPaste = 0;
    void OnReceive() { ++m_nReceive; }
    void OnPaste() { ++m_nPaste; }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CRoutedDoc, CTestDoc)
BEGIN_MESSAGE_MAP(CRoutedDoc, CTestDoc)
    ON_COMMAND(4734, OnReceive)
    ON_COMMAND(4699, OnPaste)
END_MESSAGE_MAP()

class CRoutedView : public CTestView
{
    DECLARE_DYNCREATE(CRoutedView)
public:
    int m_nPaste = 0;
    void OnPaste() { ++m_nPaste; }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CRoutedView, CTestView)
BEGIN_MESSAGE_MAP(CRoutedView, CTestView)
    ON_COMMAND(4699, OnPaste)
END_MESSAGE_MAP()

// Counts the title changes a window is told of.
class CTitleChanges : public QObject
{
public:
    // Qt removes an event filter when the filter object is destroyed, so a counter declared in a
    // block stops counting at the end of that block.
    explicit CTitleChanges(QWidget* pWidget) { pWidget->installEventFilter(this); }
    int m_nChanges = 0;

protected:
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::WindowTitleChange)
            ++m_nChanges;
        // Returning false passes the event on, so the watched window behaves as it would without
        // the counter.
        return false;
    }
};

class MdiFrameTest : public MdiFixture
{
protected:
    void SetUp() override
    {
        Start(new CMultiDocTemplate(kTemplateResource, RUNTIME_CLASS(CRoutedDoc), RUNTIME_CLASS(CMDIChildWnd),
                                    RUNTIME_CLASS(CRoutedView)),
              new CMDIFrameWnd);
        // Taken after Start, so that documents alive by then do not count as ones a test made.
        m_nLiveBefore = CTestDoc::s_nLive;
    }

    // Goes by the first view, so a document shown in several windows gives the frame of the first.
    // The result is null for a document without views or a frame of another class.
    static CMDIChildWnd* FrameOf(CDocument* pDoc)
    {
        POSITION pos = pDoc->GetFirstViewPosition();
        return pos ? DYNAMIC_DOWNCAST(CMDIChildWnd, pDoc->GetNextView(pos)->GetParentFrame()) : nullptr;
    }

    static CString TextOf(CWnd* pWnd)
    {
        CString strText;
        pWnd->GetWindowText(strText);
        return strText;
    }

    int m_nLiveBefore = 0;
};

TEST_F(MdiFrameTest, FileNewMakesANumberedDocumentInItsOwnChildFrame)
{
    m_pApp->OnFileNew();
    m_pApp->OnFileNew();
    AfxTestProcessEvents();
    ASSERT_EQ(m_pApp->GetOpenDocumentCount(), 2);

    POSITION pos = m_pTemplate->GetFirstDocPosition();
    CDocument* pFirst = m_pTemplate->GetNextDoc(pos);
    CDocument* pSecond = m_pTemplate->GetNextDoc(pos);
    EXPECT_EQ(pFirst->GetTitle(), CString(u"Untitled1"));
    EXPECT_EQ(pSecond->GetTitle(), CString(u"Untitled2"));

    for (CDocument* pDoc : {pFirst, pSecond}) {
        std::vector<CTestView*> views = ViewsOf(pDoc);
        ASSERT_EQ(views.size(), 1u);
        EXPECT_EQ(views[0]->m_nInitialUpdates, 1);
        CMDIChildWnd* pChild = FrameOf(pDoc);
        ASSERT_NE(pChild, nullptr);
        EXPECT_EQ(pChild->GetActiveView(), views[0]);
        EXPECT_EQ(pChild->GetMDIFrame(), m_pFrame);
        EXPECT_EQ(TextOf(pChild), pDoc->GetTitle());
    }
    // The child made last is the active one, and the main frame's active document follows it.
    EXPECT_EQ(m_pFrame->MDIGetActive(), FrameOf(pSecond));
    EXPECT_EQ(m_pFrame->GetActiveDocument(), pSecond);
}

TEST_F(MdiFrameTest, OpeningAnOpenPathActivatesItsFrameInsteadOfAnotherCopy)
{
    CDocument* pAlps = m_pApp->OpenDocumentFile(u"/data/trips/alps.gpx");
    CDocument* pCoast = m_pApp->OpenDocumentFile(u"/data/trips/coast.gpx");
    ASSERT_NE(pAlps, nullptr);
    ASSERT_NE(pCoast, nullptr);
    AfxTestProcessEvents();
    EXPECT_EQ(m_pFrame->MDIGetActive(), FrameOf(pCoast));
    EXPECT_EQ(TextOf(FrameOf(pAlps)), CString(u"alps.gpx"));

    // The ".." step resolves to /data/trips/alps.gpx, which is open already. The same document
    // must come back, the count must stay at 2, and the frame of alps must come in front of that
    // of coast.
    EXPECT_EQ(m_pApp->OpenDocumentFile(u"/data/other/../trips/alps.gpx"), pAlps);
    AfxTestProcessEvents();
    EXPECT_EQ(m_pApp->GetOpenDocumentCount(), 2);
    EXPECT_EQ(m_pFrame->MDIGetActive(), FrameOf(pAlps));
    EXPECT_EQ(m_pFrame->GetActiveDocument(), pAlps);
}

TEST_F(MdiFrameTest, AFileThatDoesNotOpenLeavesNeitherDocumentNorFrame)
{
    // A name that starts with "bad" makes CTestDoc::OnOpenDocument return FALSE, by which time a
    // document has been made. The live count shows that it was deleted and not merely left off the
    // list.
    EXPECT_EQ(m_pApp->OpenDocumentFile(u"/data/trips/bad.gpx"), nullptr);
    AfxTestProcessEvents();
    EXPECT_EQ(m_pApp->GetOpenDocumentCount(), 0);
    EXPECT_EQ(CTestDoc::s_nLive, m_nLiveBefore);
    EXPECT_EQ(m_pFrame->MDIGetActive(), nullptr);
}

TEST_F(MdiFrameTest, AnOpenThatThrowsTakesItsNewFrameAndDocumentAway)
{
    CFileException* pThrown = nullptr;
    try {
        m_pApp->OpenDocumentFile(u"/data/trips/throw.gpx");
    } catch (CFileException* e) {
        // MFC exceptions are thrown as pointers, and whoever catches one has to release it with
        // Delete. The pointer is kept past the handler so that a call that throws nothing fails
        // the assertion below instead of passing unnoticed.
        pThrown = e;
    }
    ASSERT_NE(pThrown, nullptr);
    pThrown->Delete();
    AfxTestProcessEvents();
    EXPECT_EQ(m_pApp->GetOpenDocumentCount(), 0);
    EXPECT_EQ(CTestDoc::s_nLive, m_nLiveBefore);
    EXPECT_EQ(m_pFrame->MDIGetActive(), nullptr);
}

TEST_F(MdiFrameTest, UpdateAllViewsReachesEveryViewButTheSender)
{
    m_pApp->OnFileNew();
    POSITION pos = m_pTemplate->GetFirstDocPosition();
    CDocument* pDoc = m_pTemplate->GetNextDoc(pos);
    // Two more windows on the same document, as Window New makes them.
    for (int i = 0; i < 2; ++i) {
        // The new frame gets its own view on the same document. With more than one window the
        // titles take a number after a colon, so the three frames run from "Untitled1:1" to
        // "Untitled1:3".
        CFrameWnd* pOther = m_pTemplate->CreateNewFrame(pDoc, FrameOf(pDoc));
        ASSERT_NE(pOther, nullptr);
        m_pTemplate->InitialUpdateFrame(pOther, pDoc);
    }
    AfxTestProcessEvents();
    std::vector<CTestView*> views = ViewsOf(pDoc);
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(TextOf(views[0]->GetParentFrame()), CString(u"Untitled1:1"));
    EXPECT_EQ(TextOf(views[2]->GetParentFrame()), CString(u"Untitled1:3"));

    // Updates recorded while the windows were being set up would spoil the counts below.
    for (CTestView* pView : views)
        pView->m_updates.clear();
    // Only the address of the hint matters: the views store the pointer, and the test compares it
    // while the object is still alive. A document serves because it is a CObject.
    CTestDoc hint;
    pDoc->UpdateAllViews(views[1], 73, &hint);
    EXPECT_TRUE(views[1]->m_updates.empty());
    for (CTestView* pView : {views[0], views[2]}) {
        ASSERT_EQ(pView->m_updates.size(), 1u);
        EXPECT_EQ(pView->m_updates[0].pSender, views[1]);
        EXPECT_EQ(pView->m_updates[0].lHint, 73);
        EXPECT_EQ(pView->m_updates[0].pHint, &hint);
    }
}

TEST_F(MdiFrameTest, TheMenuBarIsTheTemplatesWhileAChildIsActive)
{
    CMenu* pOwnMenu = m_pFrame->GetMenu();
    ASSERT_NE(pOwnMenu, nullptr);
    // The count takes in top-level items only: the frame's own menu has File, the template's has
    // File and View.
    EXPECT_EQ(pOwnMenu->GetMenuItemCount(), 1u);
    ASSERT_NE(m_pTemplate->m_pMenuShared, nullptr);

    m_pApp->OnFileNew();
    AfxTestProcessEvents();
    ASSERT_NE(m_pFrame->GetMenu(), nullptr);
    // The handles are compared, not the CMenu objects that wrap them, because what matters is
    // which menu is shown.
    EXPECT_EQ(m_pFrame->GetMenu()->GetSafeHmenu(), m_pTemplate->m_pMenuShared->GetSafeHmenu());
    EXPECT_EQ(m_pFrame->GetMenu()->GetMenuItemCount(), 2u);

    m_pApp->CloseAllDocuments(FALSE);
    AfxTestProcessEvents();
    EXPECT_EQ(m_pFrame->MDIGetActive(), nullptr);
    ASSERT_NE(m_pFrame->GetMenu(), nullptr);
    EXPECT_EQ(m_pFrame->GetMenu()->GetSafeHmenu(), pOwnMenu->GetSafeHmenu());
}

TEST_F(MdiFrameTest, ANewChildFollowsAMaximisedActiveChild)
{
    m_pApp->OnFileNew();
    AfxTestProcessEvents();
    CMDIChildWnd* pFirst = m_pFrame->MDIGetActive();
    ASSERT_NE(pFirst, nullptr);
    // Starts as the opposite of the expected answer, so the check passes only if MDIGetActive
    // writes to it.
    BOOL bMaximized = TRUE;
    m_pFrame->MDIGetActive(&bMaximized);
    EXPECT_FALSE(bMaximized);

    // The size has to be read before the child is maximised, since it is what the restored child
    // is compared with later.
    CRect rcNormal;
    pFirst->GetWindowRect(&rcNormal);
    pFirst->ActivateFrame(SW_SHOWMAXIMIZED);
    AfxTestProcessEvents();
    m_pFrame->MDIGetActive(&bMaximized);
    EXPECT_TRUE(bMaximized);

    m_pApp->OnFileNew();
    AfxTestProcessEvents();
    CMDIChildWnd* pSecond = m_pFrame->MDIGetActive(&bMaximized);
    EXPECT_NE(pSecond, pFirst);
    EXPECT_TRUE(bMaximized);
    // The one it replaced is restored behind it, at its size from before.
    EXPECT_FALSE(pFirst->IsZoomed());
    EXPECT_TRUE(pFirst->IsWindowVisible());
    CRect rcRestored;
    pFirst->GetWindowRect(&rcRestored);
    EXPECT_EQ(rcRestored.Size(), rcNormal.Size());

    // Going back to it maximises it in its turn, and restores the new one.
    m_pFrame->MDIActivate(pFirst);
    AfxTestProcessEvents();
    EXPECT_EQ(m_pFrame->MDIGetActive(&bMaximized), pFirst);
    EXPECT_TRUE(bMaximized);
    EXPECT_FALSE(pSecond->IsZoomed());
}

TEST_F(MdiFrameTest, ClosingTheMaximisedChildLeavesTheNextMaximisedAndTheTitleNamesTheChildOnce)
{
    // Copies the title into a standard string, which can be compared with literals and searched by
    // prefix.
    auto Title = [this] { return std::u16string(TextOf(m_pFrame).GetString()); };
    m_pFrame->SetTitle(u"FrameTest");
    m_pApp->OnFileNew();
    AfxTestProcessEvents();
    CMDIChildWnd* pFirst = m_pFrame->MDIGetActive();
    ASSERT_NE(pFirst, nullptr);
    // A child of normal size is named plainly after the frame's title; once it is maximised its
    // name stands in brackets.
    EXPECT_EQ(Title(), std::u16string(u"FrameTest - Untitled1"));
    pFirst->MDIMaximize();
    AfxTestProcessEvents();
    EXPECT_EQ(Title(), std::u16string(u"FrameTest - [Untitled1]"));
    m_pApp->OnFileNew();
    AfxTestProcessEvents();
    CMDIChildWnd* pSecond = m_pFrame->MDIGetActive();
    ASSERT_NE(pSecond, pFirst);
    EXPECT_EQ(Title(), std::u16string(u"FrameTest - [Untitled2]"));
    {
        // Asked again, the frame keeps a title that names the child already: each change of
        // it goes to the window system.
        CTitleChanges changes(AfxGetWidget(m_pFrame));
        pSecond->OnUpdateFrameTitle(TRUE);
        m_pFrame->OnUpdateFrameTitle(TRUE);
        AfxTestProcessEvents();
        EXPECT_EQ(changes.m_nChanges, 0);
        EXPECT_EQ(Title(), std::u16string(u"FrameTest - [Untitled2]"));
    }

    // Closing the active maximised child has to hand on both the activation and the maximised
    // state to the first one, which had been restored when the second took its place.
    pSecond->SendMessage(WM_CLOSE);
    AfxTestProcessEvents();
    BOOL bMaximized = FALSE;
    ASSERT_EQ(m_pFrame->MDIGetActive(&bMaximized), pFirst);
    EXPECT_TRUE(bMaximized);
    EXPECT_EQ(Title(), std::u16string(u"FrameTest - [Untitled1]"));
    // The child fills the area, and its view fills the child.
    CRect rcArea;
    CRect rcChild;
    CRect rcView;
    CWnd::FromHandle(m_pFrame->m_hWndMDIClient)->GetClientRect(&rcArea);
    pFirst->GetWindowRect(&rcChild);
    pFirst->GetActiveView()->GetWindowRect(&rcView);
    EXPECT_EQ(rcChild.Size(), rcArea.Size());
    // The child must match the area exactly, but the view may lose some room to what surrounds it,
    // so three quarters is enough: in an area 400 high the view must be at least 300.
    EXPECT_GE(rcView.Height(), rcArea.Height() * 3 / 4);
    EXPECT_GE(rcView.Width(), rcArea.Width() * 3 / 4);

    pFirst->MDIRestore();
    AfxTestProcessEvents();
    EXPECT_EQ(Title(), std::u16string(u"FrameTest - Untitled1"));
}

TEST_F(MdiFrameTest, TheMenuBarHoldsTheControlsOfTheMaximisedChildAlone)
{
    auto Title = [this] { return std::u16string(TextOf(m_pFrame).GetString()); };
    // The corner widgets can be seen only through Qt, so the test needs the real main window and
    // its menu bar. Both casts give null if the widget is of another kind, and the test then
    // stops.
    auto* pMain = dynamic_cast<QMainWindow*>(AfxGetWidget(m_pFrame));
    ASSERT_NE(pMain, nullptr);
    auto* pBar = dynamic_cast<QMenuBar*>(pMain->menuWidget());
    ASSERT_NE(pBar, nullptr);
    // Compares the widgets in the bar's two corners with those of the given child, so controls
    // left over from another child fail the check. An assertion that fails in here ends only this
    // lambda, and the trace text tells which step it was.
    auto ExpectControlsOf = [&](CMDIChildWnd* pChild, const char* pszWhen) {
        SCOPED_TRACE(pszWhen);
        auto* pSub = dynamic_cast<QMdiSubWindow*>(AfxGetWidget(pChild));
        ASSERT_NE(pSub, nullptr);
        ASSERT_TRUE(pSub->isMaximized());
        ASSERT_NE(pSub->maximizedButtonsWidget(), nullptr);
        ASSERT_NE(pSub->maximizedSystemMenuIconWidget(), nullptr);
        EXPECT_EQ(pBar->cornerWidget(Qt::TopRightCorner), pSub->maximizedButtonsWidget());
        EXPECT_EQ(pBar->cornerWidget(Qt::TopLeftCorner), pSub->maximizedSystemMenuIconWidget());
        // isVisibleTo asks whether the widget would show if the bar did, so the answer does not
        // depend on the bar itself being on screen.
        EXPECT_TRUE(pSub->maximizedButtonsWidget()->isVisibleTo(pBar));
        EXPECT_TRUE(pSub->maximizedSystemMenuIconWidget()->isVisibleTo(pBar));
    };
    m_pFrame->SetTitle(u"FrameTest");
    std::vector<CMDIChildWnd*> children;
    for (int i = 1; i <= 4; ++i) {
        m_pApp->OnFileNew();
        AfxTestProcessEvents();
        children.push_back(m_pFrame->MDIGetActive());
        // Only the first child is maximised by hand; the later ones must take over the state from
        // the child they replace.
        if (i == 1) {
            children.front()->MDIMaximize();
            AfxTestProcessEvents();
        }
        ExpectControlsOf(children.back(), "a new child in the place of the maximised one");
        // Builds the number from a single digit, which holds for up to nine children: i = 3 gives
        // "FrameTest - [Untitled3]".
        EXPECT_EQ(Title(), u"FrameTest - [Untitled" + std::u16string(1, char16_t(u'0' + i)) + u"]");
    }

    m_pFrame->MDIActivate(children[1]);
    AfxTestProcessEvents();
    ExpectControlsOf(children[1], "an earlier child activated again");
    EXPECT_EQ(Title(), std::u16string(u"FrameTest - [Untitled2]"));

    // The pointer children[1] must not be used after this close. The loop at the end of the test
    // therefore takes the first and the last child.
    children[1]->SendMessage(WM_CLOSE);
    AfxTestProcessEvents();
    CMDIChildWnd* pNext = m_pFrame->MDIGetActive();
    ASSERT_NE(pNext, nullptr);
    ExpectControlsOf(pNext, "the child left in front by a close");

    pNext->MDIRestore();
    AfxTestProcessEvents();
    EXPECT_EQ(pBar->cornerWidget(Qt::TopRightCorner), nullptr);
    EXPECT_EQ(pBar->cornerWidget(Qt::TopLeftCorner), nullptr);
    // Finding the text at position 0 makes this a test of the beginning. The number is left open
    // because it depends on which child came forward, but a bracket before the name would fail it.
    EXPECT_EQ(Title().rfind(u"FrameTest - Untitled", 0), 0u) << AfxStringToUtf8(TextOf(m_pFrame));
    for (CMDIChildWnd* pChild : {children[0], children[3]}) {
        pChild->MDIMaximize();
        AfxTestProcessEvents();
        ExpectControlsOf(pChild, "a restored child maximised again");
    }
}

TEST_F(MdiFrameTest, ClosingTheLastFrameOfADocumentDeletesIt)
{
    m_pApp->OnFileNew();
    AfxTestProcessEvents();
    EXPECT_EQ(CTestDoc::s_nLive, m_nLiveBefore + 1);
    CMDIChildWnd* pChild = m_pFrame->MDIGetActive();
    ASSERT_NE(pChild, nullptr);
    // This is the document's only frame, so closing it has to close the document as well and bring
    // the live count back to where it was.
    pChild->SendMessage(WM_CLOSE);
    AfxTestProcessEvents();
    EXPECT_EQ(CTestDoc::s_nLive, m_nLiveBefore);
    EXPECT_EQ(m_pApp->GetOpenDocumentCount(), 0);
    EXPECT_EQ(m_pFrame->MDIGetActive(), nullptr);
}

TEST_F(MdiFrameTest, CommandsReachTheActiveViewFirstThenItsDocument)
{
    m_pApp->OnFileNew();
    AfxTestProcessEvents();
    // The cast relies on the template in SetUp, which makes CRoutedDoc documents and CRoutedView
    // views.
    auto* pDoc = static_cast<CRoutedDoc*>(m_pFrame->GetActiveDocument());
    ASSERT_NE(pDoc, nullptr);
    auto* pView = static_cast<CRoutedView*>(ViewsOf(pDoc)[0]);

    // Both the view and the document handle 4699, and the view, asked first, ends the search. Only
    // the document handles 4734, so that one has to travel on past the view.
    m_pFrame->SendMessage(WM_COMMAND, 4699, 0);
    m_pFrame->SendMessage(WM_COMMAND, 4734, 0);
    EXPECT_EQ(pView->m_nPaste, 1);
    EXPECT_EQ(pDoc->m_nPaste, 0);
    EXPECT_EQ(pDoc->m_nReceive, 1);
}

// The WM_COMMAND messages the main frame is sent, by their wParam.
class CCommandRecordingFrame : public CMDIFrameWnd
{
public:
    std::vector<WPARAM> m_commands;

    // Records the message before the base class handles it, so commands that nobody carries out
    // are noted too.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        m_commands.push_back(wParam);
        return CMDIFrameWnd::OnCommand(wParam, lParam);
    }
};

class ControlsOfAClosedChildTest : public MdiFixture
{
protected:
    void SetUp() override
    {
        // The recorder is the same object as m_pFrame, kept under its own type so that the test
        // can reach m_commands. MdiFixture::TearDown destroys its window through m_pFrame.
        m_pRecorder = new CCommandRecordingFrame;
        Start(new CMultiDocTemplate(kTemplateResource, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CMDIChildWnd),
                                    RUNTIME_CLASS(CTestView)),
              m_pRecorder);
    }

    CCommandRecordingFrame* m_pRecorder = nullptr;
};

// A closed child's controls live on until the event loop deletes them, and may still change
// meanwhile (a text set, a list closed up as it hides, the focus leaving): they tell no one.
// Above them only the MDI client is left, which would pass the change to the main frame as a
// command of its own id, a command without a text.
TEST_F(ControlsOfAClosedChildTest, TellTheMainFrameNothingOfLateChanges)
{
    m_pApp->OnFileNew();
    AfxTestProcessEvents();
    CMDIChildWnd* pChild = m_pFrame->MDIGetActive();
    ASSERT_NE(pChild, nullptr);
    CTestView* pView = ViewsOf(pChild->GetActiveDocument()).at(0);
    CEdit edit;
    CComboBox combo;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(0, 0, 100, 20), pView, 101));
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 30, 100, 120), pView, 102));
    combo.AddString(u"one");
    // A QPointer turns null when its widget is deleted, so the test can tell whether the widgets
    // still exist after the child is gone.
    QPointer<QLineEdit> pEdit = dynamic_cast<QLineEdit*>(AfxGetWidget(&edit));
    QPointer<QComboBox> pCombo = dynamic_cast<QComboBox*>(AfxGetWidget(&combo));
    ASSERT_FALSE(pEdit.isNull());
    ASSERT_FALSE(pCombo.isNull());

    // The event loop must not run between here and the late changes, or the widgets would be
    // deleted before they could change.
    pChild->MDIDestroy();
    ASSERT_EQ(m_pFrame->MDIGetActive(), nullptr);
    ASSERT_FALSE(pEdit.isNull()) << "the widgets go once the event loop turns";
    // Drops what was recorded during setup and destruction, so that only the late changes can fill
    // the list.
    m_pRecorder->m_commands.clear();
    // Setting the text makes the line edit signal a change, and the popup is opened and closed to
    // provoke the combo box in the same way.
    pEdit->setText(u"late"_qs);
    pCombo->showPopup();
    pCombo->hidePopup();
    EXPECT_EQ(m_pRecorder->m_commands, std::vector<WPARAM>());
}

} // namespace

namespace {

TEST(ApplicationStyleTest, ItsPicturesAreThoseOfThePlatformsStyleAndTheTitleBarsAreMadeOnce)
{
    std::unique_ptr<QStyle> pStyle(AfxNewApplicationStyle());
    auto* pProxy = dynamic_cast<QProxyStyle*>(pStyle.get());
    ASSERT_NE(pProxy, nullptr);
    // The base style belongs to the proxy and must not be deleted here.
    QStyle* pBase = pProxy->baseStyle();
    ASSERT_NE(pBase, nullptr);
    const struct
    {
        QStyle::StandardPixmap nIcon;
        // Marks the icons that must be made once and handed out again. For the others the test
        // asks only that the picture be right.
        bool bKept;
    } cases[] = {
        {QStyle::SP_TitleBarMenuButton, true},   {QStyle::SP_TitleBarMinButton, true},
        {QStyle::SP_TitleBarMaxButton, true},    {QStyle::SP_TitleBarCloseButton, true},
        {QStyle::SP_TitleBarNormalButton, true}, {QStyle::SP_TitleBarShadeButton, true},
        {QStyle::SP_DialogOkButton, false},      {QStyle::SP_MessageBoxWarning, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.nIcon));
        const QIcon first = pStyle->standardIcon(c.nIcon);
        const QIcon again = pStyle->standardIcon(c.nIcon);
        // The pictures are compared by their pixels, because two icons made separately have
        // different cache keys even when they look the same.
        EXPECT_EQ(first.pixmap(16, 16).toImage(), pBase->standardIcon(c.nIcon).pixmap(16, 16).toImage());
        // Two null icons would both give empty images and pass the check above, so whether there
        // is an icon at all is compared as well.
        EXPECT_EQ(first.isNull(), pBase->standardIcon(c.nIcon).isNull());
        // Equal cache keys mean that the second call returned the same icon data rather than a
        // fresh copy of the picture.
        if (c.bKept)
            EXPECT_EQ(first.cacheKey(), again.cacheKey());
    }
}

} // namespace
