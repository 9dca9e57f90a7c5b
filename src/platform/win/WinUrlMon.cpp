// Downloading a web address into the Internet cache.
#include "win/WinUrlMon.h"

#include "afx/AfxConv.h"
#include "win/WinError.h"
#include "wininet/CurlTransportInternal.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Guards g_limits, which is copied in and out whole, so a running download keeps the limits it
// began with.
std::mutex g_limitsMutex;
AfxUrlDownloadLimits g_limits;

// A relative or unset HOME is passed over for the password database, then for /tmp, so the result
// does not depend on the working folder unless the database entry itself is relative.
std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/tmp";
}

std::string CacheFolderNative()
{
    // A relative value is ignored, as the XDG base directory rules ask.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const std::string root = cache && *cache == '/' ? std::string(cache) : HomeFolder() + "/.cache";
    return root + "/Quorvel/Internet Cache";
}

// Every folder of the path; the last one private to the user.
bool MakeFolders(const std::string& path)
{
    // Starting at index 1 skips the leading slash: "/a/b" makes "/a", then "/a/b". The mode
    // applies to folders created here; existing ones keep theirs.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    // EEXIST is also what mkdir reports for a plain file of that name, so the last component is
    // checked to be a folder.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Lowers the text but not the prefix, so the prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

bool IsWebAddress(std::string_view url)
{
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

// Where the path, query or fragment begins; the end when there is none.
size_t PathStart(const std::string& url)
{
    const size_t hostStart = url.find("://");
    // Stepping over "://" keeps its slashes from being taken for the start of the path.
    const size_t pathStart = url.find_first_of("/?#", hostStart == std::string::npos ? 0 : hostStart + 3);
    return pathStart == std::string::npos ? url.size() : pathStart;
}

// Spaces and bytes beyond ASCII after the host are escaped as a browser would (a host name
// beyond ASCII stays for the resolver); a control character (which could end the request
// line) makes the address unusable.
bool EscapeForRequest(const std::string& url, std::string& escaped)
{
    static const char kHex[] = "0123456789ABCDEF";
    escaped.clear();
    const size_t pathStart = PathStart(url);
    for (size_t i = 0; i < url.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
        // A blank in the path becomes %20 and byte 0xC3 becomes %C3. An existing '%' is copied as
        // it is, so an address that is already escaped isn't escaped twice.
        if (i >= pathStart && (c == ' ' || c >= 0x80)) {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 0xF];
        } else {
            escaped += static_cast<char>(c);
        }
    }
    return true;
}

// The extension of the address's last path segment when it is 1 to 8 letters and digits.
std::string PlainExtension(const std::string& url)
{
    const size_t pathStart = PathStart(url);
    // An address with nothing after the host stops here, or the host's own ".com" would pass for
    // an extension.
    if (pathStart == url.size() || url[pathStart] != '/')
        return std::string();
    // The query is cut off before the dot is sought: "/a.PNG?v=1.2" gives ".png", not ".2".
    const size_t pathEnd = url.find_first_of("?#", pathStart);
    const std::string path =
        url.substr(pathStart, pathEnd == std::string::npos ? std::string::npos : pathEnd - pathStart);
    const std::string segment = path.substr(path.rfind('/') + 1);
    const size_t dot = segment.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    std::string extension = segment.substr(dot + 1);
    if (extension.empty() || extension.size() > 8)
        return std::string();
    for (char& c : extension) {
        // Letters and digits alone can't form a separator or a second dot, so the address has no
        // way to steer the file name out of the cache folder.
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return std::string();
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return "." + extension;
}

// Forty hex digits are the first 20 bytes of the digest. The same address gives the same name,
// which is how a later download replaces the earlier file; with the extension a name has at most
// 49 characters.
std::string CacheFileName(const std::string& url)
{
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(url), QCryptographicHash::Sha256);
    return digest.toHex().left(40).toStdString() + PlainExtension(url);
}

// State shared by one download: URLDownloadToCacheFileW opens and closes fd, Fetch sets the byte
// limit, WriteBody counts and records errors, and ResultOfCurl reads them.
struct Transfer
{
    int fd = -1;
    uint64_t nWritten = 0;
    uint64_t nMaxBytes = 0;
    bool bTooLarge = false;
    // Stays 0 unless write() failed, which lets ResultOfCurl tell a disk error from a body over
    // the limit.
    int nWriteErrno = 0;
};

// Called by libcurl for each piece of the body. Returning a count other than the one offered makes
// libcurl stop with CURLE_WRITE_ERROR.
size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    Transfer& transfer = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Checked before writing, so the file can't outgrow the limit even when the server announces
    // no length for CURLOPT_MAXFILESIZE_LARGE to act on.
    if (transfer.nWritten + n > transfer.nMaxBytes) {
        transfer.bTooLarge = true;
        return 0;
    }
    for (size_t done = 0; done < n;) {
        // write() may take fewer bytes than offered, so the loop goes on from where it stopped; an
        // interrupting signal just means another try.
        const ssize_t w = ::write(transfer.fd, data + done, n - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            transfer.nWriteErrno = errno;
            return 0;
        }
        done += static_cast<size_t>(w);
    }
    transfer.nWritten += n;
    return n;
}

