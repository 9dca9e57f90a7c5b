// Tiles through a proxy on loopback that wants a password: the question the user answers, the
// answer shared by the downloads that met the proxy meanwhile, a wrong password, Cancel, a
// tunnel for https, and the end of the run while the question is on the screen.
#include "common/LoopbackHttpServer.h"
#include "tiles/TileSettingsFixture.h"

#include "afx/AfxConv.h"
#include "afx/AfxDialog.h"
#include "common/TestSupport.h"
#include "foundation/MessageLogFiles.h"
#include "imaging/ImgSource.h"
#include "shell/SolvantricApp.h"
#include "tiles/HTTPThreadManager.h"
#include "tiles/ImageTileLists.h"
#include "tiles/InternetUtils.h"
#include "wininet/WinInet.h"

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace {

const CString kProxyStreet = _T("Map Server\\OpenStreetMap\\0");
// Only guards against a hang: every wait below ends as soon as its condition holds.
constexpr DWORD kProxyJoinBoundMs = 60000;
constexpr UINT kProxyDialog = 3300;
const char kRealm[] = "Tile Proxy";
const char kRightAuthorization[] = "Proxy-Authorization: Basic YW5uOnNlY3JldA=="; // ann:secret

std::string ProxySmallPng()
{
    const std::vector<BYTE> rgb(8 * 8 * 3, 90);
    const std::string path = AfxTestTempDir() + "/proxy-tile.png";
    HISDEST hDest = is6_OpenFileDestW(AfxUtf8ToString(path), 0);
    is6_WritePNG(hDest, rgb.data(), 8, 8, 24, 8, 2, 0, 0, nullptr, 0);
    is6_CloseDest(hDest);
    return AfxTestReadFile(path);
}

struct ProxyAnswer
{
    bool bOk;
    const char* user;
    const char* password;
};

// What the proxy dialogs showed, and how the user answers the next ones.
struct ProxyDialogs
{
    std::vector<std::string> texts;
    std::vector<std::string> users; // the user name each one showed
    std::deque<ProxyAnswer> answers;
    // Runs in the dialog before its answer is given, on the user-interface thread.
    std::function<void(CDialog&)> beforeAnswer;
};
ProxyDialogs g_dialogs;

void AnswerProxyDialog(CDialog& dlg)
{
    if (dlg.m_nIDTemplate != kProxyDialog) {
        ADD_FAILURE() << "an unexpected dialog " << dlg.m_nIDTemplate;
        dlg.EndDialog(IDCANCEL);
        return;
    }
    CString strText;
    dlg.GetDlgItemText(1001, strText);
    g_dialogs.texts.push_back(AfxStringToUtf8(strText));
    dlg.GetDlgItemText(1002, strText);
    g_dialogs.users.push_back(AfxStringToUtf8(strText));
    if (g_dialogs.beforeAnswer)
        g_dialogs.beforeAnswer(dlg);
    if (g_dialogs.answers.empty()) {
        ADD_FAILURE() << "the proxy was asked more often than the test answers";
        dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
        return;
    }
    const ProxyAnswer answer = g_dialogs.answers.front();
    g_dialogs.answers.pop_front();
    dlg.SetDlgItemText(1002, AfxUtf8ToString(answer.user));
    dlg.SetDlgItemText(1003, AfxUtf8ToString(answer.password));
    dlg.SendMessage(WM_COMMAND, answer.bOk ? IDOK : IDCANCEL, 0);
}

class ProxyPasswordTest : public TileSettingsTest
{
protected:
    void SetUp() override
    {
        TileSettingsTest::SetUp();
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy",
                                 "no_proxy", "NO_PROXY"}) {
            if (const char* value = std::getenv(name))
                m_environment.emplace_back(name, value);
            ::unsetenv(name);
        }
        const std::string proxy = "http://127.0.0.1:" + std::to_string(proxyServer.Port());
        ::setenv("http_proxy", proxy.c_str(), 1);
        ::setenv("https_proxy", proxy.c_str(), 1);
        m_mapFolder = AfxTestFreshFolder("proxy");
        Set(_T("Storage"), _T("Map Folder"), AfxUtf8ToString(m_mapFolder));
        Set(kProxyStreet, _T("Template"), _T("http://tiles.example/t/{z}/{x}/{y}.png"));
        m_app.GetPreferences().m_InternetConnect.SetValue(1);
        m_tile = ProxySmallPng();
        proxyServer.AnswerByRequest([this](const std::string& target, const std::string& head) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_heads.push_back(head);
            if (head.find(kRightAuthorization) == std::string::npos)
                return Reply(407, "password, please",
                             std::string("Proxy-Authenticate: Basic realm=\"") + kRealm + "\"\r\n");
            if (target.rfind("http://tiles.example/t/", 0) != 0)
                return Reply(403, "no tunnel here");
            ++m_nServed;
            return Reply(200, m_tile, "Content-Type: image/png\r\n");
        });
        g_dialogs = ProxyDialogs();
        m_previousHook = AfxSetModalDialogHook(AnswerProxyDialog);
    }
    void TearDown() override
    {
        ShutdownTileDownloads(kProxyJoinBoundMs);
        AfxSetModalDialogHook(m_previousHook);
        g_dialogs = ProxyDialogs();
        ::unsetenv("http_proxy");
        ::unsetenv("https_proxy");
        for (const auto& [name, value] : m_environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        TileSettingsTest::TearDown();
    }

    // Queues the tiles and hands them to the download threads.
    void Download(const std::vector<int>& columns)
    {
        std::shared_ptr<CImageTile> pTile;
        bool bJustLoaded = false;
        for (int nX : columns)
            m_app.GetImageTile('3', 12, nX, 7, 0, true, pTile, bJustLoaded);
        m_app.FlushCurrentQueue();
        for (size_t i = 0; i < columns.size(); ++i)
            m_app.RunDownloadThread();
        ASSERT_NE(g_pHTTPThreadManager, nullptr);
    }
    int StateOf(int nX)
    {
        std::shared_ptr<CImageTile> pTile;
        bool bJustLoaded = false;
        return m_app.GetImageTile('3', 12, nX, 7, 0, false, pTile, bJustLoaded);
    }
    std::vector<std::string> Heads()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_heads;
    }
    int Served()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nServed;
    }
    static size_t WithRightPassword(const std::vector<std::string>& heads)
    {
        return static_cast<size_t>(std::count_if(heads.begin(), heads.end(), [](const std::string& head) {
            return head.find(kRightAuthorization) != std::string::npos;
        }));
    }
    std::string Question() const { return Question(proxyServer.Port(), false); }
    static std::string Question(int nPort, bool bRefused)
    {
        return "The proxy 127.0.0.1:" + std::to_string(nPort) +
               (bRefused ? " refused the user name and password for \""
                         : " asks for a user name and a password for \"") +
               kRealm + (bRefused ? "\". Enter them again." : "\".");
    }
    // The files stored for the tiles of a column, by their names.
    std::string StoredFiles(int nX)
    {
        std::string names;
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(m_mapFolder, error))
            if (entry.is_regular_file() && entry.path().parent_path().filename() == std::to_string(nX))
                names += entry.path().filename().string() + " ";
        return names;
    }

    CSolvantricApp m_app;
    LoopbackHttpServer proxyServer;
    std::string m_mapFolder;

