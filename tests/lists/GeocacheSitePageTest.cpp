// The geocaching site's own pages in the geocache pane, against a site played over https on
// 127.0.0.1 with a certificate the test makes and trusts as a user's system does: the log form
// of a cache, a posted log recorded in the document, the sign-in page, other links sent to the
// user's browser, the form left for a cache's page, the posted bytes the browser control
// reports against those the site received, and a web page printed through the engine.
#include "afx/AfxWndPrivate.h"
#include "common/ObjectDoubles.h"
#include "common/ProgramFixture.h"
#include "foundation/Preferences.h"
#include "geocaches/Geocache.h"
#include "geocaches/GeocacheLog.h"
#include "lists/GeocacheHTMLView.h"
#include "shell/QuorvelMDIChildWnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QPrinter>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Serves the files of its folder by path (the query aside), each request noted in requests.log;
// a POST is recorded in posts.log as its path and its body in hexadecimal before the answer,
// posted.html, is sent. routes.json may give a request ("POST /seek/log.aspx") another answer:
// a status with a page, a redirect, or the connection dropped unanswered.
const char kSiteScript[] = R"PY(
import ctypes, http.server, json, os, ssl, sys, time
ctypes.CDLL(None).prctl(1, 9)  # ends with the test that started it
root = sys.argv[3]
class Handler(http.server.BaseHTTPRequestHandler):
    def page(self, name, status=200):
        path = os.path.normpath(os.path.join(root, name.lstrip('/')))
        if not path.startswith(root) or not os.path.isfile(path):
            self.send_error(404)
            return
        body = open(path, 'rb').read()
        self.send_response(status)
        self.send_header('Content-Type', 'text/html; charset=utf-8')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def answer(self, default):
        with open(os.path.join(root, 'requests.log'), 'a') as log:
            log.write(self.command + ' ' + self.path + '\n')
        try:
            with open(os.path.join(root, 'routes.json')) as f:
                route = json.load(f).get(self.command + ' ' + self.path.split('?')[0])
        except (OSError, ValueError):
            route = None
        if route is not None and 'hold' in route:
            # Answers once the test has written the file of that name.
            while not os.path.exists(os.path.join(root, route['hold'])):
                time.sleep(0.02)
            route = {k: v for k, v in route.items() if k != 'hold'} or None
        if route is None:
            self.page(default)
        elif route.get('drop'):
            self.close_connection = True
        elif 'location' in route:
            self.send_response(route['status'])
            self.send_header('Location', route['location'])
            self.send_header('Content-Length', '0')
            self.end_headers()
        else:
            self.page(route['page'], route['status'])
    def do_GET(self):
        self.answer(self.path.split('?')[0])
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', 0)))
        with open(os.path.join(root, 'posts.log'), 'a') as log:
            log.write(self.path + ' ' + body.hex() + '\n')
        self.answer('/posted.html')
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

const char kLogForm[] = R"HTML(<html><head><title>Post a log</title></head><body>
<h1>Log your visit</h1>
<form id="log" method="post" action="">
<select name="LogBookPanel1:ddLogType"><option value="2">Found it</option><option value="3">Didn't find it</option></select>
<input name="LogBookPanel1:DateTimeLogged_month" value="5">
<input name="LogBookPanel1:DateTimeLogged_day" value="17">
<input name="LogBookPanel1:DateTimeLogged_year" value="2021">
<textarea name="LogBookPanel1:tbLogInfo"></textarea>
<input type="checkbox" name="LogBookPanel1:chkEncrypt">
<input type="submit" id="send" name="LogBookPanel1$btnSubmitLog" value="Submit Log Entry">
</form>
<a id="signin" href="/account/signin?returnUrl=%2fseek%2flog.aspx">Sign in</a>
<a id="details" href="/seek/cache_details.aspx?wp=GC1">Cache details</a>
</body></html>)HTML";

const char kSignIn[] = R"HTML(<html><body><h1>Sign in to the site</h1>
<a id="details" href="/seek/cache_details.aspx?wp=GC2">Cache details</a></body></html>)HTML";

const char kPosted[] = R"HTML(<html><body><p>The site has your log.</p></body></html>)HTML";

const char kRefused[] = R"HTML(<html><body><p>The site refused your log.</p></body></html>)HTML";

// Forms of every encoding, posted by a button, by submit() or sent by GET.
const char kForms[] = R"HTML(<html><body><h1>Forms</h1>
<form id="plain" method="post" action="/forms/sent?plain=1">
<input name="text" value="caf&#233; &amp; cr&#232;me + more"><input name="empty" value="">
<textarea name="lines">one
two</textarea><input type="submit" id="plainSend" name="go" value="Send it"></form>
<form id="script" method="post" action="/forms/sent"><input name="a" value="1"><input name="b" value="x y"></form>
<form id="query" method="get" action="/forms/searched"><input name="q" value="oak tree"></form>
<form id="parts" method="post" enctype="multipart/form-data" action="/forms/sent">
<input name="first" value="one"><input name="second" value="two"></form>
</body></html>)HTML";

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t Lines(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The web engine's page of the browser shown last, found among the application's widgets.
QObject* EnginePage()
{
    QObject* pFound = nullptr;
    for (QWidget* pWidget : QApplication::allWidgets())
        for (QObject* pChild : pWidget->children())
            if (pChild->inherits("QWebEnginePage"))
                pFound = pChild;
    return pFound;
}

// Keeps the renderer of the engine's page stopped from the end of the page's load until the
// object goes, so that what the page is asked for then stays unanswered. The engine tells of
// the load's end in a turn of the run loop after the one that ends it, and the renderer is
// stopped between the two.
class HeldRenderer
{
public:
    HeldRenderer() = default;
    HeldRenderer(const HeldRenderer&) = delete;
    HeldRenderer& operator=(const HeldRenderer&) = delete;
    ~HeldRenderer() { Release(); }

    // Once the server has the page's request.
    bool HoldOnceLoaded()
    {
        QTimer tick;
        tick.start(10);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        QObject* pPage = nullptr;
        while (!(pPage = EnginePage()) || pPage->property("loading").toBool()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        m_pid = static_cast<pid_t>(pPage->property("renderProcessPid").toLongLong());
        return m_pid > 0 && ::kill(m_pid, SIGSTOP) == 0;
    }
    void Release()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGCONT);
        m_pid = 0;
    }

private:
    pid_t m_pid = 0;
};

