// The file and folder dialogs answered through their hook, and the application's wait cursor.
#include "afx/AfxCmdTarget.h"
#include "afx/AfxFileDialog.h"
#include "platform/dlg/DialogTestSupport.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <vector>

namespace {
// The tests and the hook talk through these globals: a test sets the answer, runs a dialog, then
// reads the request it made. SetUp resets them.
AfxFileDialogRequest g_lastRequest;
std::vector<CString> g_answerPaths;
int g_nAnswerFilter = 0;
INT_PTR g_nAnswer = IDOK;

// Stands in for the user. The request is copied before it is changed, so g_lastRequest shows what
// the dialog asked and not what it was told. A g_nAnswerFilter of 0 leaves the requested filter
// index alone.
INT_PTR Answer(AfxFileDialogRequest& request)
{
    g_lastRequest = request;
    request.paths = g_answerPaths;
    if (g_nAnswerFilter)
        request.nFilterIndex = g_nAnswerFilter;
    return g_nAnswer;
}

class FileDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hook is global, so the one found here is kept and put back in TearDown for the tests
        // that follow.
        m_previous = AfxSetFileDialogHook(Answer);
        g_lastRequest = {};
        g_answerPaths.clear();
        g_nAnswerFilter = 0;
        g_nAnswer = IDOK;
    }
    void TearDown() override { AfxSetFileDialogHook(m_previous); }

    AfxFileDialogHook m_previous = nullptr;
};

std::vector<CString> AllPaths(const CFileDialog& dlg)
{
    std::vector<CString> paths;
    // GetNextPathName moves pos on and the loop ends when it becomes null; with no paths it is
    // null from the start.
    for (POSITION pos = dlg.GetStartPosition(); pos;)
        paths.push_back(dlg.GetNextPathName(pos));
    return paths;
}
} // namespace

TEST_F(FileDialogTest, AnOpenDialogAsksWithItsSettingsAndGivesThePathsInTheDialogsOrder)
{
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST,
                    u"GPS Exchange File (*.gpx)|*.gpx|Any|*.gpx;*.loc||");
    dlg.m_ofn.nFilterIndex = 2;
    dlg.m_ofn.lpstrTitle = u"Import";
    g_answerPaths = {u"/data/b.gpx", u"/data/a.gpx", u"/data/c.loc"};
    // The answer differs from the requested index 2, so the check at the end shows that the user's
    // filter is written back to m_ofn.
    g_nAnswerFilter = 1;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(g_lastRequest.bOpen);
    EXPECT_TRUE(g_lastRequest.bMultiple);
    EXPECT_FALSE(g_lastRequest.bFolder);
    EXPECT_EQ(g_lastRequest.strTitle, CString(u"Import"));
    EXPECT_EQ(g_lastRequest.strFilter, CString(u"GPS Exchange File (*.gpx)|*.gpx|Any|*.gpx;*.loc||"));
    EXPECT_EQ(g_lastRequest.nFilterIndex, 2);
    EXPECT_EQ(AllPaths(dlg), g_answerPaths);
    // GetPathName gives the first path as answered, not the first by name.
    EXPECT_EQ(dlg.GetPathName(), CString(u"/data/b.gpx"));
    EXPECT_EQ(dlg.GetFileName(), CString(u"b.gpx"));
    EXPECT_EQ(dlg.m_ofn.nFilterIndex, 1u);
}

TEST_F(FileDialogTest, CancelOrNoChoiceGivesNoPathAndKeepsTheFilter)
{
    // The two passes are a cancel that still carries a path and an OK that carries none. Both must
    // end as IDCANCEL, and the answered filter 3 must not replace the 1 set before.
    for (INT_PTR nAnswer : {IDCANCEL, IDOK}) {
        CFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT, u"A|*.a||");
        dlg.m_ofn.nFilterIndex = 1;
        g_nAnswer = nAnswer;
        g_answerPaths = nAnswer == IDOK ? std::vector<CString>{} : std::vector<CString>{u"/x.a"};
        g_nAnswerFilter = 3;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(AllPaths(dlg).empty());
        EXPECT_TRUE(dlg.GetPathName().IsEmpty());
        EXPECT_EQ(dlg.m_ofn.nFilterIndex, 1u);
    }
}

