// The WinINet calls of the tile download over libcurl.
#include "wininet/WinInet.h"

#include "afx/AfxConv.h"
#include "win/WinError.h"
#include "win/WinModule.h"
#include "wininet/CurlTransportInternal.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

namespace {

enum class Kind
{
    Session,
    Connection,
    Request
};

struct Handle
{
    explicit Handle(Kind k) : kind(k) {}
    Kind kind;
    uint32_t magic = 0x1E7A11u;
};

struct Session : Handle
{
    Session() : Handle(Kind::Session) {}
    std::string userAgent;
    long nConnectTimeoutMs = 60000;
    long nSendTimeoutMs = 30000;
    long nReceiveTimeoutMs = 30000;
    long nConnectRetries = 5;
};

struct Connection : Handle
{
    Connection() : Handle(Kind::Connection) {}
    Session settings;
    std::string host;
    INTERNET_PORT nPort = 0;
};

struct Request : Handle
{
    Request() : Handle(Kind::Request) {}
    Session settings;
    std::string url;
    bool bSecure = false;
    bool bSent = false;
    long nStatus = 0;
    std::map<std::string, std::string> headers; // lower-case names, of the last answer
    std::string body;
    size_t nRead = 0;
    // While sending.
    uint64_t nMaxBytes = 0;
    bool bTooLong = false;
};

std::mutex g_limitsMutex;
AfxInternetLimits g_limits;
std::string g_caFile;
std::atomic<unsigned> g_cancelEpoch{0};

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

long Capped(long nMs, long nCapMs)
{
    nMs = std::max(1L, nMs);
    return nCapMs > 0 ? std::min(nMs, nCapMs) : nMs;
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto& request = *static_cast<Request*>(user);
    const size_t n = size * count;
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
    return g_cancelEpoch.load() != static_cast<unsigned>(reinterpret_cast<uintptr_t>(epoch)) ? 1 : 0;
}

DWORD ErrorOfCurl(CURLcode code, const Request& request)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_INTERNET_TIMEOUT;
    case CURLE_ABORTED_BY_CALLBACK:
        return ERROR_INTERNET_OPERATION_CANCELLED;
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

CURLcode Perform(Request& request, const AfxInternetLimits& limits)
{
    CURL* curl = AfxCurlNewTransfer(request.url);
    if (!curl)
        return CURLE_OUT_OF_MEMORY;
    const Session& s = request.settings;
    const long nConnectMs = Capped(s.nConnectTimeoutMs, limits.nTimeoutCapMs);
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
    CURLcode code = AfxCurl().easy_perform(curl);
    if (code == CURLE_OK)
        AfxCurl().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &request.nStatus);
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
    static const CurlLibrary s_library = [] {
        CurlLibrary library;
        void* pLibrary = AfxOpenLibrary(kAfxCurlLibrary);
        if (!pLibrary)
            return library;
        decltype(&curl_global_init) global_init = nullptr;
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
    AfxCurl().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    AfxCurl().easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    AfxCurl().easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty())
        AfxCurl().easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    AfxCurl().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    AfxCurl().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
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
    return request;
}

BOOL HttpSendRequestW(HINTERNET hRequest, LPCWSTR, DWORD, LPVOID, DWORD)
{
    auto* request = As<Request>(hRequest, Kind::Request);
    if (!request)
        return FALSE;
    const AfxInternetLimits limits = AfxGetInternetLimits();
    CURLcode code = CURLE_OK;
    for (long nAttempt = 0;; ++nAttempt) {
        request->bSent = false;
        request->nStatus = 0;
        request->headers.clear();
        request->body.clear();
        request->nRead = 0;
        request->bTooLong = false;
        request->nMaxBytes = limits.nMaxBytes;
        code = Perform(*request, limits);
        if (code != CURLE_COULDNT_CONNECT || nAttempt >= request->settings.nConnectRetries)
            break;
    }
    if (code != CURLE_OK) {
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

DWORD InternetErrorDlg(HWND, HINTERNET, DWORD, DWORD, LPVOID*)
{
    return ERROR_CANCELLED;
}

AfxInternetLimits AfxGetInternetLimits()
{
    std::lock_guard<std::mutex> guard(g_limitsMutex);
    return g_limits;
}

AfxInternetLimits AfxSetInternetLimits(const AfxInternetLimits& limits)
{
    std::lock_guard<std::mutex> guard(g_limitsMutex);
    AfxInternetLimits previous = g_limits;
    g_limits = limits;
    return previous;
}

void AfxSetInternetCaFile(const std::string& path)
{
    std::lock_guard<std::mutex> guard(g_limitsMutex);
    g_caFile = path;
}

void AfxCancelInternetTransfers()
{
    ++g_cancelEpoch;
}
