// The WinINet calls of the tile download over libcurl.
#include "wininet/WinInet.h"

#include "afx/AfxConv.h"
#include "afx/AfxUiThread.h"
#include "win/WinError.h"
#include "win/WinModule.h"
#include "wininet/CurlTransportInternal.h"
#include "wininet/ProxyPasswordInternal.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Says which struct an HINTERNET points at. As checks it before casting down and
// InternetCloseHandle picks the type to delete by it, so a new handle type needs a value here and
// a case there.
enum class Kind
{
    Session,
    Connection,
    Request
};

// The common head of the three handle types, which callers hold as an untyped pointer. It is the
// only base of each of them, so the head can be read before the full type is known. It has no
// virtual destructor, so a handle must not be deleted through this type.
struct Handle
{
    explicit Handle(Kind k) : kind(k) {}
    Kind kind;
    uint32_t magic = 0x1E7A11u;
};

// The options a caller may set with InternetSetOptionW. Connection and Request reuse the struct as
// a plain record of settings, and their copies are not handles that were given out.
struct Session : Handle
{
    Session() : Handle(Kind::Session) {}
    std::string userAgent;
    long nConnectTimeoutMs = 60000;
    long nSendTimeoutMs = 30000;
    long nReceiveTimeoutMs = 30000;
    // Attempts after the first one: 5 allows up to six connection attempts in HttpSendRequestW.
    long nConnectRetries = 5;
};

struct Connection : Handle
{
    Connection() : Handle(Kind::Connection) {}
    // Copied from the session in InternetConnectW. Options set on the session later do not reach
    // this connection, and closing the session leaves it usable.
    Session settings;
    std::string host;
    INTERNET_PORT nPort = 0;
};

// One GET and its complete answer. HttpSendRequestW fills status, headers and body before it
// returns; the query and read calls then work from memory and touch no network.
struct Request : Handle
{
    Request() : Handle(Kind::Request) {}
    Session settings;
    std::string url;
    std::string proxy; // as the environment names it; empty for a direct transfer
    // The cancellation epoch when the request was opened: a cancel also ends its later sends.
    unsigned nEpoch = 0;
    // How often the user had answered for the proxy when the last send began.
    uint64_t nProxyAnswersAtSend = 0;
    // The user's request for downloads that the request belongs to (AfxAskDeclinedProxiesAgain).
    uint64_t nProxyRound = 0;
    // The last send carried the user's name and password for the proxy: a 407 refused them.
    bool bSentProxyPassword = false;
    std::string proxyUser; // the name sent
    // The login methods the proxy offered with its 407, as libcurl's bit mask. InternetErrorDlg
    // stores it with the user's answer, and the next send passes it back to libcurl.
    long nProxyAuthAvailable = 0;
    bool bSecure = false;
    // True once a transfer has ended with an HTTP answer, whatever its status: a 404 or 407 counts
    // as sent. HttpQueryInfoW and InternetErrorDlg refuse a request without it.
    bool bSent = false;
    long nStatus = 0;
    std::map<std::string, std::string> headers; // lower-case names, of the last answer
    std::string body;
    // Stays at or below body.size(), which keeps the unsigned subtraction in the read calls from
    // wrapping. Whoever replaces the body must reset it.
    size_t nRead = 0;
    // While sending.
    uint64_t nMaxBytes = 0;
    bool bTooLong = false;
};

// Guards g_limits and g_caFile. Readers copy the value out under the lock, so a transfer keeps
// what it started with.
std::mutex g_limitsMutex;
AfxInternetLimits g_limits;
std::string g_caFile;
// Raised by each AfxCancelInternetTransfers. A request is cancelled when its own nEpoch differs
// from this, so nothing has to be reset before new requests can run.
std::atomic<unsigned> g_cancelEpoch{0};
std::atomic<uint64_t> g_proxyRound{0};

// What the user gave for one proxy. Kept in memory for the run only.
struct ProxyCredentials
{
    uint64_t nAnswers = 0; // how often the user answered for this proxy
    bool bLastCancelled = false;
    // Cancel declines the proxy for the requests of its round and the rounds before.
    bool bDeclined = false;
    uint64_t nDeclinedRound = 0;
    bool bSet = false;
    std::string user;
    std::string password;
    long nAuth = CURLAUTH_BASIC;
};

// One proxy password question: asked by a download thread, answered on the UI thread.
struct ProxyQuestion
{
    std::string proxy;
    // This and bAbandoned exclude each other, as both are set under g_proxyMutex after a look at
    // the other: a question on the screen is not abandoned, and an abandoned one is not shown.
    bool bShown = false;
    bool bAbandoned = false;
    bool bDone = false;
    bool bOk = false;
};

// Guards g_proxyCredentials, g_bAsking and the state of the open question. It is not held during a
// transfer or while the dialog is open, since the dialog's answer has to take it.
std::mutex g_proxyMutex;
std::condition_variable g_proxyChanged;
std::map<std::string, ProxyCredentials> g_proxyCredentials;
// At most one question at a time, from the moment it is asked until it is answered or dropped.
bool g_bAsking = false;
constexpr unsigned kProxyPollMs = 100;

