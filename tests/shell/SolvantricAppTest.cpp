/*
 * Tests the application object's help addresses, error state and clipboard without starting a
 * browser. The fixture swaps in an opener that logs each address in g_opened and answers with
 * g_bOpenerSucceeds, so a test steers the outcome first and then reads the log. Both globals
 * outlive a test, so SetUp resets them, and TearDown puts the earlier opener back.
 */
#include "shell/SolvantricApp.h"

#include "afx/AfxBrowser.h"
#include "afx/AfxClipboard.h"
#include "foundation/Preferences.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<CString> g_opened;
// FALSE plays a browser that fails to start; the address is logged all the same.
BOOL g_bOpenerSucceeds = TRUE;

BOOL RecordUrl(LPCTSTR lpszUrl)
{
    g_opened.push_back(lpszUrl);
    return g_bOpenerSucceeds;
}

class SolvantricAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.m_strVersionText = _T("Quorvel 1.2.3");
        app.m_strFileVersion = _T("Quorvel 1.2.3");
        app.m_strHelpBase = _T("https://help.example/quorvel");
        // Shows up as "run=12" in the expected addresses.
        SetSettingInt(_T("Stats"), _T("Run"), 12);
        g_opened.clear();
        g_bOpenerSucceeds = TRUE;
        m_previous = AfxSetUrlOpener(RecordUrl);
    }
    void TearDown() override { AfxSetUrlOpener(m_previous); }

    CSolvantricApp app;

private:
    AFX_URL_OPENER m_previous = nullptr;
};

TEST_F(SolvantricAppTest, StartsWithAFreshState)
{
    CSolvantricApp fresh;
    EXPECT_EQ(fresh.m_nCurrentCommandId, 0u);
    // Starts above the range in which a help address carries the error: 2 still does, 3 no longer.
    EXPECT_EQ(fresh.m_nCommandsSinceLastError, 100);
    EXPECT_TRUE(fresh.m_strLastErrorText.IsEmpty());
    EXPECT_EQ(fresh.CommandErrorDetail.m_nCode, 0);
    EXPECT_TRUE(fresh.CommandErrorDetail.m_strSourceFile.IsEmpty());
    EXPECT_EQ(fresh.CommandErrorDetail.m_nSourceLine, 0);
    EXPECT_EQ(fresh.m_pGPS, nullptr);

    // A value other than 0, so that the reset by SetLastErrorText shows.
    fresh.m_nCommandsSinceLastError = 42;
    fresh.SetLastErrorText(_T("Error: it broke"));
    EXPECT_EQ(fresh.m_strLastErrorText, _T("Error: it broke"));
    EXPECT_EQ(fresh.m_nCommandsSinceLastError, 0);
}

TEST_F(SolvantricAppTest, HelpPagesAreCodedIntoTheHelpSitesAddress)
{
    struct Row
    {
        const TCHAR* pszPage;
        const TCHAR* pszExpected;
    };
    // Underscores and spaces become dashes, .htm becomes .asp, and ?, & and # become _QUESTION_,
    // _AMP_ and _POUND_, whose own underscores must survive. A full web address comes back
    // unchanged, whatever the case of its scheme.
    const Row rows[] = {
        {_T("err_memory.asp"),
         _T("https://help.example/quorvel_help.asp?page=err-memory.asp&version=Quorvel-1.2.3&run=12")},
        {_T("dlg_edit.htm?type=dlg&reason=a b#2"),
         _T("https://help.example/quorvel_help.asp?page=dlg-edit.asp_QUESTION_type=dlg_AMP_reason=a-b_POUND_2&")
         _T("version=Quorvel-1.2.3&run=12")},
        {_T("https://elsewhere.example/a b?x=1"), _T("https://elsewhere.example/a b?x=1")},
        {_T("HTTP://elsewhere.example/"), _T("HTTP://elsewhere.example/")},
    };
    for (const Row& row : rows)
        EXPECT_EQ(app.GetHelpPageAddress(row.pszPage), row.pszExpected) << AfxStringToUtf8(CString(row.pszPage));
}

TEST_F(SolvantricAppTest, HelpSoonAfterAnErrorCarriesTheError)
{
    app.SetLastErrorText(_T("Error: Disk full"));
    // Must follow SetLastErrorText, which sets the count to 0.
    app.m_nCommandsSinceLastError = 2;
    EXPECT_EQ(app.GetHelpPageAddress(_T("menu-shortcut.asp")),
              _T("https://help.example/quorvel_help.asp?page=menu-shortcut.asp&version=Quorvel-1.2.3&run=12&ago=2&")
              _T("err=Error:-Disk-full"));
    app.m_nCommandsSinceLastError = 3;
    EXPECT_EQ(app.GetHelpPageAddress(_T("menu-shortcut.asp")).Find(_T("&err=")), -1);
}

TEST_F(SolvantricAppTest, APageThatCouldNotBeOpenedIsOpenedFirstNextTime)
{
    g_bOpenerSucceeds = FALSE;
    app.OpenHelpPage(_T("first.asp"), 0);
    ASSERT_EQ(g_opened.size(), 1u);

    g_bOpenerSucceeds = TRUE;
    app.OpenHelpPage(_T("second.asp"), 0);
    // The failed try logged one address; this call adds the pending first page and then its own,
    // making three. The third call adds only one.
    ASSERT_EQ(g_opened.size(), 3u);
    EXPECT_GE(g_opened[1].Find(_T("page=first.asp")), 0);
    EXPECT_GE(g_opened[2].Find(_T("page=second.asp")), 0);

    app.OpenHelpPage(_T("third.asp"), 0);
    ASSERT_EQ(g_opened.size(), 4u) << "the pending page was forgotten once opened";
}

TEST_F(SolvantricAppTest, OnlyWebAddressesReachTheBrowser)
{
    EXPECT_FALSE(AfxOpenUrl(_T("file:///etc/passwd")));
    EXPECT_FALSE(AfxOpenUrl(_T("/usr/bin/xterm")));
    EXPECT_FALSE(AfxOpenUrl(_T("")));
    // Refused addresses must be stopped before the opener is called, not merely reported as
    // failed.
    EXPECT_TRUE(g_opened.empty());
    EXPECT_TRUE(AfxOpenUrl(_T("mailto:support@example.org")));
    EXPECT_TRUE(AfxOpenUrl(_T("https://example.org/")));
    EXPECT_EQ(g_opened.size(), 2u);
}

TEST_F(SolvantricAppTest, CopiesTextToTheClipboard)
{
    app.CopyTextToClipboard(_T("line one\r\nline \u00E9"));
    EXPECT_EQ(AfxGetClipboardText(), _T("line one\r\nline \u00E9"));
}

TEST_F(SolvantricAppTest, CommandErrorDetailIsSetInOneCall)
{
    // The code has its top bit set and is negative as a LONG, so it is compared as a DWORD.
    app.CommandErrorDetail.Set(static_cast<LONG>(0xC00CE502u), _T("src\\utils\\XMLUtils"), 140);
    EXPECT_EQ(static_cast<DWORD>(app.CommandErrorDetail.m_nCode), 0xC00CE502u);
    EXPECT_EQ(app.CommandErrorDetail.m_strSourceFile, _T("src\\utils\\XMLUtils"));
    EXPECT_EQ(app.CommandErrorDetail.m_nSourceLine, 140);
}

} // namespace
