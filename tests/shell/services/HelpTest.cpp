#include "shell/services/ServicesTestApp.h"

#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "foundation/SystemInformation.h"

#include <gtest/gtest.h>

namespace {

class HelpPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CServicesTestApp& app = ServicesApp();
        m_strSite = app.m_strWebSite;
        m_strHelpBase = app.m_strHelpBase;
        app.m_strFileVersion = _T("2.5.0.1");
        // With a count of 100 the first test expects no error part in the address; the tests that
        // want one bring the count down to 0 or 1.
        app.m_nCommandsSinceLastError = 100;
        SetSettingInt(_T("Stats"), _T("Run"), 7);
    }
    void TearDown() override
    {
        ServicesApp().m_strWebSite = m_strSite;
        ServicesApp().m_strHelpBase = m_strHelpBase;
    }

    // Changes both members together, since the help base is derived from the site. An empty site
    // must give an empty base, not "/help/".
    static void SetSite(const CString& strSite)
    {
        ServicesApp().m_strWebSite = strSite;
        ServicesApp().m_strHelpBase = strSite.IsEmpty() ? CString() : strSite + _T("/help/");
    }

private:
    CString m_strSite;
    CString m_strHelpBase;
};

// In the page name underscores become hyphens and .htm becomes .asp, while "?" and "#" are spelled
// out so that they cannot end the page value early. The empty page opens nothing, so three calls
// give two addresses.
TEST_F(HelpPagesTest, WithASiteHelpPagesOpenOnIt)
{
    SetSite(_T("https://maker.example"));
    CServicesTestApp& app = ServicesApp();
    app.OpenHelpPage(_T("cmd-new.asp"));
    app.OpenHelpPage(_T("dlg_add_gps.htm?x=1#top"));
    app.OpenHelpPage(_T(""));
    EXPECT_EQ(OpenedUrls(), (std::vector<std::string>{
                                "https://maker.example/help/_help.asp?page=cmd-new.asp&version=2.5.0.1&run=7",
                                "https://maker.example/help/_help.asp?page=dlg-add-gps.asp_QUESTION_x=1_POUND_top&"
                                "version=2.5.0.1&run=7",
                            }));
    EXPECT_TRUE(app.shown.empty());
    EXPECT_TRUE(app.RequireWebSite());
}

TEST_F(HelpPagesTest, WithoutASiteTheUserIsToldAndNothingOpens)
{
    SetSite(CString());
    CServicesTestApp& app = ServicesApp();
    app.OpenHelpPage(_T("cmd-new.asp"));
    EXPECT_TRUE(OpenedUrls().empty());
    ASSERT_EQ(app.shown.size(), 1u);
    EXPECT_EQ(app.shown[0].kind, "box");
    EXPECT_NE(app.shown[0].text.find("without the address of its maker's web site"), std::string::npos);

    // Cleared so that the count below is that of RequireWebSite alone, which shows the message
    // itself as well as returning FALSE.
    app.shown.clear();
    EXPECT_FALSE(app.RequireWebSite());
    EXPECT_EQ(app.shown.size(), 1u);

    app.shown.clear();
    app.OpenHelpPage(_T("https://elsewhere.example/page"));
    EXPECT_EQ(OpenedUrls(), std::vector<std::string>{"https://elsewhere.example/page"})
        << "a full address needs no site";
    EXPECT_TRUE(app.shown.empty());
}

TEST_F(HelpPagesTest, ACommandErrorIsReportedWithItsQueryAndRemembered)
{
    SetSite(_T("https://maker.example"));
    CServicesTestApp& app = ServicesApp();
    app.CommandErrorDetail.Set(0, CString(), 0);
    app.ReportCommandError(0, _T("The disk is full"), CString());

    ASSERT_EQ(app.shown.size(), 1u);
    EXPECT_EQ(app.shown[0].kind, "report");
    EXPECT_EQ(app.shown[0].text, "The The Last Command command could not be completed.  The disk is full");
    const std::string& query = app.shown[0].helpPage;
    const std::string start = "err-command-failed.asp?command=The-Last-Command&error=0&file=&line=0&"
                              "message=The%20disk%20is%20full&bits=64&logon=";
    EXPECT_EQ(query.substr(0, start.size()), start);
    // The logon value depends on the account running the test. Five characters are compared, so
    // "user" is taken together with the "&" that starts the next field.
    EXPECT_EQ(query.substr(start.size(), 5), IsUserAdmin() ? "admin" : "user&");
    EXPECT_EQ(query.substr(query.size() - 7), "&runs=7");

    EXPECT_EQ(app.GetLastErrorText(), _T("The Last Command: The disk is full"));
    // Reporting the error sets the count to 0, which is why the help page opened below carries
    // ago=0.
    EXPECT_EQ(app.m_nCommandsSinceLastError, 0);
    CString strHelpEntry;
    EXPECT_TRUE(app.GetMessageLog().GetLastCommandHelpMenu(1, strHelpEntry));
    EXPECT_NE(strHelpEntry.Find(_T("Get help with the recent error in the The Last Command command")), -1);

    app.OpenHelpPage(_T("cmd-new.asp"));
    ASSERT_EQ(OpenedUrls().size(), 1u);
    EXPECT_EQ(OpenedUrls()[0], "https://maker.example/help/_help.asp?page=cmd-new.asp&version=2.5.0.1&run=7&ago=0&"
                               "err=The-Last-Command:-The-disk-is-full");
}

// Characters that would split the query are escaped: "&" becomes %26, "#" %23 and "=" %3D. Spaces
// become hyphens, and U+00E9 is written as its two UTF-8 bytes, %C3%A9.
TEST_F(HelpPagesTest, TheErrorTextTravelsAsOneValueOfTheQuery)
{
    SetSite(_T("https://maker.example"));
    CServicesTestApp& app = ServicesApp();
    app.SetLastErrorText(_T("Disk & path #2=\u00E9"));
    app.m_nCommandsSinceLastError = 1;
    app.OpenHelpPage(_T("cmd-new.asp"));
    ASSERT_EQ(OpenedUrls().size(), 1u);
    EXPECT_EQ(OpenedUrls()[0], "https://maker.example/help/_help.asp?page=cmd-new.asp&version=2.5.0.1&run=7&ago=1&"
                               "err=Disk-%26-path-%232%3D%C3%A9");
}

// A page passed by the caller is handed to the report unchanged, with no command, error or message
// fields added.
TEST_F(HelpPagesTest, AGivenHelpPageTakesThePlaceOfTheQuery)
{
    CServicesTestApp& app = ServicesApp();
    app.CommandErrorDetail.Set(0, CString(), 0);
    app.ReportCommandError(5814, _T("No template"), _T("cmd-new.asp?type=err"));
    ASSERT_EQ(app.shown.size(), 1u);
    EXPECT_EQ(app.shown[0].helpPage, "cmd-new.asp?type=err");
}

} // namespace