// Turns a caller's handle into the wanted type, or sets the last error and returns null for a null
// handle or one of another kind. Callers therefore just return their failure value.
template <class T>
T* As(HINTERNET h, Kind kind)
{
    auto* handle = static_cast<Handle*>(h);
    if (!handle || handle->magic != 0x1E7A11u || handle->kind != kind) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return nullptr;
    }
    return static_cast<T*>(handle);
}

std::string Narrow(LPCWSTR text)
{
    return text ? AfxStringToUtf8(std::u16string_view(text)) : std::string();
}

// The host goes into the address as text, so characters that would end it or change its meaning,
// such as "/", "@", "?" or "#", are refused. The colon and brackets are let through for IPv6
// addresses.
bool IsHostText(const std::string& host)
{
    if (host.empty())
        return false;
    return std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
    });
}

// A path and query to send as they are: no blank, control or non-ASCII character, no fragment.
bool IsObjectText(const std::string& object)
{
    if (object.empty() || object[0] != '/')
        return false;
    return std::all_of(object.begin(), object.end(),
                       [](unsigned char c) { return c > 0x20 && c < 0x7F && c != '#' && c != '\\'; });
}

// Raises the time to at least 1 ms, because libcurl reads 0 as its default or as no limit, and
// lowers it to the cap when the cap is above 0. Capped(30000, 5000) gives 5000, Capped(0, 5000)
// gives 1 and Capped(30000, 0) stays 30000.
long Capped(long nMs, long nCapMs)
{
    nMs = std::max(1L, nMs);
    return nCapMs > 0 ? std::min(nMs, nCapMs) : nMs;
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto& request = *static_cast<Request*>(user);
    const size_t n = size * count;
    // A body of exactly nMaxBytes still passes. Returning fewer bytes than were offered makes
    // libcurl stop with CURLE_WRITE_ERROR, and bTooLong lets ErrorOfCurl tell this case from other
    // write errors.
    if (request.body.size() + n > request.nMaxBytes) {
        request.bTooLong = true;
        return 0;
    }
    request.body.append(data, n);
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto& request = *static_cast<Request*>(user);
    const size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    // Each answer of a redirect chain starts anew.
    if (line.compare(0, 5, "HTTP/") == 0) {
        request.headers.clear();
        return n;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return n;
    // Header names have no fixed case, so they are stored in lower case and looked up that way. A
    // name that comes twice in one answer keeps its last value.
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    size_t start = colon + 1;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    request.headers[name] = line.substr(start);
    return n;
}

// The epoch of cancellation at the transfer's start travels as the callback's pointer.
int OnProgress(void* epoch, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // Any value but 0 makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, which
    // ErrorOfCurl reports as cancelled.
    return g_cancelEpoch.load() != static_cast<unsigned>(reinterpret_cast<uintptr_t>(epoch)) ? 1 : 0;
}

DWORD ErrorOfCurl(CURLcode code, const Request& request)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_INTERNET_TIMEOUT;
    case CURLE_ABORTED_BY_CALLBACK:
        return ERROR_INTERNET_OPERATION_CANCELLED;
    // HttpOpenRequestW builds addresses with http or https, so a refused protocol is reported like
    // a redirect that could not be followed.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS:
        return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_URL_MALFORMAT:
        return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        return ERROR_INTERNET_INVALID_CA;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
        return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_WRITE_ERROR:
        return request.bTooLong ? ERROR_INTERNET_CONNECTION_ABORTED : ERROR_INTERNET_INTERNAL_ERROR;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return ERROR_INTERNET_CONNECTION_RESET;
    default:
        return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

std::string LowerText(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The first name with a value wins. A variable that is set but empty counts as not set, so the
// search goes on to the next name.
std::string Environment(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return std::string();
}

// True when a host is in the environment's list of hosts reached without the proxy.
bool BypassesProxy(const std::string& host)
{
    const std::string list = Environment({"no_proxy", "NO_PROXY"});
    const std::string name = LowerText(host);
    size_t start = 0;
    // Entries are separated by commas or blanks, and two separators in a row give an empty entry
    // that is skipped. The last entry sets start to one past the list's size, which ends the loop.
    while (start <= list.size()) {
        size_t end = list.find_first_of(", ", start);
        if (end == std::string::npos)
            end = list.size();
        std::string entry = LowerText(list.substr(start, end - start));
        start = end + 1;
        if (entry == "*")
            return true;
        // A leading dot makes no difference: ".example.org" and "example.org" both match
        // "example.org" and "tiles.example.org". The dot required in front of the matching end
        // keeps "myexample.org" out.
        if (!entry.empty() && entry.front() == '.')
            entry.erase(0, 1);
        if (entry.empty())
            continue;
        if (name == entry ||
            (name.size() > entry.size() && name.compare(name.size() - entry.size(), entry.size(), entry) == 0 &&
             name[name.size() - entry.size() - 1] == '.'))
            return true;
    }
    return false;
}

// The proxy the environment names for the address, chosen as libcurl chooses it
// (http_proxy only in lower case, as a CGI program cannot set that one).
std::string ProxyFor(bool bSecure, const std::string& host)
{
    // The variable for the scheme goes before all_proxy, which is asked only when the first gives
    // nothing. An empty result means a direct transfer, and InternetErrorDlg then asks no
    // question.
    std::string proxy = bSecure ? Environment({"https_proxy", "HTTPS_PROXY"}) : Environment({"http_proxy"});
    if (proxy.empty())
        proxy = Environment({"all_proxy", "ALL_PROXY"});
    if (proxy.empty() || BypassesProxy(host))
        return std::string();
    return proxy;
}

// The proxy as the user knows it: host and port, without a scheme or a user name in it.
std::string ProxyDisplayName(const std::string& proxy)
{
    std::string name = proxy;
    const size_t scheme = name.find("://");
    if (scheme != std::string::npos)
        name.erase(0, scheme + 3);
    const size_t at = name.rfind('@');
    if (at != std::string::npos)
        name.erase(0, at + 1);
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    return name;
}

// The realm of the first challenge that names one ("Basic realm=\"Office\"").
std::string RealmOf(const std::string& challenge)
{
    // The search runs on a lower-case copy of the same length, so its positions also fit the
    // original, from which the realm is cut with its case kept.
    const std::string lower = LowerText(challenge);
    const size_t key = lower.find("realm=");
    if (key == std::string::npos)
        return std::string();
    size_t start = key + 6;
    if (start < challenge.size() && challenge[start] == '"') {
        // For Basic realm="Office" the key is at 6, the opening quote at 12 and the closing one at
        // 19, so six characters from 13 are taken. Without a closing quote the rest of the text is
        // the realm.
        const size_t end = challenge.find('"', start + 1);
        return challenge.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    }
    const size_t end = challenge.find_first_of(", ", start);
    return challenge.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Runs one attempt on a fresh libcurl handle and blocks until it ends; OnBody and OnHeader fill
// the request meanwhile. HttpSendRequestW must reset the answer's fields first, since the body is
// only appended to and nStatus keeps its old value when no answer comes.
CURLcode Perform(Request& request, const AfxInternetLimits& limits)
{
    CURL* curl = AfxCurlNewTransfer(request.url);
    if (!curl)
        return CURLE_OUT_OF_MEMORY;
    // The request's epoch, not the one of now: a cancel since the request was opened (while
    // this thread waited for its turn, or between two attempts) ends this transfer too.
    AfxCurl().easy_setopt(curl, CURLOPT_XFERINFODATA, reinterpret_cast<void*>(static_cast<uintptr_t>(request.nEpoch)));
    const Session& s = request.settings;
    const long nConnectMs = Capped(s.nConnectTimeoutMs, limits.nTimeoutCapMs);
    // The whole transfer gets the sum of the three times. The defaults give 60000 + 30000 + 30000
    // = 120000 ms; with a cap of 5000 it is 15000 ms.
    const long nTransferMs =
        Capped(s.nSendTimeoutMs, limits.nTimeoutCapMs) + Capped(s.nReceiveTimeoutMs, limits.nTimeoutCapMs);
    AfxCurl().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, nConnectMs);
    AfxCurl().easy_setopt(curl, CURLOPT_TIMEOUT_MS, nConnectMs + nTransferMs);
    if (!s.userAgent.empty())
        AfxCurl().easy_setopt(curl, CURLOPT_USERAGENT, s.userAgent.c_str());
    AfxCurl().easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    AfxCurl().easy_setopt(curl, CURLOPT_WRITEDATA, &request);
    AfxCurl().easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    AfxCurl().easy_setopt(curl, CURLOPT_HEADERDATA, &request);
    // The proxy chosen here is the one the transfer uses, so a question names the right one.
    AfxCurl().easy_setopt(curl, CURLOPT_PROXY, request.proxy.c_str());
    ProxyCredentials credentials;
    if (!request.proxy.empty()) {
        std::lock_guard<std::mutex> guard(g_proxyMutex);
        // Copied so that the lock is free again before the transfer, which may take minutes. A
        // proxy met for the first time gets an empty entry here, with no answers and no password.
        credentials = g_proxyCredentials[request.proxy];
    }
    // Remembered with the send so that InternetErrorDlg can tell whether the user has answered
    // since, and whether this 407 refused a password or merely asks for one.
    request.nProxyAnswersAtSend = credentials.nAnswers;
    request.bSentProxyPassword = credentials.bSet;
    request.proxyUser = credentials.bSet ? credentials.user : std::string();
    if (credentials.bSet) {
        AfxCurl().easy_setopt(curl, CURLOPT_PROXYUSERNAME, credentials.user.c_str());
        AfxCurl().easy_setopt(curl, CURLOPT_PROXYPASSWORD, credentials.password.c_str());
        AfxCurl().easy_setopt(curl, CURLOPT_PROXYAUTH, credentials.nAuth);
    }
    CURLcode code = AfxCurl().easy_perform(curl);
    if (code == CURLE_OK)
        AfxCurl().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &request.nStatus);
    long nConnectStatus = 0;
    AfxCurl().easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &nConnectStatus);
    // A proxy that refuses the tunnel for want of a password answers as WinINet reports it:
    // the request was sent and its status is 407.
    if (code != CURLE_OK && code != CURLE_ABORTED_BY_CALLBACK && nConnectStatus == HTTP_STATUS_PROXY_AUTH_REQ) {
        request.nStatus = nConnectStatus;
        request.body.clear();
        code = CURLE_OK;
    }
    // The offered methods can be read only while the libcurl handle exists, so this has to come
    // before the clean-up.
    if (request.nStatus == HTTP_STATUS_PROXY_AUTH_REQ)
        AfxCurl().easy_getinfo(curl, CURLINFO_PROXYAUTH_AVAIL, &request.nProxyAuthAvailable);
    AfxCurl().easy_cleanup(curl);
    return code;
}

} // namespace