bool Shell(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A site: its certificate, trusted in the home's certificate store (where the web engine looks,
// as the desktop's browsers do) unless it is to be a site the computer does not trust, its
// pages and the server, ended with the object.
class LoopbackSite
{
public:
    explicit LoopbackSite(const std::string& name, bool bTrusted = true)
    {
        m_root = AfxTestFreshFolder(name);
        const std::string cert = m_root + ".cert.pem", key = m_root + ".key.pem";
        const char* home = std::getenv("HOME");
        const std::string store = std::string(home ? home : "") + "/.pki/nssdb";
        std::filesystem::create_directories(store);
        if (!Shell("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=" + name +
                   ".test -addext subjectAltName=IP:127.0.0.1 -keyout '" + key + "' -out '" + cert + "'") ||
            (bTrusted && !(std::filesystem::exists(store + "/cert9.db") ||
                           Shell("certutil -N -d 'sql:" + store + "' --empty-password"))) ||
            (bTrusted &&
             !Shell("certutil -A -d 'sql:" + store + "' -n quorvel-test-" + name + " -t C,, -i '" + cert + "'"))) {
            m_error = "openssl or certutil (libnss3-tools) failed";
            return;
        }
        const std::string script = m_root + ".py";
        AfxTestWriteFile(script, kSiteScript);
        m_pid = AfxTestStartServer({"python3", script, cert, key, m_root}, m_nPort);
        if (m_nPort == 0)
            m_error = "the site did not start";
    }
    ~LoopbackSite()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    const std::string& Error() const { return m_error; }
    std::string Address() const { return "https://127.0.0.1:" + std::to_string(m_nPort); }
    void Page(const std::string& path, const std::string& html)
    {
        std::filesystem::create_directories(std::filesystem::path(m_root + path).parent_path());
        AfxTestWriteFile(m_root + path, html);
    }
    // Answers other than the page of the path, by request ("GET /path"): {"status": 500,
    // "page": "/refused.html"}, {"status": 302, "location": "..."} or {"drop": true}; with
    // "hold": "name", the answer waits until Release("name").
    void Routes(const std::string& json) { AfxTestWriteFile(m_root + "/routes.json", json); }
    void Release(const std::string& name) { AfxTestWriteFile(m_root + "/" + name, ""); }
    // "path hex" per POST received, in order.
    std::string Posts() const { return ReadFile(m_root + "/posts.log"); }
    // "METHOD path" per request received, in order.
    std::string Requests() const { return ReadFile(m_root + "/requests.log"); }

private:
    std::string m_root;
    std::string m_error;
    pid_t m_pid = 0;
    int m_nPort = 0;
};

LoopbackSite& Site()
{
    static LoopbackSite site("site");
    return site;
}

// Handles messages until the condition holds, for at most a minute: the engine's processes
// start slowly on a busy machine.
bool WaitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

class GeocacheSitePageTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Site().Error(), "");
        ProgramTest::SetUp();
        GetPreferenceProfile()->WriteProfileString(_T("Geocaching"), _T("Site"), CString(Site().Address().c_str()));
        Site().Page("/seek/log.aspx", kLogForm);
        Site().Page("/account/signin", kSignIn);
        Site().Page("/posted.html", kPosted);
        Site().Routes("{}");
        StartProgram(1000, 700);
        OpenWindow();
        shell = std::make_unique<CRecordingShell>();
    }
    // A new document window holding the caches Oak and Elm, unchanged.
    void OpenWindow()
    {
        app->OnFileNew();
        AfxTestProcessEvents();
        doc = frame->GetActiveTerraDoc();
        ASSERT_NE(doc, nullptr);
        child = dynamic_cast<CQuorvelMDIChildWnd*>(frame->MDIGetActive());
        ASSERT_NE(child, nullptr);
        view = ViewOf<CGeocacheHTMLView>(doc);
        ASSERT_NE(view, nullptr);
        oak = MakeCache(u"Oak", 111);
        elm = MakeCache(u"Elm", 222);
        const int nToken = doc->UndoPointBegin(5029, false);
        for (CGeocache* pCache : {oak, elm})
            doc->GeocacheAdd(pCache, nToken);
        doc->UndoPointEnd(nToken);
        doc->SetModifiedFlag(FALSE);
    }
    void TearDown() override
    {
        shell.reset();
        ProgramTest::TearDown();
    }

    static CGeocache* MakeCache(LPCTSTR lpszName, int nCacheId)
    {
        auto* pCache = new CGeocache(45.5, -122.5, 1e9, 1e9, nullptr);
        pCache->m_strName = lpszName;
        pCache->m_nCacheId = nCacheId;
        return pCache;
    }
    CWebBrowser2* Browser() { return view->GetBrowser().GetHtmlDocument(); }
    std::string Url() { return AfxStringToUtf8(view->GetBrowser().GetLocationURL()); }
    std::string Text() { return Browser() ? AfxStringToUtf8(Browser()->GetDocumentText()) : std::string(); }
    // Waits for the web page at that path (the query aside) to be shown with that text.
    bool Shows(const std::string& path, const std::string& text)
    {
        return WaitFor([&] {
            const std::string url = Url();
            return Browser() && Browser()->IsShowingWebPage() && url.rfind(Site().Address() + path, 0) == 0 &&
                   Text().find(text) != std::string::npos;
        });
    }
    void Script(const std::string& script) { Browser()->ExecScript(CString(script.c_str())); }
    // The cursor shown over the middle of the pane: that of the topmost widget there, or of the
    // nearest widget above it that sets one.
    Qt::CursorShape PaneCursor()
    {
        QWidget* pPane = AfxGetWidget(view);
        QWidget* pAt = pPane->childAt(pPane->rect().center());
        for (QWidget* pWidget = pAt ? pAt : pPane; pWidget; pWidget = pWidget->parentWidget())
            if (pWidget->testAttribute(Qt::WA_SetCursor))
                return pWidget->cursor().shape();
        return Qt::ArrowCursor;
    }
    static bool RenderProcessRuns(pid_t pid)
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string field;
        // The third field is the state: a process that has ended and not yet been waited for is Z.
        return stat >> field >> field >> field && field != "Z" && field != "X";
    }
    int LogCommandsAsked() const
    {
        int n = 0;
        for (const CRecordingShell::Post& post : shell->posts)
            n += post.nMessage == 0x8002 && post.wParam == 5796 ? 1 : 0;
        return n;
    }
    // Opens the cache's log form, fills it by the script and sends it; true once the answer shows.
    bool PostLog(CGeocache* pCache, const std::string& fill)
    {
        view->ShowLogForm(pCache);
        if (!Shows("/seek/log.aspx?ID=" + std::to_string(pCache->GetCacheID()), "Log your visit"))
            return false;
        Script(fill + "document.getElementById('send').click();");
        return Shows("/seek/log.aspx", "The site has your log.");
    }

    CTerraDoc* doc = nullptr;
    CQuorvelMDIChildWnd* child = nullptr;
    CGeocacheHTMLView* view = nullptr;
    CGeocache* oak = nullptr;
    CGeocache* elm = nullptr;
    std::unique_ptr<CRecordingShell> shell;
};