private:
    std::vector<std::pair<std::string, std::string>> m_environment;
    std::string m_tile;
    std::mutex m_mutex;
    std::vector<std::string> m_heads;
    int m_nServed = 0;
    AfxModalDialogHook m_previousHook = nullptr;
};

TEST_F(ProxyPasswordTest, TheRightPasswordFetchesTheTileOnceAndServesTheRunWithoutBeingStored)
{
    ScopedMessageLog log("proxy-log");
    g_dialogs.answers = {{true, "ann", "secret"}};
    Download({1});
    ASSERT_TRUE(g_pHTTPThreadManager->WaitUntilIdle(kProxyJoinBoundMs));
    EXPECT_EQ(g_dialogs.texts, std::vector<std::string>{Question()});
    EXPECT_EQ(StateOf(1), CImageTile::StateLoaded);
    EXPECT_EQ(Served(), 1);
    std::vector<std::string> heads = Heads();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0].rfind("GET http://tiles.example/t/12/1/7.png ", 0), 0u) << heads[0];
    EXPECT_EQ(heads[0].find("Proxy-Authorization"), std::string::npos);
    EXPECT_EQ(WithRightPassword(heads), 1u);

    // The next tile goes through with the password at once, without a question.
    Download({2});
    ASSERT_TRUE(g_pHTTPThreadManager->WaitUntilIdle(kProxyJoinBoundMs));
    EXPECT_EQ(g_dialogs.texts.size(), 1u);
    EXPECT_EQ(StateOf(2), CImageTile::StateLoaded);
    heads = Heads();
    ASSERT_EQ(heads.size(), 3u);
    EXPECT_NE(heads[2].find(kRightAuthorization), std::string::npos);

    // The password is in no file: not in the message log, the settings or the map folder.
    ShutdownTileDownloads(kProxyJoinBoundMs);
    EXPECT_NE(log.Text().find(u"HTTP_STATUS_PROXY_AUTH_REQ"), std::u16string::npos);
    std::vector<std::string> files = {log.path};
    const char* pszConfig = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(pszConfig, nullptr);
    std::error_code error;
    for (const std::string& root : {std::string(pszConfig), m_mapFolder})
        for (const auto& entry : fs::recursive_directory_iterator(root, error))
            if (entry.is_regular_file())
                files.push_back(entry.path().string());
    EXPECT_GT(files.size(), 2u);
    for (const std::string& file : files) {
        const std::string bytes = AfxTestReadFile(file);
        EXPECT_EQ(bytes.find("secret"), std::string::npos) << file;
        EXPECT_EQ(bytes.find(std::string("s\0e\0c\0r\0e\0t", 11)), std::string::npos) << file;
    }
}