namespace {

struct CurlLibrary
{
    AfxCurlCalls calls{};
    decltype(&curl_easy_init) easy_init = nullptr;
    bool bLoaded = false;
};

// Opened once and kept to the process's end: handles and the TLS state outlive any caller.
const CurlLibrary& LoadCurl()
{
    // A static local is initialised once even when several threads arrive together. The result is
    // final: when the library cannot be opened, later calls see the same failure and do not try
    // again.
    static const CurlLibrary s_library = [] {
        CurlLibrary library;
        void* pLibrary = AfxOpenLibrary(kAfxCurlLibrary);
        if (!pLibrary)
            return library;
        decltype(&curl_global_init) global_init = nullptr;
        // The chain stops at the first name not found, so libcurl's global set-up runs only when
        // every function is there. bLoaded then vouches for all the pointers at once; without it
        // some may be null.
        if (AfxFindFunction(pLibrary, "curl_global_init", global_init) &&
            AfxFindFunction(pLibrary, "curl_easy_init", library.easy_init) &&
            AfxFindFunction(pLibrary, "curl_easy_setopt", library.calls.easy_setopt) &&
            AfxFindFunction(pLibrary, "curl_easy_perform", library.calls.easy_perform) &&
            AfxFindFunction(pLibrary, "curl_easy_getinfo", library.calls.easy_getinfo) &&
            AfxFindFunction(pLibrary, "curl_easy_cleanup", library.calls.easy_cleanup))
            library.bLoaded = global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        return library;
    }();
    return s_library;
}

} // namespace