TEST_F(GeocacheSitePageTest, TheLogFormOpensInThePaneAndAPostedLogIsRecorded)
{
    child->ShowGeocache(oak, 0);
    const INT_PTR nLogs = oak->GetLogs().GetCount();
    ASSERT_TRUE(PostLog(elm, "document.querySelector('textarea').value = 'Found it under the root';"
                             "document.querySelector('select').value = '2';"))
        << Url() << "\n"
        << Text();
    EXPECT_EQ(view->GetGeocache(), elm);
    CString strName;
    elm->GetDisplayName(strName, -1);
    EXPECT_EQ(view->GetTitle(), strName);
    ASSERT_EQ(elm->GetLogs().GetCount(), 1) << "the log goes to the cache of the form";
    EXPECT_EQ(oak->GetLogs().GetCount(), nLogs);
    EXPECT_NE(AfxStringToUtf8(elm->GetLogs().GetHead()->GetText()).find("Found it under the root"), std::string::npos);
    EXPECT_EQ(LogCommandsAsked(), 1);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(shell->links.empty());
    EXPECT_NE(Site().Posts().find("/seek/log.aspx?ID=222 "), std::string::npos) << "the site received the form";
    child->ShowGeocache(elm, 0);
    EXPECT_FALSE(Browser()->IsShowingWebPage());
    EXPECT_NE(Text().find("Found it under the root"), std::string::npos) << "the cache's page shows the new log";

    // The form of the cache whose page is shown: the page its new log changes is not written
    // over the site's answer.
    ASSERT_TRUE(PostLog(elm, "document.querySelector('textarea').value = 'Second visit';"
                             "document.querySelector('[name=\"LogBookPanel1:DateTimeLogged_day\"]').value = '18';"))
        << Url() << "\n"
        << Text();
    EXPECT_EQ(elm->GetLogs().GetCount(), 2);
    EXPECT_EQ(LogCommandsAsked(), 2);
}