TEST_F(FileDialogTest, ASingleChoiceDialogGivesOnePathAndAFolderPickerOneFolder)
{
    CFileDialog single(TRUE);
    // Two paths are answered to a dialog that takes one, and only the first is kept.
    g_answerPaths = {u"/one.gpx", u"/two.gpx"};
    EXPECT_EQ(single.DoModal(), IDOK);
    EXPECT_FALSE(g_lastRequest.bMultiple);
    EXPECT_EQ(AllPaths(single), (std::vector<CString>{u"/one.gpx"}));

    CFileDialog save(FALSE, u"gpx", u"trip.gpx");
    g_answerPaths = {u"/home/trip.gpx"};
    EXPECT_EQ(save.DoModal(), IDOK);
    EXPECT_FALSE(g_lastRequest.bOpen);
    EXPECT_EQ(g_lastRequest.strFileName, CString(u"trip.gpx"));

    CFolderPickerDialog folder(u"/home/user");
    g_answerPaths = {u"/home/user/photos"};
    EXPECT_EQ(folder.DoModal(), IDOK);
    EXPECT_TRUE(g_lastRequest.bFolder);
    EXPECT_EQ(g_lastRequest.strInitialDir, CString(u"/home/user"));
    EXPECT_EQ(folder.GetFolderPath(), CString(u"/home/user/photos"));
    // The same object is run again, so a cancel must also clear the folder chosen the time before.
    g_nAnswer = IDCANCEL;
    EXPECT_EQ(folder.DoModal(), IDCANCEL);
    EXPECT_TRUE(folder.GetFolderPath().IsEmpty());
}

TEST(WaitCursorTest, DoWaitCursorNestsWithBeginAndEndOnOneCount)
{
    CWinApp& app = DlgTestApp();
    // The count is shared by the whole process, and the numbers below hold only if it starts at 0.
    ASSERT_EQ(CCmdTarget::GetWaitCursorCount(), 0);
    // The count goes 1, 2, 3 through either way of beginning, then EndWaitCursor and the first -1
    // bring it down to 1, and the next -1 to 0.
    app.DoWaitCursor(1);
    app.BeginWaitCursor();
    app.DoWaitCursor(1);
    EXPECT_EQ(CCmdTarget::GetWaitCursorCount(), 3);
    app.DoWaitCursor(0); // shows it again, counts nothing
    EXPECT_EQ(CCmdTarget::GetWaitCursorCount(), 3);
    app.EndWaitCursor();
    app.DoWaitCursor(-1);
    EXPECT_EQ(CCmdTarget::GetWaitCursorCount(), 1);
    app.DoWaitCursor(-1);
    EXPECT_EQ(CCmdTarget::GetWaitCursorCount(), 0);
    // One end too many changes nothing.
    app.DoWaitCursor(-1);
    EXPECT_EQ(CCmdTarget::GetWaitCursorCount(), 0);
}

// Patterns already named in the text are not added again, only written with blanks in place of
// semicolons: "(*.gpx;*.loc)" becomes "(*.gpx *.loc)". "Text" names none, so it becomes "Text
// (*.txt)". A list may end in one bar or two, and an empty one gives no names.
TEST(FileDialogFilterTest, EachEntryNamesItsPatternsOnce)
{
    const struct
    {
        const char16_t* filter;
        std::vector<CString> names;
    } cases[] = {
        {u"GPS Exchange File (*.gpx)|*.gpx|", {u"GPS Exchange File (*.gpx)"}},
        {u"GPS Files (*.gpx;*.loc)|*.gpx;*.loc|All Files|*||", {u"GPS Files (*.gpx *.loc)", u"All Files (*)"}},
        {u"Pictures (*.jpg *.png)|*.jpg;*.png|", {u"Pictures (*.jpg *.png)"}},
        {u"Text|*.txt|", {u"Text (*.txt)"}},
        {u"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AfxFileDialogFilterNames(c.filter), c.names) << AfxStringToUtf8(c.filter);
}

TEST(WaitCursorTest, WaitsOneAfterAnotherShowOneCursorThatGoesOnceTheEventsRun)
{
    CWinApp& app = DlgTestApp();
    // An earlier test's wait ends with the events.
    QCoreApplication::processEvents();
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    app.BeginWaitCursor();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    app.EndWaitCursor();
    app.DoWaitCursor(1);
    app.DoWaitCursor(-1);
    // The count is back at 0 here, yet the cursor stays until events are processed. The second
    // wait therefore reuses it, and a single round of events leaves no override cursor behind.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr) << "still waiting within the step";
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(CCmdTarget::GetWaitCursorCount(), 0);
}