const AfxCurlCalls& AfxCurl()
{
    // Does not check bLoaded, so the pointers may be null until AfxCurlNewTransfer has returned a
    // handle.
    return LoadCurl().calls;
}

CURL* AfxCurlNewTransfer(const std::string& url)
{
    const CurlLibrary& library = LoadCurl();
    if (!library.bLoaded)
        return nullptr;
    CURL* curl = library.easy_init();
    if (!curl)
        return nullptr;
    std::string caFile;
    {
        std::lock_guard<std::mutex> guard(g_limitsMutex);
        caFile = g_caFile;
    }
    const bool bSecure = url.compare(0, 6, "https:") == 0;
    AfxCurl().easy_setopt(curl, CURLOPT_URL, url.c_str());
    AfxCurl().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Never on in clear after a secure start.
    AfxCurl().easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, bSecure ? "https" : "http,https");
    AfxCurl().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    AfxCurl().easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Transfers run on several threads, and libcurl's use of signals for timeouts does not suit
    // that.
    AfxCurl().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    AfxCurl().easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 makes libcurl require that the certificate names the host; VERIFYPEER alone
    // checks only who issued it.
    AfxCurl().easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty())
        AfxCurl().easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    // libcurl calls the progress function only with this switch at 0, and without those calls a
    // cancel would not reach a running transfer.
    AfxCurl().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    AfxCurl().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    // The starting point for callers that keep no epoch of their own: a cancel from now on ends
    // the transfer. Perform replaces it with the request's older epoch.
    AfxCurl().easy_setopt(curl, CURLOPT_XFERINFODATA,
                          reinterpret_cast<void*>(static_cast<uintptr_t>(g_cancelEpoch.load())));
    return curl;
}

HINTERNET InternetOpenW(LPCWSTR lpszAgent, DWORD, LPCWSTR, LPCWSTR, DWORD)
{
    auto* session = new Session;
    session->userAgent = Narrow(lpszAgent);
    // A header value ends at its line: nothing may follow it into the request.
    session->userAgent.erase(std::remove_if(session->userAgent.begin(), session->userAgent.end(),
                                            [](unsigned char c) { return c < 0x20 || c == 0x7F; }),
                             session->userAgent.end());
    return session;
}

