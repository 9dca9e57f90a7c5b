#include "common/LoopbackHttpServer.h"
#include "shell/services/ServicesTestApp.h"

#include "catalogue/DynamicFormats.h"
#include "common/DatumFixtures.h"
#include "foundation/Preferences.h"
#include "geodesy/Locations.h"
#include "geodesy/TimeUtils.h"
#include "shell/VersionReply.h"
#include "win/WinGeo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(VersionReplyTest, FindsTheVersionAndTheNote)
{
    struct Case
    {
        const char* name;
        const char16_t* reply;
        bool bFound;
        const char* latest;
        const char* note;
    };
    const Case cases[] = {
        {"version and note", u"<html><h3>Latest Version: 2.1.0.4 - May</h3><p>Recent: faster maps</p>", true, "2.1.0.4",
         "Recent: faster maps"},
        {"no note", u"<h3>Latest Version: 2.1 - x</h3>", true, "2.1", ""},
        {"note without end", u"<h3>Latest Version: 2.1 - x</h3><p>Recent changes", true, "2.1", ""},
        {"line breaks inside the version", u"<h3>Latest Version: 2.\r\n1 - x", true, "2.1", ""},
        {"no dash after the version", u"<h3>Latest Version: 2.1</h3>", false, "", ""},
        {"dash only before the marker", u"a - b <h3>Latest Version: 2.1", false, "", ""},
        {"no marker", u"<h3>Version: 2.1 - x</h3>", false, "", ""},
        {"empty version", u"<h3>Latest Version:  - x", false, "", ""},
        {"empty reply", u"", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVersionReply reply;
        ASSERT_EQ(ParseVersionReply(CString(c.reply), reply), c.bFound);
        if (c.bFound) {
            EXPECT_EQ(U8(reply.m_strLatest), c.latest);
            EXPECT_EQ(U8(reply.m_strNote), c.note);
        }
    }
}

TEST(VersionReplyTest, ComparesVersionsByTheirNumbers)
{
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        int nSign;
    };
    const Case cases[] = {
        {u"2.1.0.4", u"2.1.0.4", 0}, {u"2.1.0.10", u"2.1.0.9", 1}, {u"2.0", u"10.0", -1},
        {u"2.1", u"2.1.0.0", 0},     {u"2.1.0.1", u"2.1", 1},      {u"2.1 ", u"2.1", 0},
        {u"Version 3", u"3.0.0", 0}, {u"1.9.9", u"2", -1},         {u"", u"0.0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(CString(c.a)) + " vs " + U8(CString(c.b)));
        const int nResult = CompareVersionTexts(CString(c.a), CString(c.b));
        EXPECT_EQ((nResult > 0) - (nResult < 0), c.nSign);
        const int nReverse = CompareVersionTexts(CString(c.b), CString(c.a));
        EXPECT_EQ((nReverse > 0) - (nReverse < 0), -c.nSign);
    }
}

class WebCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CServicesTestApp& app = ServicesApp();
        m_strSite = app.m_strWebSite;
        m_strVersion = app.m_strFileVersion;
        app.m_strWebSite = AfxUtf8ToString(m_server.Url(""));
        app.m_strFileVersion = _T("2.1.0.4");
        SetSettingInt(_T("Stats"), _T("Auto Check Days"), 21);
        SetSettingInt(_T("Stats"), _T("Auto Check Last"), 5);
    }
    void TearDown() override
    {
        ServicesApp().m_strWebSite = m_strSite;
        ServicesApp().m_strFileVersion = m_strVersion;
    }

    std::string Site() const { return m_server.Url(""); }
    static int Today() { return static_cast<int>(GetCurrentUnixTime() / 86400); }

    LoopbackHttpServer m_server;

private:
    CString m_strSite;
    CString m_strVersion;
};

TEST_F(WebCommandsTest, TheCheckAsksTheSiteWithTheIntervalAndTheVersion)
{
    SetSettingInt(_T("Stats"), _T("Auto Check Days"), 30);
    m_server.AnswerOthers(Reply(200, "<h3>Latest Version: 2.1.0.4 - today</h3>"));
    ServicesApp().CheckForNewVersion(true);
    const std::vector<std::string> targets = m_server.Targets();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].rfind("/latest.asp?i=1&days=30&rand=", 0), 0u) << targets[0];
    EXPECT_NE(targets[0].find("&v=2.1.0.4"), std::string::npos) << targets[0];
}