TEST_F(ProxyPasswordTest, AnswersAreAskedAgainAfterAWrongPasswordAndCancelEndsTheDownload)
{
    struct Case
    {
        const char* what;
        std::vector<ProxyAnswer> answers;
        // The user name each question shows: a refused one, kept, under the text that says so.
        std::vector<std::string> users;
        int nState;
        int nServed;
        size_t nRequests;
    };
    const Case cases[] = {
        {"wrong, then right",
         {{true, "ann", "wrong"}, {true, "ann", "secret"}},
         {"", "ann"},
         CImageTile::StateLoaded,
         1,
         3},
        {"wrong, then Cancel", {{true, "ann", "wrong"}, {false, "", ""}}, {"", "ann"}, CImageTile::StateFailed, 0, 2},
        {"Cancel", {{false, "ann", "secret"}}, {""}, CImageTile::StateFailed, 0, 1},
    };
    const std::string tile = ProxySmallPng();
    int nX = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case meets its own proxy, so no answer of an earlier case is known to it.
        LoopbackHttpServer proxy;
        proxy.AnswerByRequest([tile](const std::string&, const std::string& head) {
            if (head.find(kRightAuthorization) == std::string::npos)
                return Reply(407, "", std::string("Proxy-Authenticate: Basic realm=\"") + kRealm + "\"\r\n");
            return Reply(200, tile, "Content-Type: image/png\r\n");
        });
        ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str(), 1);
        g_dialogs.texts.clear();
        g_dialogs.users.clear();
        g_dialogs.answers.assign(c.answers.begin(), c.answers.end());
        Download({++nX});
        ASSERT_TRUE(g_pHTTPThreadManager->WaitUntilIdle(kProxyJoinBoundMs));
        std::vector<std::string> texts;
        for (const std::string& user : c.users)
            texts.push_back(Question(proxy.Port(), !user.empty()));
        EXPECT_EQ(g_dialogs.texts, texts);
        EXPECT_EQ(g_dialogs.users, c.users);
        EXPECT_TRUE(g_dialogs.answers.empty());
        EXPECT_EQ(StateOf(nX), c.nState);
        EXPECT_EQ(proxy.Targets().size(), c.nRequests);
        if (c.nState != CImageTile::StateLoaded) {
            EXPECT_EQ(StoredFiles(nX), "");
            // The same from this thread, which shows the question itself: the proxy's refusal
            // is an error answer, never a tile. The Cancel declined the proxy until the user
            // asks for downloads again.
            AfxAskDeclinedProxiesAgain();
            g_dialogs.answers = {{false, "", ""}};
            const int nResult = GetInternetUtils().DownloadToFile(MakeImageTile('3', 12, nX, 7, 0).get());
            EXPECT_EQ(nResult, CInternetUtils::ResultErrorStatus);
            EXPECT_EQ(g_dialogs.texts.size(), c.answers.size() + 1);
            EXPECT_EQ(StoredFiles(nX), "");
        }
        ShutdownTileDownloads(kProxyJoinBoundMs);
    }
}