BOOL InternetSetOptionW(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer, DWORD dwBufferLength)
{
    auto* session = As<Session>(hInternet, Kind::Session);
    if (!session)
        return FALSE;
    // Every option handled below is a DWORD. It is copied out byte by byte, so the caller's buffer
    // needs no alignment.
    if (!lpBuffer || dwBufferLength < sizeof(DWORD)) {
        SetLastError(ERROR_INTERNET_INVALID_OPTION);
        return FALSE;
    }
    DWORD value = 0;
    std::memcpy(&value, lpBuffer, sizeof(value));
    switch (dwOption) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
        session->nConnectTimeoutMs = static_cast<long>(value);
        return TRUE;
    case INTERNET_OPTION_CONNECT_RETRIES:
        session->nConnectRetries = static_cast<long>(value);
        return TRUE;
    case INTERNET_OPTION_DATA_SEND_TIMEOUT:
        session->nSendTimeoutMs = static_cast<long>(value);
        return TRUE;
    // Both receive options share one field, so the one set last holds.
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT:
    case INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT:
        session->nReceiveTimeoutMs = static_cast<long>(value);
        return TRUE;
    default:
        SetLastError(ERROR_INTERNET_INVALID_OPTION);
        return FALSE;
    }
}

HINTERNET InternetConnectW(HINTERNET hInternet, LPCWSTR lpszServerName, INTERNET_PORT nServerPort, LPCWSTR, LPCWSTR,
                           DWORD dwService, DWORD, DWORD_PTR)
{
    auto* session = As<Session>(hInternet, Kind::Session);
    if (!session)
        return nullptr;
    const std::string host = Narrow(lpszServerName);
    if (dwService != INTERNET_SERVICE_HTTP || !IsHostText(host)) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    auto* connection = new Connection;
    connection->settings.userAgent = session->userAgent;
    connection->settings.nConnectTimeoutMs = session->nConnectTimeoutMs;
    connection->settings.nSendTimeoutMs = session->nSendTimeoutMs;
    connection->settings.nReceiveTimeoutMs = session->nReceiveTimeoutMs;
    connection->settings.nConnectRetries = session->nConnectRetries;
    connection->host = host;
    // Port 0 stands for the scheme's own port: HttpOpenRequestW then leaves the port out of the
    // address.
    connection->nPort = nServerPort;
    return connection;
}

HINTERNET HttpOpenRequestW(HINTERNET hConnect, LPCWSTR lpszVerb, LPCWSTR lpszObjectName, LPCWSTR, LPCWSTR, LPCWSTR*,
                           DWORD dwFlags, DWORD_PTR)
{
    auto* connection = As<Connection>(hConnect, Kind::Connection);
    if (!connection)
        return nullptr;
    const std::string verb = Narrow(lpszVerb);
    const std::string object = lpszObjectName ? Narrow(lpszObjectName) : std::string("/");
    // GET is the one verb served, and a null or empty verb means GET too. A null object becomes
    // "/", while an empty one is refused because it does not begin with a slash.
    if ((!verb.empty() && verb != "GET") || !IsObjectText(object)) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    auto* request = new Request;
    request->settings.userAgent = connection->settings.userAgent;
    request->settings.nConnectTimeoutMs = connection->settings.nConnectTimeoutMs;
    request->settings.nSendTimeoutMs = connection->settings.nSendTimeoutMs;
    request->settings.nReceiveTimeoutMs = connection->settings.nReceiveTimeoutMs;
    request->settings.nConnectRetries = connection->settings.nConnectRetries;
    request->bSecure = (dwFlags & INTERNET_FLAG_SECURE) != 0;
    std::string host = connection->host;
    // An IPv6 address needs brackets in a URL, or its colons would read as a port: "::1" with port
    // 8443 becomes "[::1]:8443". A host that already has them stays as it is.
    if (host.find(':') != std::string::npos && host.front() != '[') {
        host.insert(host.begin(), '[');
        host.push_back(']');
    }
    request->url = std::string(request->bSecure ? "https://" : "http://") + host;
    if (connection->nPort != 0) {
        request->url += ':';
        request->url += std::to_string(connection->nPort);
    }
    request->url += object;
    // The no_proxy list is compared with the host without brackets, so an entry "::1" matches
    // whichever way the caller wrote the address.
    std::string bareHost = connection->host;
    if (!bareHost.empty() && bareHost.front() == '[')
        bareHost = bareHost.substr(1, bareHost.size() - 2);
    request->proxy = ProxyFor(request->bSecure, bareHost);
    // Epoch and round are fixed when the request is opened, not when it is sent. A cancel in
    // between ends the request, and a Cancel in the proxy dialog covers its resends.
    request->nEpoch = g_cancelEpoch.load();
    request->nProxyRound = g_proxyRound.load();
    return request;
}