TEST_F(GeocacheSitePageTest, AFormWithoutOneOfItsFieldsRecordsNothingAndTheAnswerShows)
{
    const char* fields[] = {"ddLogType", "DateTimeLogged_month", "DateTimeLogged_day", "DateTimeLogged_year",
                            "tbLogInfo"};
    for (const char* field : fields) {
        SCOPED_TRACE(field);
        // The text is there unless it is the field taken away.
        const std::string fill = std::string("document.querySelector('textarea').value = 'Found';"
                                             "document.querySelector('[name=\"LogBookPanel1:") +
                                 field + "\"]').remove();";
        ASSERT_TRUE(PostLog(oak, fill)) << Url() << "\n" << Text();
        EXPECT_EQ(oak->GetLogs().GetCount(), 0);
        EXPECT_EQ(LogCommandsAsked(), 0);
    }
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(GeocacheSitePageTest, TheSignInPageProceedsAndOtherLinksGoToTheUsersBrowser)
{
    view->ShowLogForm(oak);
    ASSERT_TRUE(Shows("/seek/log.aspx?ID=111", "Log your visit"));
    Script("document.getElementById('details').click();");
    ASSERT_TRUE(WaitFor([&] { return !shell->links.empty(); }));
    EXPECT_EQ(shell->links, std::vector<std::string>{Site().Address() + "/seek/cache_details.aspx?wp=GC1"});

    Script("document.getElementById('signin').click();");
    ASSERT_TRUE(Shows("/account/signin", "Sign in to the site")) << Url();
    EXPECT_EQ(shell->links.size(), 1u);
    Script("document.getElementById('details').click();");
    ASSERT_TRUE(WaitFor([&] { return shell->links.size() == 2; }));
    EXPECT_EQ(shell->links.back(), Site().Address() + "/seek/cache_details.aspx?wp=GC2");
    EXPECT_NE(Url().find("/account/signin"), std::string::npos) << "the pane keeps the site's page";
}

TEST_F(GeocacheSitePageTest, ShowingACacheLeavesTheForm)
{
    child->ShowGeocache(oak, 0);
    view->ShowLogForm(oak);
    ASSERT_TRUE(Shows("/seek/log.aspx?ID=111", "Log your visit"));
    child->ShowGeocache(oak, 0);
    EXPECT_TRUE(Browser()->IsShowingWebPage()) << "the cache already shown, without a log, changes nothing";

    child->ShowGeocache(elm, 0);
    EXPECT_FALSE(Browser()->IsShowingWebPage());
    EXPECT_EQ(Url(), "about:blank");
    EXPECT_NE(Text().find("Elm"), std::string::npos);
    EXPECT_EQ(view->GetGeocacheId(), elm->GetId());
}

// A refused log comes back in its form, as typed, with a box that says why; an answer that sends
// the pane off the site is the site's taking the log, which leaves the form.
TEST_F(GeocacheSitePageTest, APostedLogIsRecordedOnlyWhenTheSitesAnswerIsNoError)
{
    Site().Page("/refused.html", kRefused);
    const std::string away = "https://elsewhere.invalid/thanks?log=1";
    struct Case
    {
        const char* name;
        std::string routes;
        bool bRecorded;
        // The status of a refusal, told in a box, the form shown again with what was typed.
        int nRefused;
        // The address off the site that the answer leads to, handed to the user's browser.
        std::string link;
    };
    const Case cases[] = {
        {"answered 500", R"({"POST /seek/log.aspx": {"status": 500, "page": "/refused.html"}})", false, 500, ""},
        {"answered 403", R"({"POST /seek/log.aspx": {"status": 403, "page": "/refused.html"}})", false, 403, ""},
        {"the connection dropped unanswered", R"({"POST /seek/log.aspx": {"drop": true}})", false, 0, ""},
        {"answered 200", "{}", true, 0, ""},
        {"answered 302 to a page of the site",
         R"({"POST /seek/log.aspx": {"status": 302, "location": "/posted.html"}})", true, 0, ""},
        {"answered 302 to a page of the site that is not found",
         R"({"POST /seek/log.aspx": {"status": 302, "location": "/seek/gone.html"}})", true, 0, ""},
        {"answered 302 to another host", R"({"POST /seek/log.aspx": {"status": 302, "location": ")" + away + R"("}})",
         true, 0, away},
    };
    bool bRecordedBefore = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Site().Routes(c.routes);
        const INT_PTR nLogs = oak->GetLogs().GetCount();
        const int nAsked = LogCommandsAsked();
        const size_t nPosts = Lines(Site().Posts());
        const size_t nBoxes = app->messageBoxes.size();
        const size_t nLinks = shell->links.size();
        view->ShowLogForm(oak);
        ASSERT_TRUE(Shows("/seek/log.aspx?ID=111", "Log your visit")) << Url() << "\n" << Text();
        // Each on a day of its own: the cache keeps one log of a finder a day.
        const std::string day = std::to_string(1 + (&c - cases));
        Script("document.querySelector('textarea').value = 'Found it';"
               "document.querySelector('[name=\"LogBookPanel1:DateTimeLogged_day\"]').value = '" +
               day + "';document.getElementById('send').click();");
        if (c.nRefused != 0) {
            // The site's answer has come once the box has told of it and the form shows again.
            ASSERT_TRUE(WaitFor([&] {
                return Lines(Site().Posts()) > nPosts && app->messageBoxes.size() > nBoxes &&
                       Browser()->IsShowingWebPage() && Text().find("Log your visit") != std::string::npos;
            })) << Text();
            ASSERT_EQ(app->messageBoxes.size(), nBoxes + 1);
            CString strFormat;
            ASSERT_TRUE(strFormat.LoadString(6131));
            CString strTold;
            strTold.Format(strFormat, CString(Site().Address().c_str()).GetString(), c.nRefused);
            EXPECT_EQ(app->messageBoxes.back(), AfxStringToUtf8(strTold));
            // The form's fields as the page holds them, read through its title.
            Script("document.title = document.querySelector('textarea').value + '|' +"
                   "document.querySelector('[name=\"LogBookPanel1:DateTimeLogged_day\"]').value;");
            EXPECT_TRUE(WaitFor([&] { return AfxStringToUtf8(Browser()->GetLocationName()) == "Found it|" + day; }))
                << AfxStringToUtf8(Browser()->GetLocationName());
            // The pane leaves the form, so that the next one to come is told apart from it.
            Script("document.getElementById('signin').click();");
            ASSERT_TRUE(Shows("/account/signin", "Sign in to the site")) << Url() << "\n" << Text();
        } else {
            // The answer has come when the site has the post and the pane shows something else than the
            // form: the site's answer, or the cache's written page.
            ASSERT_TRUE(WaitFor([&] {
                return Lines(Site().Posts()) > nPosts &&
                       (Text().find("Log your visit") == std::string::npos || !Browser()->IsShowingWebPage());
            })) << Text();
        }
        AfxTestProcessEvents();
        EXPECT_EQ(Lines(Site().Posts()), nPosts + 1) << "the form was sent once";
        EXPECT_EQ(oak->GetLogs().GetCount(), nLogs + (c.bRecorded ? 1 : 0)) << Text();
        EXPECT_EQ(LogCommandsAsked(), nAsked + (c.bRecorded ? 1 : 0));
        bRecordedBefore = bRecordedBefore || c.bRecorded;
        EXPECT_EQ(doc->IsModified() != FALSE, bRecordedBefore);
        if (c.nRefused == 0)
            EXPECT_EQ(app->messageBoxes.size(), nBoxes);
        if (!c.link.empty()) {
            ASSERT_EQ(shell->links.size(), nLinks + 1);
            EXPECT_EQ(shell->links.back(), c.link);
            EXPECT_FALSE(Browser()->IsShowingWebPage()) << "the form is not shown again";
            EXPECT_NE(Text().find("Found it"), std::string::npos) << "the cache's page with its new log: " << Text();
        } else {
            EXPECT_EQ(shell->links.size(), nLinks);
        }
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(GeocacheSitePageTest, ARedirectOffTheSiteGoesToTheUsersBrowserAndOneWithinItStays)
{
    LoopbackSite other("other-host");
    ASSERT_EQ(other.Error(), "");
    other.Page("/page.html", "<html><body><p>Another host's page</p></body></html>");
    const std::string away = other.Address() + "/page.html";
    const std::string nowhere = "https://elsewhere.invalid/seek/log.aspx?ID=111";
    Site().Page("/seek/other.html", "<html><body><p>Another page of the site</p></body></html>");
    Site().Page("/seek/refresh.html", "<html><head><meta http-equiv=\"refresh\" content=\"0; url=" + away +
                                          "\"></head><body><p>Refreshing</p></body></html>");
    const auto redirect = [](const char* request, const std::string& location) {
        return std::string(R"({")") + request + R"(": {"status": 302, "location": ")" + location + R"("}})";
    };
    struct Case
    {
        const char* name;
        std::string routes;
        // Left by the sign-in link of the log form rather than the log form itself.
        bool bSignIn;
        // What goes to the user's browser; empty: the pane shows shownPath with shownText.
        std::string link;
        std::string shownPath;
        std::string shownText;
    };
    const Case cases[] = {
        {"the log form to the site's host on another port", redirect("GET /seek/log.aspx", away), false, away, "", ""},
        {"the log form to another host", redirect("GET /seek/log.aspx", nowhere), false, nowhere, "", ""},
        {"the sign-in page to the site's host on another port", redirect("GET /account/signin", away), true, away, "",
         ""},
        {"the log form to a page of the site that refreshes itself off the site",
         redirect("GET /seek/log.aspx", "/seek/refresh.html"), false, away, "", ""},
        {"the log form to another page of the site", redirect("GET /seek/log.aspx", "/seek/other.html"), false, "",
         "/seek/other.html", "Another page of the site"},
        {"the sign-in page back to the log form", redirect("GET /account/signin", "/seek/log.aspx?ID=111&signed=1"),
         true, "", "/seek/log.aspx?ID=111&signed=1", "Log your visit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t nLinks = shell->links.size();
        if (c.bSignIn) {
            Site().Routes("{}");
            view->ShowLogForm(oak);
            ASSERT_TRUE(Shows("/seek/log.aspx?ID=111", "Log your visit"));
            Site().Routes(c.routes);
            Script("document.getElementById('signin').click();");
        } else {
            Site().Routes(c.routes);
            view->ShowLogForm(oak);
        }
        if (c.link.empty()) {
            ASSERT_TRUE(Shows(c.shownPath, c.shownText)) << Url() << "\n" << Text();
            EXPECT_EQ(shell->links.size(), nLinks);
            continue;
        }
        ASSERT_TRUE(WaitFor([&] { return shell->links.size() > nLinks; })) << Url() << "\n" << Text();
        EXPECT_EQ(shell->links.back(), c.link);
        // The page it left has ended its load before another one begins.
        AfxTestProcessEvents();
        EXPECT_EQ(Url().find(other.Address()), std::string::npos) << Url();
        EXPECT_EQ(Text().find("Another host's page"), std::string::npos);
        EXPECT_EQ(other.Requests(), "") << "the other host is not asked";
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(GeocacheSitePageTest, ASiteWhoseCertificateIsNotTrustedIsToldSoInWords)
{
    LoopbackSite untrusted("untrusted-site", false);
    ASSERT_EQ(untrusted.Error(), "");
    untrusted.Page("/seek/log.aspx", kLogForm);
    GetPreferenceProfile()->WriteProfileString(_T("Geocaching"), _T("Site"), CString(untrusted.Address().c_str()));
    view->ShowLogForm(oak);
    ASSERT_TRUE(WaitFor([&] { return Text().find("certificate") != std::string::npos; })) << Url() << "\n" << Text();
    CString strFormat;
    ASSERT_TRUE(strFormat.LoadString(6130));
    CString strTold;
    strTold.Format(strFormat, CString(untrusted.Address().c_str()).GetString());
    EXPECT_NE(Text().find(AfxStringToUtf8(strTold)), std::string::npos) << Text();
    EXPECT_EQ(Text().find("ERR_CERT"), std::string::npos);
    EXPECT_FALSE(Browser()->IsShowingWebPage());
    EXPECT_EQ(untrusted.Requests(), "") << "nothing is sent to a site that is not trusted";
    EXPECT_EQ(view->GetGeocache(), oak);
    EXPECT_TRUE(shell->links.empty());
}

// The site's page torn down while the engine is still at work on it: at once after its load
// starts, once the site has the request, or while the page's text is asked for (its renderer
// held), by closing the window or by ending the program.
TEST_F(GeocacheSitePageTest, TheWindowOrTheProgramEndsWhileThePageIsAtWork)
{
    enum Moment
    {
        kAtOnce,
        kRequested,
        kTextAsked,
    };
    struct Case
    {
        const char* name;
        bool bProgram;
        Moment moment;
    };
    const Case cases[] = {
        {"the window closed at once", false, kAtOnce},
        {"the window closed once the site has the request", false, kRequested},
        {"the window closed while the page's text is asked for", false, kTextAsked},
        {"the program ended at once", true, kAtOnce},
        {"the program ended while the page's text is asked for", true, kTextAsked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!app)
            StartProgram(1000, 700);
        if (!view)
            OpenWindow();
        const size_t nRequests = Lines(Site().Requests());
        view->ShowLogForm(oak);
        if (c.moment != kAtOnce)
            ASSERT_TRUE(WaitFor([&] { return Lines(Site().Requests()) > nRequests; }));
        HeldRenderer renderer;
        if (c.moment == kTextAsked) {
            ASSERT_TRUE(renderer.HoldOnceLoaded());
            AfxTestProcessEvents();
            EXPECT_EQ(Text().find("Log your visit"), std::string::npos) << "the text is still asked for";
        }
        if (c.bProgram) {
            EndProgram();
        } else {
            // As File Close or the window's close button close the document's one window.
            CDocument* pClosed = doc;
            doc->OnCloseDocument();
            AfxTestProcessEvents();
            const std::vector<CDocument*> left = Documents();
            EXPECT_EQ(std::find(left.begin(), left.end(), pClosed), left.end());
        }
        view = nullptr;
        renderer.Release();
        EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : reports.front());
        EXPECT_TRUE(app == nullptr || app->commandErrors.empty());
        reports.clear();
    }
}

// The site's page on its way, its answer held by the site until the test lets it go: the wait
// cursor shows over the pane from the page's request until it has loaded or failed.
TEST_F(GeocacheSitePageTest, TheWaitCursorShowsOverThePaneWhileTheSitesPageIsOnItsWay)
{
    struct Case
    {
        const char* name;
        const char* request;
        // Sends the log form, shown first; otherwise the log form itself is held.
        bool bPost;
        // The answer is a page of its own; otherwise the connection is dropped unanswered.
        bool bAnswered;
    };
    const Case cases[] = {
        {"the log form, the engine's first page", "GET /seek/log.aspx", false, true},
        {"the log form again", "GET /seek/log.aspx", false, true},
        {"the log form dropped", "GET /seek/log.aspx", false, false},
        {"a posted log's answer", "POST /seek/log.aspx", true, true},
        {"a posted log's answer dropped", "POST /seek/log.aspx", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string n = std::to_string(&c - cases);
        const std::string hold = "held-" + n, shown = "The held answer " + n;
        if (c.bPost) {
            Site().Routes("{}");
            view->ShowLogForm(oak);
            ASSERT_TRUE(Shows("/seek/log.aspx?ID=111", "Log your visit")) << Url() << "\n" << Text();
            EXPECT_NE(PaneCursor(), Qt::WaitCursor);
        } else if (&c != cases) {
            child->ShowGeocache(elm, 0);
        }
        Site().Page("/" + hold + ".html", "<html><body><p>" + shown + "</p></body></html>");
        Site().Routes(std::string(R"({")") + c.request + R"(": {"hold": ")" + hold + "\", " +
                      (c.bAnswered ? R"("status": 200, "page": "/)" + hold + ".html\"" : R"("drop": true)") + "}}");
        const size_t nRequests = Lines(Site().Requests());
        if (c.bPost)
            Script("document.querySelector('textarea').value = 'Found it';"
                   "document.querySelector('[name=\"LogBookPanel1:DateTimeLogged_day\"]').value = '" +
                   std::to_string(1 + (&c - cases)) + "';document.getElementById('send').click();");
        else
            view->ShowLogForm(oak);
        ASSERT_TRUE(WaitFor([&] { return Lines(Site().Requests()) > nRequests; }));
        AfxTestProcessEvents();
        EXPECT_EQ(PaneCursor(), Qt::WaitCursor) << "while the site has the request";
        EXPECT_TRUE(Browser()->IsWebPageLoading());
        Site().Release(hold);
        if (c.bAnswered)
            ASSERT_TRUE(Shows("/seek/log.aspx", shown)) << Url() << "\n" << Text();
        else
            // The engine's own page tells of the failure, in place of the form or an answer.
            ASSERT_TRUE(WaitFor([&] {
                return !Text().empty() && Text().find("Log your visit") == std::string::npos &&
                       Text().find("The held answer") == std::string::npos;
            })) << Text();
        EXPECT_FALSE(Browser()->IsWebPageLoading());
        EXPECT_NE(PaneCursor(), Qt::WaitCursor) << "once the answer has " << (c.bAnswered ? "come" : "failed");
    }
    EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : reports.front());
}

// A site's page left for the cache's page is given back, its renderer process ended, once it
// has not been shown for the time kept; the pane's next log form and page come as before.
TEST_F(GeocacheSitePageTest, ASitePageLeftIsGivenBackAndTheNextOneComesAsBefore)
{
    const int nKept = AfxSetWebPageKeptFor(0);
    for (int nRound = 0; nRound < 2; ++nRound) {
        SCOPED_TRACE(nRound);
        view->ShowLogForm(oak);
        ASSERT_TRUE(Shows("/seek/log.aspx?ID=111", "Log your visit")) << Url() << "\n" << Text();
        QObject* pPage = EnginePage();
        ASSERT_NE(pPage, nullptr);
        const auto pid = static_cast<pid_t>(pPage->property("renderProcessPid").toLongLong());
        ASSERT_GT(pid, 0);
        child->ShowGeocache(elm, 0);
        EXPECT_NE(Text().find("Elm"), std::string::npos);
        ASSERT_TRUE(WaitFor([&] { return !view->GetBrowser().GetHtmlDocument()->HoldsWebPage() && !EnginePage(); }));
        EXPECT_TRUE(WaitFor([&] { return !RenderProcessRuns(pid); })) << "the renderer " << pid << " runs on";
        EXPECT_NE(Text().find("Elm"), std::string::npos);
    }
    // A log posted from the form made after the release is recorded.
    ASSERT_TRUE(PostLog(elm, "document.querySelector('textarea').value = 'Found it after the release';"));
    EXPECT_EQ(elm->GetLogs().GetCount(), 1);
    EXPECT_EQ(LogCommandsAsked(), 1);
    child->ShowGeocache(oak, 0);
    child->ShowGeocache(elm, 0);
    EXPECT_NE(Text().find("Found it after the release"), std::string::npos);
    AfxSetWebPageKeptFor(nKept);
    EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : reports.front());
}

// WM_CLOSE, as the window's close button and the window manager send it, closes the child as
// File > Close does, whichever page the pane shows: the document goes, asked about first when
// it has changed.
TEST_F(GeocacheSitePageTest, AWindowClosedByItsCloseMessageTakesItsDocumentWhateverThePaneShows)
{
    enum Pane
    {
        kCachePage,
        // The site's page asked for, closed at once.
        kSiteAsked,
        // The site's page loading, its text still asked for.
        kSiteLoading,
        kSiteShown,
    };
    struct Case
    {
        const char* name;
        Pane pane;
        bool bChanged;
        int nAnswer;
        bool bClosed;
    };
    const Case cases[] = {
        {"the site's page just asked for, changed, not saved", kSiteAsked, true, IDNO, true},
        {"the cache's page, unchanged", kCachePage, false, IDOK, true},
        {"the site's page, unchanged", kSiteShown, false, IDOK, true},
        {"the site's page, changed, not saved", kSiteShown, true, IDNO, true},
        {"the site's page, changed, cancelled", kSiteShown, true, IDCANCEL, false},
        {"the cache's page, changed, not saved", kCachePage, true, IDNO, true},
        {"the site's page loading, unchanged", kSiteLoading, false, IDOK, true},
        {"the site's page loading, changed, not saved", kSiteLoading, true, IDNO, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!view)
            OpenWindow();
        child->ShowGeocache(oak, 0);
        HeldRenderer renderer;
        const size_t nRequests = Lines(Site().Requests());
        if (c.pane != kCachePage)
            view->ShowLogForm(oak);
        if (c.pane == kSiteLoading)
            ASSERT_TRUE(WaitFor([&] { return Lines(Site().Requests()) > nRequests; }) && renderer.HoldOnceLoaded());
        if (c.pane == kSiteShown)
            ASSERT_TRUE(Shows("/seek/log.aspx?ID=111", "Log your visit"));
        doc->SetModifiedFlag(c.bChanged ? TRUE : FALSE);
        app->messageBoxes.clear();
        app->messageBoxAnswer = c.nAnswer;
        CDocument* pDoc = doc;
        child->SendMessage(WM_CLOSE);
        AfxTestProcessEvents();
        EXPECT_EQ(app->messageBoxes.size(), c.bChanged ? 1u : 0u);
        const std::vector<CDocument*> left = Documents();
        EXPECT_EQ(std::find(left.begin(), left.end(), pDoc) == left.end(), c.bClosed);
        if (!c.bClosed) {
            doc->SetModifiedFlag(FALSE);
            doc->OnCloseDocument();
            AfxTestProcessEvents();
        }
        view = nullptr;
        renderer.Release();
        EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : reports.front());
        reports.clear();
    }
}

TEST_F(GeocacheSitePageTest, AWebPagePrintsThroughTheEngine)
{
    view->ShowLogForm(oak);
    ASSERT_TRUE(Shows("/seek/log.aspx?ID=111", "Log your visit"));
    const std::string pdf = AfxTestFreshFolder("print") + "/page.pdf";
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    ASSERT_EQ(Browser()->PrintTo(&printer), S_OK);
    // The engine prints its pages as pictures: the page's heading and form are inked there,
    // where the written page's text would be text.
    ASSERT_TRUE(Shell("pdftoppm -r 100 -gray -f 1 -l 1 '" + pdf + "' '" + pdf + "'"));
    const std::string picture = ReadFile(pdf + "-1.pgm");
    ASSERT_GT(picture.size(), 1000u);
    size_t nInked = 0;
    for (size_t i = picture.size() / 20; i < picture.size(); ++i)
        nInked += static_cast<unsigned char>(picture[i]) < 128 ? 1 : 0;
    EXPECT_GT(nInked, 300u) << "the printed page holds the web page's text: " << nInked;
    ASSERT_TRUE(Shell("pdftotext '" + pdf + "' '" + pdf + ".txt'"));
    EXPECT_EQ(ReadFile(pdf + ".txt").find("Oak"), std::string::npos) << "not the written page";
}

// The browser control alone, in a window of its own, telling what it is asked.
class CSiteParent : public CWnd
{
public:
    struct Asked
    {
        std::string url;
        bool bPost;
        std::string body;
    };
    std::vector<Asked> asked;
    std::string cancelBody;

protected:
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) override
    {
        const auto* pNote = reinterpret_cast<const SimpleBrowserNotification*>(lParam);
        if (pNote->hdr.code != SimpleBrowser::BeforeNavigate2)
            return FALSE;
        const std::string body = pNote->post_data ? std::string(reinterpret_cast<const char*>(pNote->post_data),
                                                                static_cast<size_t>(pNote->post_data_size))
                                                  : std::string();
        asked.push_back({AfxStringToUtf8(pNote->URL), pNote->post_data != nullptr, body});
        *pResult = !cancelBody.empty() && body.find(cancelBody) != std::string::npos ? 1 : 0;
        return TRUE;
    }
};

TEST(WebPageForms, APostedFormReachesTheHostWithTheBytesTheSiteReceives)
{
    ASSERT_EQ(Site().Error(), "");
    Site().Page("/forms/page", kForms);
    Site().Page("/forms/searched", "<html><body>searched</body></html>");
    Site().Page("/posted.html", kPosted);
    CSiteParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, _T("forms"), WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr));
    SimpleBrowser browser;
    ASSERT_TRUE(browser.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 600), &parent, 77));
    const auto load = [&] {
        browser.Navigate(CString((Site().Address() + "/forms/page").c_str()));
        return WaitFor([&] {
            return browser.GetHtmlDocument() && browser.GetHtmlDocument()->IsShowingWebPage() &&
                   AfxStringToUtf8(browser.GetHtmlDocument()->GetDocumentText()).find("Forms") != std::string::npos &&
                   browser.GetLocationURL().Find(_T("/forms/page")) > 0;
        });
    };
    const auto send = [&](const std::string& script, const std::string& answer) {
        const size_t nAsked = parent.asked.size();
        browser.GetHtmlDocument()->ExecScript(CString(script.c_str()));
        return WaitFor([&] {
            return parent.asked.size() > nAsked &&
                   AfxStringToUtf8(browser.GetHtmlDocument()->GetDocumentText()).find(answer) != std::string::npos;
        });
    };

    struct Case
    {
        const char* script;
        const char* answer;
        const char* url;
        bool bPost;
    };
    const Case cases[] = {
        {"document.getElementById('plainSend').click();", "has your log", "/forms/sent?plain=1", true},
        {"document.getElementById('script').submit();", "has your log", "/forms/sent", true},
        {"document.getElementById('parts').submit();", "has your log", "/forms/sent", true},
        {"document.getElementById('query').submit();", "searched", "/forms/searched?q=oak+tree", false},
    };
    const auto lines = [] {
        std::istringstream posts(Site().Posts());
        size_t n = 0;
        for (std::string line; std::getline(posts, line);)
            ++n;
        return n;
    };
    size_t nPosts = lines();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_TRUE(load());
        ASSERT_TRUE(send(c.script, c.answer)) << AfxStringToUtf8(browser.GetHtmlDocument()->GetDocumentText());
        const CSiteParent::Asked& asked = parent.asked.back();
        EXPECT_EQ(asked.url, Site().Address() + c.url);
        if (&c == &cases[0])
            EXPECT_EQ(asked.body, "text=caf%C3%A9+%26+cr%C3%A8me+%2B+more&empty=&lines=one%0D%0Atwo&go=Send+it");
        EXPECT_EQ(asked.bPost, c.bPost);
        if (!c.bPost)
            continue;
        ++nPosts;
        std::istringstream posts(Site().Posts());
        std::string line, last;
        size_t nLines = 0;
        for (; std::getline(posts, line); ++nLines)
            last = line;
        ASSERT_EQ(nLines, nPosts);
        if (asked.body.rfind("------QuorvelForm", 0) == 0) {
            // Each browser draws its own boundary; the parts are the same.
            EXPECT_NE(asked.body.find("name=\"first\"\r\n\r\none\r\n"), std::string::npos) << asked.body;
            EXPECT_NE(asked.body.find("name=\"second\"\r\n\r\ntwo\r\n"), std::string::npos) << asked.body;
            continue;
        }
        EXPECT_EQ(last, std::string(c.url) + " " + Hex(asked.body)) << asked.body;
    }

    // A form the host cancels is never sent: the next page's answer comes with no new post.
    parent.cancelBody = "a=1";
    ASSERT_TRUE(load());
    browser.GetHtmlDocument()->ExecScript(_T("document.getElementById('script').submit();"));
    ASSERT_TRUE(WaitFor([&] { return parent.asked.back().body == "a=1&b=x+y"; }));
    ASSERT_TRUE(send("document.getElementById('query').submit();", "searched"));
    EXPECT_EQ(lines(), nPosts);
    browser.DestroyWindow();
    parent.DestroyWindow();
}

