// The WinINet calls of the tile download against servers on 127.0.0.1: statuses, headers,
// bodies, redirects, limits, time-outs and cancellation.
#include "wininet/WinInet.h"
#include "common/LoopbackHttpServer.h"

#include "afx/AfxConv.h"
#include "win/WinError.h"
#include "win/WinUrlMon.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

namespace {

// Each test observes WinINet from the caller's side: Get performs one whole request, closes its
// handles and hands back what it saw in an Answer, which the test compares with expected values.
// On a failed send only nError is filled; on success the other fields are, so tests of failures
// look at bSent and nError alone. Limits are set through a free function rather than per handle,
// so they must be in place before Get runs, and the fixture puts them back afterwards.
struct Answer
{
    bool bSent = false;
    DWORD nError = 0;
    DWORD nStatus = 0;
    // Zero means the header was present and nLength holds its value.
    DWORD nLengthError = 0; // of the content-length query
    DWORD nLength = 0;
    std::string type;
    std::string body;
};

// One GET as the tile download makes it.
Answer Get(int nPort, const std::string& object, DWORD dwFlags = 0, LPCWSTR lpszHost = u"127.0.0.1")
{
    // Handle checks in here use EXPECT, since a gtest ASSERT returns without a value and cannot be
    // used in a function that returns one.
    Answer answer;
    HINTERNET hInternet = InternetOpenW(u"Quorvel/test", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    // In milliseconds: a server that stalls by mistake fails the test after 20 seconds instead of
    // blocking it.
    DWORD nTimeout = 20000;
    InternetSetOptionW(hInternet, INTERNET_OPTION_CONNECT_TIMEOUT, &nTimeout, sizeof(nTimeout));
    InternetSetOptionW(hInternet, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, &nTimeout, sizeof(nTimeout));
    HINTERNET hConnect = InternetConnectW(hInternet, lpszHost, static_cast<INTERNET_PORT>(nPort), nullptr, nullptr,
                                          INTERNET_SERVICE_HTTP, 0, 0);
    EXPECT_NE(hConnect, nullptr);
    const CString strObject = AfxUtf8ToString(object);
    HINTERNET hRequest = HttpOpenRequestW(hConnect, nullptr, strObject, nullptr, nullptr, nullptr,
                                          INTERNET_FLAG_RELOAD | INTERNET_FLAG_KEEP_CONNECTION | dwFlags, 0);
    EXPECT_NE(hRequest, nullptr);
    answer.bSent = HttpSendRequestW(hRequest, nullptr, 0, nullptr, 0);
    if (!answer.bSent) {
        // Read before the handles are closed below, because those calls may overwrite the thread's
        // last error.
        answer.nError = GetLastError();
    } else {
        DWORD nSize = sizeof(DWORD);
        HttpQueryInfoW(hRequest, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &answer.nStatus, &nSize, nullptr);
        // The size is both input and output, so it is set again before each query.
        nSize = sizeof(DWORD);
        if (!HttpQueryInfoW(hRequest, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &answer.nLength, &nSize,
                            nullptr))
            answer.nLengthError = GetLastError();
        WCHAR szType[400] = {};
        // The size goes in as bytes, not characters: 400 two-byte characters make 800.
        nSize = sizeof(szType);
        if (HttpQueryInfoW(hRequest, HTTP_QUERY_CONTENT_TYPE, szType, &nSize, nullptr))
            answer.type = AfxStringToUtf8(szType);
        // Zero available bytes mark the end of the body. A read error also ends the loop without
        // being recorded, so it shows up only as a body shorter than expected.
        for (;;) {
            DWORD nAvailable = 0, nRead = 0;
            if (!InternetQueryDataAvailable(hRequest, &nAvailable, 0, 0) || nAvailable == 0)
                break;
            std::string chunk(nAvailable, '\0');
            if (!InternetReadFile(hRequest, chunk.data(), nAvailable, &nRead) || nRead == 0)
                break;
            // A read may deliver less than was announced as available, so only nRead bytes count.
            answer.body.append(chunk.data(), nRead);
        }
    }
    // Closed from the innermost handle outwards: request, connection, session.
    EXPECT_TRUE(InternetCloseHandle(hRequest));
    EXPECT_TRUE(InternetCloseHandle(hConnect));
    EXPECT_TRUE(InternetCloseHandle(hInternet));
    return answer;
}

// A port that takes connections into its backlog and never answers them.
class SilentPort
{
public:
    // The port stays zero in the address, so bind picks a free one and getsockname reads it back.
    // Nothing accepts: the system completes the connection from the backlog, and the client then
    // waits for an answer that never comes.
    SilentPort()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_socket, 4);
        socklen_t length = sizeof(address);
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_nPort = ntohs(address.sin_port);
    }
    ~SilentPort() { ::close(m_socket); }
    int Port() const { return m_nPort; }
    // Blocks until a client has connected.
    void WaitForClient() const
    {
        // A listening socket becomes readable once a connection is waiting in its backlog.
        pollfd waiting{m_socket, POLLIN, 0};
        ::poll(&waiting, 1, -1);
    }

private:
    int m_socket = -1;
    int m_nPort = 0;
};

class WinInetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Sessions are opened with INTERNET_OPEN_TYPE_PRECONFIG, so a proxy named in the
        // environment could otherwise come between the requests and the loopback server.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(name);
        m_previous = AfxGetInternetLimits();
    }
    // Runs even when an ASSERT ends the test early, so a tiny size limit or time-out cannot spill
    // into the next test.
    void TearDown() override { AfxSetInternetLimits(m_previous); }

    AfxInternetLimits m_previous;
};

TEST_F(WinInetTest, AnswersAreReadAsTheServerGaveThem)
{
    LoopbackHttpServer server;
    HttpAnswer unannounced = Reply(200, "streamed to the end", "Content-Type: image/jpeg\r\n");
    // Without a Content-Length the length query has to fail with ERROR_HTTP_HEADER_NOT_FOUND,
    // while the body must still arrive whole.
    unannounced.bAnnounceLength = false;
    // The first byte, 0x89, is not valid UTF-8 on its own, so the body must come through as raw
    // bytes.
    server.Answer("/png", Reply(200, "\x89PNG tile bytes", "Content-Type: image/png\r\n"));
    server.Answer("/stream", unannounced);
    server.Answer("/missing", Reply(404, "not here", "Content-Type: text/html\r\n"));
    server.Answer("/proxy", Reply(407, "", "Proxy-Authenticate: Basic\r\n"));
    server.Answer("/moved", Reply(302, "", "Location: /png\r\n"));
    server.Answer("/empty", Reply(200, ""));
    struct Case
    {
        const char* pszTarget;
        DWORD nStatus;
        DWORD nLengthError;
        const char* pszType;
        std::string body;
    } cases[] = {
        {"/png", 200, 0, "image/png", "\x89PNG tile bytes"},
        {"/stream", 200, ERROR_HTTP_HEADER_NOT_FOUND, "image/jpeg", "streamed to the end"},
        {"/missing", 404, 0, "text/html", "not here"},
        {"/proxy", 407, 0, "", ""},
        {"/moved", 200, 0, "image/png", "\x89PNG tile bytes"},
        {"/empty", 200, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszTarget);
        const Answer answer = Get(server.Port(), c.pszTarget);
        // Sending succeeds for 404 and 407 too: an HTTP error status is an answer, not a failed
        // transfer. For /moved the status seen is the 200 of /png, because the redirect is
        // followed.
        ASSERT_TRUE(answer.bSent) << answer.nError;
        EXPECT_EQ(answer.nStatus, c.nStatus);
        EXPECT_EQ(answer.nLengthError, c.nLengthError);
        if (!c.nLengthError) {
            EXPECT_EQ(answer.nLength, c.body.size());
        }
        EXPECT_EQ(answer.type, c.pszType);
        EXPECT_EQ(answer.body, c.body);
    }
    // ERROR_INTERNET_FORCE_RETRY would tell the caller to send the request again.
    EXPECT_EQ(InternetErrorDlg(nullptr, nullptr, ERROR_INTERNET_INCORRECT_PASSWORD, 7, nullptr) ==
                  static_cast<DWORD>(ERROR_INTERNET_FORCE_RETRY),
              false);
}