// Blocks until the whole answer is in memory. TRUE means that an HTTP answer came, even one with
// an error status, so the caller has to read the status with HttpQueryInfoW. After a 407 the same
// handle can be sent again once InternetErrorDlg returns ERROR_INTERNET_FORCE_RETRY.
BOOL HttpSendRequestW(HINTERNET hRequest, LPCWSTR, DWORD, LPVOID, DWORD)
{
    auto* request = As<Request>(hRequest, Kind::Request);
    if (!request)
        return FALSE;
    if (request->nEpoch != g_cancelEpoch.load()) {
        request->bSent = false;
        SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
        return FALSE;
    }
    // Read once, so all attempts of this send run under the same limits even if another thread
    // changes them.
    const AfxInternetLimits limits = AfxGetInternetLimits();
    CURLcode code = CURLE_OK;
    for (long nAttempt = 0;; ++nAttempt) {
        // Everything from an earlier attempt or send is dropped, since OnBody appends and counts
        // against nMaxBytes from the body's present size.
        request->bSent = false;
        request->nStatus = 0;
        request->headers.clear();
        request->body.clear();
        request->nRead = 0;
        request->bTooLong = false;
        request->nMaxBytes = limits.nMaxBytes;
        code = Perform(*request, limits);
        // Only a failed connection is tried again, at once and without a pause; other errors go
        // straight to the caller. A count of 0 leaves a single attempt.
        if (code != CURLE_COULDNT_CONNECT || nAttempt >= request->settings.nConnectRetries)
            break;
    }
    if (code != CURLE_OK) {
        // A transfer that broke off may have left part of a body; cleared here, the read calls
        // report 0 bytes instead of a torn file.
        request->body.clear();
        SetLastError(ErrorOfCurl(code, *request));
        return FALSE;
    }
    request->bSent = true;
    return TRUE;
}