TEST_F(WebCommandsTest, TheCheckOffersOnlyANewerVersion)
{
    struct Case
    {
        const char* name;
        HttpAnswer answer;
        bool bAutomatic;
        INT_PTR nAnswer;
        std::string shownText; // empty: nothing is shown
        bool bDownloadOpened;
        bool bLastMoved;
    };
    const std::string newer = "<h3>Latest Version: 2.2.0.0 - now</h3><p>Recent: new maps</p>";
    const Case cases[] = {
        {"newer version, download chosen", Reply(200, newer), true, IDOK,
         "The latest version is 2.2.0.0.\r\nYou are running 2.1.0.4.\r\nRecent: new maps\r\n\r\nDownload the latest "
         "version?",
         true, true},
        {"newer version, declined", Reply(200, newer), false, IDCANCEL,
         "The latest version is 2.2.0.0.\r\nYou are running 2.1.0.4.\r\nRecent: new maps\r\n\r\nDownload the latest "
         "version?",
         false, true},
        {"newer version without a note", Reply(200, "<h3>Latest Version: 3.0 - now</h3>"), true, IDOK,
         "The latest version is 3.0.\r\nYou are running 2.1.0.4.\r\n\r\n\r\nDownload the latest version?", true, true},
        {"older version on the site, manual", Reply(200, "<h3>Latest Version: 2.0.9.9 - old</h3>"), false, IDOK,
         "You are running the latest version:\r\n2.1.0.4.\r\n", false, true},
        {"older version on the site, automatic", Reply(200, "<h3>Latest Version: 2.0.9.9 - old</h3>"), true, IDOK, "",
         false, true},
        {"same version, manual", Reply(200, "<h3>Latest Version: 2.1.0.4 - x</h3>"), false, IDOK,
         "You are running the latest version:\r\n2.1.0.4.\r\n", false, true},
        {"same version, automatic", Reply(200, "<h3>Latest Version: 2.1.0.4 - x</h3>"), true, IDOK, "", false, true},
        {"marker without dash", Reply(200, "<h3>Latest Version: 2.2.0.0</h3>"), false, IDOK, "", false, false},
        {"server error", Reply(500, "<h3>Latest Version: 2.2.0.0 - x</h3>"), false, IDOK, "", false, false},
        {"not found", Reply(404, "missing"), false, IDOK, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CServicesTestApp& app = ServicesApp();
        app.answers.push_back(c.nAnswer);
        SetSettingInt(_T("Stats"), _T("Auto Check Last"), 5);
        m_server.AnswerOthers(c.answer);
        app.CheckForNewVersion(c.bAutomatic);
        if (c.shownText.empty()) {
            EXPECT_TRUE(app.shown.empty());
        } else {
            ASSERT_EQ(app.shown.size(), 1u);
            EXPECT_EQ(app.shown[0].kind, "question");
            EXPECT_EQ(app.shown[0].text, c.shownText);
            EXPECT_EQ(app.shown[0].helpPage, "download.asp");
        }
        EXPECT_EQ(OpenedUrls(),
                  c.bDownloadOpened ? std::vector<std::string>{Site() + "/download.asp"} : std::vector<std::string>{});
        EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Auto Check Last"), 0), c.bLastMoved ? Today() : 5);
    }
}

TEST_F(WebCommandsTest, WithoutASiteNothingIsAskedAndTheUserIsToldOnlyWhenTheyAsked)
{
    CServicesTestApp& app = ServicesApp();
    app.m_strWebSite.Empty();
    app.CheckForNewVersion(true);
    EXPECT_TRUE(app.shown.empty());
    app.CheckForNewVersion(false);
    ASSERT_EQ(app.shown.size(), 1u);
    EXPECT_NE(app.shown[0].text.find("built without the address of its maker's web site"), std::string::npos);
    app.ContactSupport(1);
    app.OnGetHelp();
    EXPECT_EQ(app.shown.size(), 3u);
    EXPECT_TRUE(m_server.Targets().empty());
    EXPECT_TRUE(OpenedUrls().empty());
}

TEST_F(WebCommandsTest, TheAutoCheckMenuItemIsTickedWhileTheIntervalIsNotZero)
{
    struct Probe : CCmdUI
    {
        BOOL bEnabled = FALSE;
        int nCheck = -1;
        void Enable(BOOL bOn) override { bEnabled = bOn; }
        void SetCheck(int nState) override { nCheck = nState; }
    };
    for (const int nDays : {21, 0, 365}) {
        SCOPED_TRACE(nDays);
        SetSettingInt(_T("Stats"), _T("Auto Check Days"), nDays);
        Probe probe;
        ServicesApp().OnUpdateAutoCheckInterval(&probe);
        EXPECT_TRUE(probe.bEnabled);
        EXPECT_EQ(probe.nCheck, nDays != 0 ? 1 : 0);
    }
}

TEST_F(WebCommandsTest, SupportRequestsDescribeTheSetupWithEncodedValues)
{
    struct Case
    {
        int nInitialView;
        const char* map;
    };
    AfxTestEnsureDatumTable();
    if (GetDynamicFormatCount() == 0)
        BuildDynamicFormats();
    const Case cases[] = {{0, "Quick"}, {3, "Scanned"},  {5, "OSM"},     {6, "Aerial"},
                          {7, "Topo"},  {8, "Nautical"}, {1, "Unknown"}, {15, "Unknown"}};
    CServicesTestApp& app = ServicesApp();
    CString strFormat;
    GetDefaultCoordinateFormat()->GetShortName(strFormat, true, false);
    strFormat.Remove(_T('&'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        SetSettingInt(_T("Initial View"), _T("Map View"), c.nInitialView);
        EXPECT_EQ(U8(app.GetSupportAddress(1)), Site() + "/support.asp?reason=1&v=2.1.0.4&lat=0&lon=0&mpp=0&map=" +
                                                    c.map + "&gps=&format=" + U8(EncodeQueryText(strFormat)));
    }
    app.m_strFileVersion = _T("2.1 beta&x");
    SetSettingInt(_T("Initial View"), _T("Map View"), 5);
    app.ContactSupport(7);
    ASSERT_EQ(OpenedUrls().size(), 1u);
    EXPECT_EQ(
        OpenedUrls()[0].rfind(Site() + "/support.asp?reason=7&v=2.1%20beta%26x&lat=0&lon=0&mpp=0&map=OSM&gps=&", 0), 0u)
        << OpenedUrls()[0];
}

TEST_F(WebCommandsTest, GetHelpSendsTheRunCountsCountryAndVersion)
{
    SetSettingInt(_T("Stats"), _T("Successful"), 12);
    SetSettingInt(_T("Stats"), _T("Unsuccessful"), 3);
    ServicesApp().OnGetHelp();
    const std::string country = U8(EncodeQueryText(GetCountryNameFromGeoID(GetUserGeoID(GEOCLASS_NATION))));
    EXPECT_EQ(OpenedUrls(), (std::vector<std::string>{Site() + "/support.asp?a=btn&sr=12&ur=3&gps=&country=" + country +
                                                      "&v=2.1.0.4"}));
}

} // namespace