TEST_F(ProxyPasswordTest, DownloadsThatMeetTheProxyMeanwhileWaitForTheOneQuestionAndUseItsAnswer)
{
    const std::vector<int> columns = {1, 2, 3, 4};
    g_dialogs.answers = {{true, "ann", "secret"}};
    // The user answers only once every download has met the proxy.
    g_dialogs.beforeAnswer = [this, &columns](CDialog&) { EXPECT_TRUE(proxyServer.WaitForRequests(columns.size())); };
    Download(columns);
    ASSERT_TRUE(g_pHTTPThreadManager->WaitUntilIdle(kProxyJoinBoundMs));
    EXPECT_EQ(g_dialogs.texts.size(), 1u);
    for (int nX : columns)
        EXPECT_EQ(StateOf(nX), CImageTile::StateLoaded) << nX;
    EXPECT_EQ(Served(), 4);
    const std::vector<std::string> heads = Heads();
    EXPECT_EQ(heads.size(), 8u);
    EXPECT_EQ(WithRightPassword(heads), 4u);
}

TEST_F(ProxyPasswordTest, AnHttpsTileAsksWhenTheProxyRefusesTheTunnelAndSendsTheAnswerWithTheNextOne)
{
    Set(kProxyStreet, _T("Template"), _T("https://tiles.example/t/{z}/{x}/{y}.png"));
    g_dialogs.answers = {{true, "ann", "secret"}};
    Download({1});
    ASSERT_TRUE(g_pHTTPThreadManager->WaitUntilIdle(kProxyJoinBoundMs));
    EXPECT_EQ(g_dialogs.texts, std::vector<std::string>{Question()});
    const std::vector<std::string> heads = Heads();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0].rfind("CONNECT tiles.example:443 ", 0), 0u) << heads[0];
    EXPECT_EQ(heads[1].rfind("CONNECT tiles.example:443 ", 0), 0u) << heads[1];
    EXPECT_NE(heads[1].find(kRightAuthorization), std::string::npos) << heads[1];
    // This proxy never opens the tunnel: the tile fails and nothing is stored.
    EXPECT_EQ(StateOf(1), CImageTile::StateFailed);
    EXPECT_EQ(StoredFiles(1), "");
}

TEST_F(ProxyPasswordTest, TheExitWaitEndsWhenTheUserAnswersTheQuestionOnTheScreen)
{
    bool bAsked = false;
    bool bJoined = false;
    g_dialogs.answers = {{true, "ann", "secret"}};
    g_dialogs.beforeAnswer = [&](CDialog& dlg) {
        bAsked = true;
        // The program closes while the question is up; the user answers it during the wait.
        dlg.SetDlgItemText(1002, _T("ann"));
        dlg.SetDlgItemText(1003, _T("secret"));
        dlg.PostMessage(WM_COMMAND, IDOK, 0);
        bJoined = ShutdownTileDownloads(kProxyJoinBoundMs);
        EXPECT_EQ(g_pHTTPThreadManager, nullptr);
        // OK was pressed during the wait: it empties the password box as it answers.
        CString strPassword;
        dlg.GetDlgItemText(1003, strPassword);
        EXPECT_TRUE(strPassword.IsEmpty());
    };
    Download({1});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProxyJoinBoundMs);
    while (!bAsked && std::chrono::steady_clock::now() < deadline)
        if (!AfxServeProxyPasswordQuestion(100))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(bAsked);
    EXPECT_TRUE(bJoined);
    EXPECT_EQ(g_dialogs.texts.size(), 1u);
    // The download was ended by the exit, not sent again.
    EXPECT_EQ(Heads().size(), 1u);
    EXPECT_EQ(Served(), 0);
}

} // namespace