HRESULT ResultOfCurl(CURLcode code, const Transfer& transfer)
{
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        return INET_E_UNKNOWN_PROTOCOL;
    case CURLE_URL_MALFORMAT:
        return INET_E_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return INET_E_RESOURCE_NOT_FOUND;
    case CURLE_COULDNT_CONNECT:
        return INET_E_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
        return INET_E_CONNECTION_TIMEOUT;
    case CURLE_PEER_FAILED_VERIFICATION:
        return INET_E_INVALID_CERTIFICATE;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return INET_E_SECURITY_PROBLEM;
    case CURLE_OUT_OF_MEMORY:
        return E_OUTOFMEMORY;
    case CURLE_ABORTED_BY_CALLBACK:
        return E_ABORT;
    // WriteBody caused this one: with an errno the disk failed, without one the size limit was
    // hit.
    case CURLE_WRITE_ERROR:
        return transfer.nWriteErrno ? HRESULT_FROM_WIN32(AfxErrnoToWinError(transfer.nWriteErrno))
                                    : INET_E_DOWNLOAD_FAILURE;
    default:
        return INET_E_DOWNLOAD_FAILURE;
    }
}

// A transfer that ends well for libcurl may still carry an error page, so the status decides.
// Anything not named here, a leftover 3xx included, is a failed download.
HRESULT ResultOfStatus(long nStatus)
{
    if (nStatus >= 200 && nStatus < 300)
        return S_OK;
    if (nStatus == 404 || nStatus == 410)
        return INET_E_OBJECT_NOT_FOUND;
    if (nStatus == 401 || nStatus == 403 || nStatus == 407)
        return E_ACCESSDENIED;
    return INET_E_DOWNLOAD_FAILURE;
}

// One GET of the address into the open file.
HRESULT Fetch(const std::string& url, Transfer& transfer)
{
    const AfxUrlDownloadLimits limits = AfxGetUrlDownloadLimits();
    transfer.nMaxBytes = limits.nMaxBytes;

    CURL* curl = AfxCurlNewTransfer(url);
    if (!curl)
        return E_OUTOFMEMORY;
    AfxCurl().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.nConnectTimeoutMs);
    AfxCurl().easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits.nTotalTimeoutMs);
    AfxCurl().easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // libcurl takes whole seconds and reads 0 as no limit, so the value is rounded up and kept at
    // 1 or more: 1500 ms gives 2, and 0 gives 1. With the limit of one byte per second above, this
    // ends a stalled transfer.
    AfxCurl().easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, (limits.nStallTimeoutMs + 999) / 1000));
    AfxCurl().easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.nMaxBytes));
    AfxCurl().easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    AfxCurl().easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);

    const CURLcode code = AfxCurl().easy_perform(curl);
    long nStatus = 0;
    // Must come before easy_cleanup, which frees the handle the status is read from.
    AfxCurl().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &nStatus);
    AfxCurl().easy_cleanup(curl);
    if (code != CURLE_OK)
        return ResultOfCurl(code, transfer);
    return ResultOfStatus(nStatus);
}
} // namespace

std::u16string AfxGetInternetCacheFolder()
{
    return std::u16string(AfxUtf8ToString(CacheFolderNative()).View());
}

AfxUrlDownloadLimits AfxGetUrlDownloadLimits()
{
    std::lock_guard<std::mutex> lock(g_limitsMutex);
    return g_limits;
}

AfxUrlDownloadLimits AfxSetUrlDownloadLimits(const AfxUrlDownloadLimits& limits)
{
    std::lock_guard<std::mutex> lock(g_limitsMutex);
    AfxUrlDownloadLimits previous = g_limits;
    g_limits = limits;
    return previous;
}

HRESULT URLDownloadToCacheFileW(IUnknown*, LPCWSTR szURL, LPWSTR szFileName, DWORD cchFileName, DWORD,
                                IBindStatusCallback*)
{
    if (!szURL || !szFileName || cchFileName == 0)
        return E_INVALIDARG;
    std::string url;
    // Escaping comes first so that the scheme check, the file name and the request all use one
    // form: a raw blank and %20 in the path lead to the same cached file.
    if (!EscapeForRequest(AfxStringToUtf8(szURL), url))
        return INET_E_INVALID_URL;
    if (!IsWebAddress(url))
        return INET_E_UNKNOWN_PROTOCOL;

    const std::string folder = CacheFolderNative();
    const std::string finalPath = folder + "/" + CacheFileName(url);
    const CString strFinal = AfxUtf8ToString(finalPath);
    // Tested before touching disk or network, so a short buffer costs no download. The length is
    // in UTF-16 units, plus the terminator.
    if (static_cast<DWORD>(strFinal.GetLength()) + 1 > cchFileName)
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    if (!MakeFolders(folder))
        return HRESULT_FROM_WIN32(AfxErrnoToWinError(errno));

    // Lies in the cache folder itself so that the later rename stays within one file system.
    // mkostemp writes the real name over the X's, hence the writable data().
    std::string tempPath = folder + "/.download-XXXXXX";
    Transfer transfer;
    transfer.fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (transfer.fd < 0)
        return HRESULT_FROM_WIN32(AfxErrnoToWinError(errno));
    HRESULT hr = Fetch(url, transfer);
    // close() can report a write error that was held back; it counts only if nothing failed
    // earlier, so the first cause is the one returned.
    if (::close(transfer.fd) != 0 && SUCCEEDED(hr))
        hr = HRESULT_FROM_WIN32(AfxErrnoToWinError(errno));
    // rename() swaps the complete file in as one step, so a reader sees the old content or the
    // new, not a mixture.
    if (SUCCEEDED(hr) && ::rename(tempPath.c_str(), finalPath.c_str()) != 0)
        hr = HRESULT_FROM_WIN32(AfxErrnoToWinError(errno));
    if (FAILED(hr)) {
        ::unlink(tempPath.c_str());
        return hr;
    }
    std::copy_n(strFinal.GetString(), strFinal.GetLength() + 1, szFileName);
    return S_OK;
}
