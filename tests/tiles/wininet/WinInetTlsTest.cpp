// Secure tile requests against an https server on 127.0.0.1 with a certificate made by the
// test: refused until the test trusts it, and never redirected to clear text.
#include "common/LoopbackHttpServer.h"
#include "wininet/WinInet.h"

#include "afx/AfxConv.h"
#include "common/TestSupport.h"
#include "win/WinError.h"
#include "win/WinUrlMon.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>

// Runs secure requests against a Python https server, started as a child process with a
// certificate made on the spot. TlsServer prepares the files and learns the port, and GetSecure
// performs one request and returns its outcome. The single test depends on its order: the
// certificate is first unknown, then trusted through AfxSetInternetCaFile, then unknown again, and
// that setting carries over to later requests. A clear-text server serves as redirect target and
// must never be contacted.
extern char** environ;

namespace {

// Arguments are the certificate, the key and the redirect target for /clear. Port 0 lets the
// system choose a free port. The flush matters because Python buffers output that does not go to a
// terminal, and the parent would wait for the port line.
const char kServerScript[] = R"PY(
import http.server, ssl, sys
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path == '/clear':
            self.send_response(302)
            self.send_header('Location', sys.argv[3])
            self.send_header('Content-Length', '0')
            self.end_headers()
            return
        body = b'secure tile'
        self.send_response(200)
        self.send_header('Content-Type', 'image/png')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

// The https server as a child process; its port is the first line it prints.
class TlsServer
{
public:
    // If openssl fails, the constructor returns with the port still 0, which the test checks
    // before going on.
    TlsServer(const std::string& folder, const std::string& clearUrl)
    {
        const std::string script = folder + "/server.py";
        AfxTestWriteFile(script, kServerScript);
        const std::string cert = folder + "/cert.pem", key = folder + "/key.pem";
        // The certificate is self-signed, so the same file can later act as the CA file. The key
        // has no passphrase, so the server can load it unattended, and the IP entry matches the
        // address the client connects to.
        const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                                 "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                 key + "' -out '" + cert + "' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0)
            return;
        m_certificate = cert;
        m_pid = AfxTestStartServer({"python3", script, cert, key, clearUrl}, m_nPort);
    }
    ~TlsServer()
    {
        // Without a child the pid must not reach kill, where 0 would signal the test's whole
        // process group. Waiting afterwards reaps the child.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    int Port() const { return m_nPort; }
    const std::string& Certificate() const { return m_certificate; }

private:
    pid_t m_pid = 0;
    int m_nPort = 0;
    std::string m_certificate;
};

struct Result
{
    BOOL bSent = FALSE;
    DWORD nError = 0;
    std::string body;
};

Result GetSecure(int nPort, LPCWSTR lpszObject)
{
    Result result;
    HINTERNET hInternet = InternetOpenW(u"Quorvel/test", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET hConnect = InternetConnectW(hInternet, u"127.0.0.1", static_cast<INTERNET_PORT>(nPort), nullptr, nullptr,
                                          INTERNET_SERVICE_HTTP, 0, 0);
    // In WinINet the ignore flags switch off the checks on redirects between https and http. The
    // /clear request must be refused even though the caller passes them.
    HINTERNET hRequest = HttpOpenRequestW(
        hConnect, nullptr, lpszObject, nullptr, nullptr, nullptr,
        INTERNET_FLAG_SECURE | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS, 0);
    result.bSent = HttpSendRequestW(hRequest, nullptr, 0, nullptr, 0);
    if (!result.bSent) {
        // Taken before the handles are closed, which may change the last error.
        result.nError = GetLastError();
    } else {
        char buffer[64];
        DWORD nRead = 0;
        // A successful read of zero bytes marks the end: the 11 bytes of "secure tile" fit into
        // one read, and the next returns none.
        while (InternetReadFile(hRequest, buffer, sizeof(buffer), &nRead) && nRead)
            result.body.append(buffer, nRead);
    }
    InternetCloseHandle(hRequest);
    InternetCloseHandle(hConnect);
    InternetCloseHandle(hInternet);
    return result;
}

TEST(WinInetTlsTest, CertificatesAreVerifiedAndSecureRequestsStaySecure)
{
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        ::unsetenv(name);
    LoopbackHttpServer clear;
    // Answers whatever path is asked for with a valid tile, so a redirect that was followed would
    // show as a success.
    clear.AnswerOthers(Reply(200, "clear tile", "Content-Type: image/png\r\n"));
    TlsServer server(AfxTestFreshFolder("tls"), clear.Url("/tile.png"));
    ASSERT_GT(server.Port(), 0) << "the https server did not start";

    const Result untrusted = GetSecure(server.Port(), u"/tile.png");
    EXPECT_FALSE(untrusted.bSent);
    EXPECT_EQ(untrusted.nError, static_cast<DWORD>(ERROR_INTERNET_INVALID_CA));

    // From here on the test's own certificate counts as a trusted issuer, the only change between
    // this request and the refused one.
    AfxSetInternetCaFile(server.Certificate());
    const Result trusted = GetSecure(server.Port(), u"/tile.png");
    EXPECT_TRUE(trusted.bSent) << trusted.nError;
    EXPECT_EQ(trusted.body, "secure tile");

    const Result redirected = GetSecure(server.Port(), u"/clear");
    EXPECT_FALSE(redirected.bSent);
    EXPECT_EQ(redirected.nError, static_cast<DWORD>(ERROR_HTTP_REDIRECT_FAILED));
    // Files fetched through the Internet cache follow the same rules.
    const std::string secureBase = "https://127.0.0.1:" + std::to_string(server.Port());
    WCHAR szFile[512] = {};
    EXPECT_EQ(URLDownloadToCacheFileW(nullptr, AfxUtf8ToString(secureBase + "/tile.png"), szFile, 512, 0, nullptr),
              S_OK);
    EXPECT_NE(URLDownloadToCacheFileW(nullptr, AfxUtf8ToString(secureBase + "/clear"), szFile, 512, 0, nullptr), S_OK);
    // Checked after both the direct request and the cached download were redirected, so it covers
    // the two paths together.
    EXPECT_TRUE(clear.Targets().empty());
    // Takes the trust back, also for tests that run later. The same address returned S_OK above,
    // so the failure expected now shows that the earlier download does not stand in for a new
    // check.
    AfxSetInternetCaFile(std::string());
    EXPECT_NE(URLDownloadToCacheFileW(nullptr, AfxUtf8ToString(secureBase + "/tile.png"), szFile, 512, 0, nullptr),
              S_OK);
}

} // namespace