TEST_F(WinInetTest, FailuresCarryWinInetErrors)
{
    LoopbackHttpServer server;
    // One byte more than the limit of 100 set below. The error is expected from HttpSendRequestW
    // itself, since Get records nError only when sending fails.
    server.Answer("/big", Reply(200, std::string(101, 'x')));
    server.Answer("/elsewhere", Reply(302, "", "Location: ftp://127.0.0.1/tile.png\r\n"));
    // Redirects to itself, so the request can end only by the client giving up.
    server.Answer("/loop", Reply(302, "", "Location: /loop\r\n"));
    AfxInternetLimits limits;
    limits.nMaxBytes = 100;
    AfxSetInternetLimits(limits);
    EXPECT_EQ(Get(server.Port(), "/big").nError, static_cast<DWORD>(ERROR_INTERNET_CONNECTION_ABORTED));
    EXPECT_EQ(Get(server.Port(), "/elsewhere").nError, static_cast<DWORD>(ERROR_HTTP_REDIRECT_FAILED));
    EXPECT_EQ(Get(server.Port(), "/loop").nError, static_cast<DWORD>(ERROR_HTTP_REDIRECT_FAILED));
    // Secure requests to a server that speaks no TLS never fall back to clear text.
    const Answer secure = Get(server.Port(), "/big", INTERNET_FLAG_SECURE);
    EXPECT_FALSE(secure.bSent);
    EXPECT_NE(secure.nError, 0u);
}

TEST_F(WinInetTest, RequestsThatCannotBeSentAsGivenAreRefused)
{
    HINTERNET hInternet = InternetOpenW(u"Quorvel/test", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    // An empty host, then a slash, an at sign and a space, which would turn part of the host into
    // a path or user name or break the URL.
    for (LPCWSTR lpszHost : {u"", u"evil.test/path", u"user@host", u"host name"}) {
        EXPECT_EQ(InternetConnectW(hInternet, lpszHost, 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INVALID_URL));
    }
    HINTERNET hConnect = InternetConnectW(hInternet, u"127.0.0.1", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    ASSERT_NE(hConnect, nullptr);
    // No leading slash, a space, a line break that would smuggle in a header line, and a fragment.
    for (LPCWSTR lpszObject : {u"tile.png", u"/a b.png", u"/a\r\nX-Injected: 1", u"/a#b"})
        EXPECT_EQ(HttpOpenRequestW(hConnect, nullptr, lpszObject, nullptr, nullptr, nullptr, 0, 0), nullptr);
    // The object is acceptable here, so the refusal is down to the verb.
    EXPECT_EQ(HttpOpenRequestW(hConnect, u"POST", u"/tile.png", nullptr, nullptr, nullptr, 0, 0), nullptr);
    // A session handle is not a request and has nothing to read.
    EXPECT_FALSE(InternetReadFile(hInternet, nullptr, 0, nullptr));
    EXPECT_TRUE(InternetCloseHandle(hConnect));
    EXPECT_TRUE(InternetCloseHandle(hInternet));
}

TEST_F(WinInetTest, AStalledAnswerTimesOut)
{
    AfxInternetLimits limits;
    // Far below the 20000 ms that Get asks for, so the cap has to win.
    limits.nTimeoutCapMs = 150;
    AfxSetInternetLimits(limits);
    SilentPort port;
    const Answer answer = Get(port.Port(), "/tile.png");
    EXPECT_FALSE(answer.bSent);
    EXPECT_EQ(answer.nError, static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
}

TEST_F(WinInetTest, CancellingEndsTransfersInFlight)
{
    SilentPort port;
    // Get blocks until its transfer ends, so it runs on a second thread while this one cancels.
    auto pending = std::async(std::launch::async, [&port] { return Get(port.Port(), "/tile.png"); });
    // Cancelling before the client has connected might find no transfer to end.
    port.WaitForClient();
    AfxCancelInternetTransfers();
    const Answer answer = pending.get();
    EXPECT_FALSE(answer.bSent);
    EXPECT_EQ(answer.nError, static_cast<DWORD>(ERROR_INTERNET_OPERATION_CANCELLED));

    // Files fetched through the Internet cache end the same way.
    SilentPort picturePort;
    // A fresh port is needed: the first connection was never accepted and may still sit in the old
    // backlog, which would let WaitForClient return too early.
    auto picture = std::async(std::launch::async, [&picturePort] {
        WCHAR szFile[512] = {};
        const std::string url = "http://127.0.0.1:" + std::to_string(picturePort.Port()) + "/symbol.png";
        return URLDownloadToCacheFileW(nullptr, AfxUtf8ToString(url), szFile, 512, 0, nullptr);
    });
    picturePort.WaitForClient();
    AfxCancelInternetTransfers();
    // This call reports through its HRESULT, not through GetLastError.
    EXPECT_EQ(picture.get(), E_ABORT);
}

} // namespace