BOOL HttpQueryInfoW(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer, LPDWORD lpdwBufferLength, LPDWORD)
{
    auto* request = As<Request>(hRequest, Kind::Request);
    if (!request)
        return FALSE;
    if (!request->bSent || !lpdwBufferLength) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return FALSE;
    }
    const bool bNumber = (dwInfoLevel & HTTP_QUERY_FLAG_NUMBER) != 0;
    std::string text;
    // The low 16 bits name the value wanted and the bits above carry flags such as
    // HTTP_QUERY_FLAG_NUMBER.
    switch (dwInfoLevel & 0xFFFF) {
    case HTTP_QUERY_STATUS_CODE:
        text = std::to_string(request->nStatus);
        break;
    case HTTP_QUERY_CONTENT_LENGTH:
    case HTTP_QUERY_CONTENT_TYPE: {
        auto it = request->headers.find((dwInfoLevel & 0xFFFF) == HTTP_QUERY_CONTENT_TYPE ? "content-type"
                                                                                          : "content-length");
        if (it == request->headers.end()) {
            SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
            return FALSE;
        }
        text = it->second;
        break;
    }
    default:
        SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
        return FALSE;
    }
    if (bNumber) {
        char* end = nullptr;
        const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
        // The whole text must be a number that fits a DWORD. A content type asked for as a number,
        // or a length above 4294967295, is reported as not found rather than cut short.
        if (text.empty() || *end != '\0' || value > 0xFFFFFFFFull) {
            SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
            return FALSE;
        }
        if (*lpdwBufferLength < sizeof(DWORD) || !lpBuffer) {
            *lpdwBufferLength = sizeof(DWORD);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        const DWORD number = static_cast<DWORD>(value);
        std::memcpy(lpBuffer, &number, sizeof(number));
        *lpdwBufferLength = sizeof(DWORD);
        return TRUE;
    }
    const CString wide = AfxUtf8ToString(text);
    // Lengths are in bytes. "image/png" has 9 characters, so 20 bytes with the terminator are
    // needed; a smaller buffer gets that figure back with ERROR_INSUFFICIENT_BUFFER, while success
    // reports 18, without the terminator.
    const DWORD nNeeded = static_cast<DWORD>((wide.GetLength() + 1) * sizeof(WCHAR));
    if (*lpdwBufferLength < nNeeded || !lpBuffer) {
        *lpdwBufferLength = nNeeded;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(lpBuffer, static_cast<LPCWSTR>(wide), nNeeded);
    *lpdwBufferLength = nNeeded - sizeof(WCHAR);
    return TRUE;
}

// Reports what is left of the body in memory, and 0 once all is read, which is a reader's sign to
// stop. A body of 150000 bytes read as offered comes in pieces of 65536, 65536 and 18928.
BOOL InternetQueryDataAvailable(HINTERNET hFile, LPDWORD lpdwNumberOfBytesAvailable, DWORD, DWORD_PTR)
{
    auto* request = As<Request>(hFile, Kind::Request);
    if (!request || !lpdwNumberOfBytesAvailable)
        return FALSE;
    // A chunk at a time, as a network read would hand them over.
    *lpdwNumberOfBytesAvailable = static_cast<DWORD>(std::min<size_t>(request->body.size() - request->nRead, 65536));
    return TRUE;
}

BOOL InternetReadFile(HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead, LPDWORD lpdwNumberOfBytesRead)
{
    auto* request = As<Request>(hFile, Kind::Request);
    if (!request || !lpdwNumberOfBytesRead || (!lpBuffer && dwNumberOfBytesToRead))
        return FALSE;
    // Copies at most what is left and moves nRead on. At the end of the body the call still
    // succeeds, with 0 bytes read.
    const size_t n = std::min<size_t>(request->body.size() - request->nRead, dwNumberOfBytesToRead);
    if (n)
        std::memcpy(lpBuffer, request->body.data() + request->nRead, n);
    request->nRead += n;
    *lpdwNumberOfBytesRead = static_cast<DWORD>(n);
    return TRUE;
}

BOOL InternetCloseHandle(HINTERNET hInternet)
{
    auto* handle = static_cast<Handle*>(hInternet);
    if (!handle || handle->magic != 0x1E7A11u) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    handle->magic = 0;
    // The delete has to name the full type, because Handle's destructor is not virtual and the
    // strings and the header map must be freed too. Closing a session or connection leaves the
    // handles made from it open, as they hold copies.
    switch (handle->kind) {
    case Kind::Session:
        delete static_cast<Session*>(handle);
        break;
    case Kind::Connection:
        delete static_cast<Connection*>(handle);
        break;
    case Kind::Request:
        delete static_cast<Request*>(handle);
        break;
    }
    return TRUE;
}

namespace {

// Call it with g_proxyMutex held. The raised nAnswers tells every request sent before that an
// answer has come. A Cancel leaves an earlier name and password in place and marks the proxy as
// declined; an OK takes that mark away.
void RecordAnswer(ProxyQuestion& question, const AfxProxyPasswordAnswer& answer, long nAuth)
{
    ProxyCredentials& credentials = g_proxyCredentials[question.proxy];
    ++credentials.nAnswers;
    credentials.bLastCancelled = !answer.bOk;
    credentials.bDeclined = !answer.bOk;
    // The round at the time of the answer: a Cancel given in round 3 also settles requests from
    // rounds 1 to 3, while one opened in round 4 may ask again.
    credentials.nDeclinedRound = g_proxyRound.load();
    if (answer.bOk) {
        credentials.bSet = true;
        credentials.user = answer.user;
        credentials.password = answer.password;
        credentials.nAuth = nAuth;
    }
    question.bDone = true;
    question.bOk = answer.bOk;
}

// On the UI thread: shows the dialog unless the download stopped waiting for it meanwhile.
void AskOnThisThread(const std::shared_ptr<ProxyQuestion>& pQuestion, const AfxProxyPasswordQuestion& question,
                     long nAuth)
{
    {
        std::lock_guard<std::mutex> guard(g_proxyMutex);
        if (pQuestion->bAbandoned)
            return;
        pQuestion->bShown = true;
    }
    // Takes the lock itself, so AskOnThisThread must not hold it while the dialog runs. The first
    // call counts and later ones find bDone set. The shared pointer keeps the question alive
    // whichever thread finishes first.
    auto deliver = [pQuestion, nAuth](const AfxProxyPasswordAnswer& answer) {
        std::lock_guard<std::mutex> guard(g_proxyMutex);
        if (pQuestion->bDone)
            return;
        RecordAnswer(*pQuestion, answer, nAuth);
        g_bAsking = false;
        g_proxyChanged.notify_all();
    };
    AfxRunProxyPasswordDialog(question, deliver);
    // A dialog that ended without the user's answer counts as Cancel.
    deliver(AfxProxyPasswordAnswer());
}

} // namespace

// Decides what follows a 407 from the proxy: ERROR_INTERNET_FORCE_RETRY asks the caller to send
// the request again, ERROR_CANCELLED to give up. Any other error or status, a request without a
// proxy or a program without windows gets ERROR_CANCELLED at once. It may block until the user
// answers.
DWORD InternetErrorDlg(HWND, HINTERNET hRequest, DWORD dwError, DWORD, LPVOID*)
{
    auto* request = As<Request>(hRequest, Kind::Request);
    if (!request || dwError != ERROR_INTERNET_INCORRECT_PASSWORD || !request->bSent ||
        request->nStatus != HTTP_STATUS_PROXY_AUTH_REQ || request->proxy.empty() || !AfxShowsWindows())
        return ERROR_CANCELLED;
    const auto cancelled = [request] { return request->nEpoch != g_cancelEpoch.load(); };
    const bool bOnUserInterfaceThread = AfxIsUserInterfaceThread();
    std::unique_lock<std::mutex> lock(g_proxyMutex);
    // Downloads that meet the proxy while its question is open wait for the answer and use it.
    for (;;) {
        if (cancelled())
            return ERROR_CANCELLED;
        const ProxyCredentials& credentials = g_proxyCredentials[request->proxy];
        // An answer newer than the last send settles the matter without a dialog. Sent at count 0
        // and now at 1, the request is retried with the new password; that send records 1, so a
        // second 407 finds 1 > 1 false and leads to a new question.
        if (credentials.nAnswers > request->nProxyAnswersAtSend)
            return credentials.bLastCancelled ? ERROR_CANCELLED : ERROR_INTERNET_FORCE_RETRY;
        // Sent after a Cancel for the same request of the user's: the user said no already.
        if (credentials.bDeclined && request->nProxyRound <= credentials.nDeclinedRound)
            return ERROR_CANCELLED;
        if (!g_bAsking)
            break;
        // This thread must not wait on the condition: the dialog that would end the wait is queued
        // to its own event loop. The lock is released because the dialog's answer needs it.
        if (bOnUserInterfaceThread) {
            // The question on the way is shown by this thread's own events.
            lock.unlock();
            AfxProcessUserInterfaceEvents(kProxyPollMs);
            lock.lock();
        } else {
            // Wakes when a question ends or the transfers are cancelled. The loop then checks
            // everything again, so a wake-up without cause does no harm.
            g_proxyChanged.wait(lock);
        }
    }
    // Set under the same lock as the check above, so one thread alone gets past the loop. Every
    // way out from here has to clear it and wake the waiters, or other requests would wait for
    // good.
    g_bAsking = true;
    auto pQuestion = std::make_shared<ProxyQuestion>();
    pQuestion->proxy = request->proxy;
    AfxProxyPasswordQuestion question;
    question.strProxy = AfxUtf8ToString(ProxyDisplayName(request->proxy));
    auto it = request->headers.find("proxy-authenticate");
    question.strRealm = AfxUtf8ToString(it != request->headers.end() ? RealmOf(it->second) : std::string());
    question.bRefused = request->bSentProxyPassword;
    question.strUser = AfxUtf8ToString(request->proxyUser);
    // Without a list of methods from libcurl, Basic is used.
    const long nAuth = request->nProxyAuthAvailable ? request->nProxyAuthAvailable : CURLAUTH_BASIC;
    if (bOnUserInterfaceThread) {
        lock.unlock();
        AskOnThisThread(pQuestion, question, nAuth);
        lock.lock();
    } else if (!AfxPostToUserInterfaceThread(
                   [pQuestion, question, nAuth] { AskOnThisThread(pQuestion, question, nAuth); })) {
        // Nothing was queued, so no answer can come; the turn is given back here for the other
        // waiting requests.
        g_bAsking = false;
        g_proxyChanged.notify_all();
        return ERROR_CANCELLED;
    } else {
        // A question on the screen is waited for even when the transfers are cancelled: the
        // user answers it before the program goes on.
        g_proxyChanged.wait(lock, [&] { return pQuestion->bDone || (cancelled() && !pQuestion->bShown); });
        // Reached without an answer only on a cancel before the dialog appeared. The queued call
        // may still run later; it finds bAbandoned set and returns without showing anything.
        if (!pQuestion->bDone) {
            pQuestion->bAbandoned = true;
            g_bAsking = false;
            g_proxyChanged.notify_all();
        }
    }
    // A cancel outweighs an OK for this request, but the name and password stay recorded for later
    // requests through the same proxy.
    if (cancelled() || !pQuestion->bOk)
        return ERROR_CANCELLED;
    return ERROR_INTERNET_FORCE_RETRY;
}

// For a user-interface thread that waits for downloads: it lets a queued question appear. TRUE
// says that a question was open, not that it has been answered; FALSE comes back at once without
// handling events, so a caller's loop needs its own wait.
BOOL AfxServeProxyPasswordQuestion(DWORD dwMaxMs)
{
    if (!AfxShowsWindows())
        return FALSE;
    {
        // The lock ends with this block, before the events run, because the dialog they may open
        // takes it as well.
        std::lock_guard<std::mutex> guard(g_proxyMutex);
        if (!g_bAsking)
            return FALSE;
    }
    AfxProcessUserInterfaceEvents(dwMaxMs);
    return TRUE;
}

AfxInternetLimits AfxGetInternetLimits()
{
    std::lock_guard<std::mutex> guard(g_limitsMutex);
    return g_limits;
}

// Returns the limits that were in force, so a caller can put them back afterwards. A send already
// under way keeps its copy.
AfxInternetLimits AfxSetInternetLimits(const AfxInternetLimits& limits)
{
    std::lock_guard<std::mutex> guard(g_limitsMutex);
    AfxInternetLimits previous = g_limits;
    g_limits = limits;
    return previous;
}

// Takes effect for transfers created from now on. With an empty path libcurl's own certificate
// setting stands.
void AfxSetInternetCaFile(const std::string& path)
{
    std::lock_guard<std::mutex> guard(g_limitsMutex);
    g_caFile = path;
}

// Starts a new round. Only requests opened after this may ask again about a proxy the user
// declined; those already open keep their older round and stay declined.
void AfxAskDeclinedProxiesAgain()
{
    ++g_proxyRound;
}

uint64_t AfxGetProxyRound()
{
    return g_proxyRound.load();
}

// Opens libcurl ahead of the first transfer and tells whether that worked. A FALSE is final for
// the run, as LoadCurl keeps its first result.
BOOL AfxPrepareInternetTransfers()
{
    return LoadCurl().bLoaded ? TRUE : FALSE;
}

// Ends running transfers at their next progress call and makes later sends of requests already
// open fail; requests opened afterwards carry the new epoch and run normally.
void AfxCancelInternetTransfers()
{
    ++g_cancelEpoch;
    // The waiters check the epoch under this lock before they sleep. Taking it here keeps the
    // wake-up from falling between that check and the sleep, where it would be lost.
    std::lock_guard<std::mutex> guard(g_proxyMutex);
    g_proxyChanged.notify_all();
}