// The browser control alone, telling the test of each event of the page that reaches it once
// its teardown has begun.
class CGoingBrowser : public SimpleBrowser
{
public:
    std::vector<std::string> late;
    bool bGoing = false;

    void OnDocumentComplete(CString URL) override
    {
        Heard("document complete", [&] { SimpleBrowser::OnDocumentComplete(URL); });
    }
    void OnDownloadBegin() override
    {
        Heard("download begin", [&] { SimpleBrowser::OnDownloadBegin(); });
    }
    void OnProgressChange(int progress, int progress_max) override
    {
        Heard("progress", [&] { SimpleBrowser::OnProgressChange(progress, progress_max); });
    }
    void OnDownloadComplete() override
    {
        Heard("download complete", [&] { SimpleBrowser::OnDownloadComplete(); });
    }
    void OnNavigateComplete2(CString URL) override
    {
        Heard("navigate complete", [&] { SimpleBrowser::OnNavigateComplete2(URL); });
    }
    void OnNavigateError(CString URL, long status_code) override
    {
        Heard("navigate error", [&] { SimpleBrowser::OnNavigateError(URL, status_code); });
    }
    void OnStatusTextChange(CString text) override
    {
        Heard("status text", [&] { SimpleBrowser::OnStatusTextChange(text); });
    }
    void OnTitleChange(CString text) override
    {
        Heard("title", [&] { SimpleBrowser::OnTitleChange(text); });
    }

private:
    void Heard(const char* what, const std::function<void()>& pass)
    {
        if (bGoing)
            late.push_back(what);
        pass();
    }
};

TEST(WebPageTeardown, NothingOfTheControlIsCalledOnceItsTeardownHasBegun)
{
    ASSERT_EQ(Site().Error(), "");
    Site().Page("/seek/log.aspx", kLogForm);
    Site().Routes("{}");
    struct Case
    {
        const char* name;
        bool bParent;
    };
    const Case cases[] = {
        {"the control's window destroyed", false},
        {"its parent window destroyed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWnd parent;
        ASSERT_TRUE(parent.CreateEx(0, nullptr, _T("held"), WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr));
        CGoingBrowser browser;
        ASSERT_TRUE(browser.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 600), &parent, 77));
        const size_t nRequests = Lines(Site().Requests());
        browser.Navigate(CString((Site().Address() + "/seek/log.aspx").c_str()));
        ASSERT_TRUE(WaitFor([&] { return Lines(Site().Requests()) > nRequests; }));
        HeldRenderer renderer;
        ASSERT_TRUE(renderer.HoldOnceLoaded());
        AfxTestProcessEvents();
        ASSERT_EQ(browser.GetHtmlDocument()->GetDocumentText().Find(_T("Log your visit")), -1)
            << "the text is still asked for";
        browser.bGoing = true;
        if (c.bParent)
            parent.DestroyWindow();
        else
            browser.DestroyWindow();
        AfxTestProcessEvents();
        renderer.Release();
        EXPECT_EQ(browser.late, std::vector<std::string>());
        browser.bGoing = false;
        parent.DestroyWindow();
    }
}

} // namespace
