/*
 * Runs DownloadToCacheFile against a loopback server and checks the file left in the cache folder,
 * the error text and what the server saw. A test registers its answers, then calls Fetch, which
 * hands back the open file, its path and the error together. The fixture empties the cache folder
 * before a test, so folder listings describe that test's downloads alone. The last tests reach the
 * same cache through the symbol picture fetcher and through CPhoto, whose path arrives on a later
 * call and therefore has to be polled for.
 */
#include "common/LoopbackHttpServer.h"

#include "afx/AfxConv.h"
#include "afx/AfxException.h"
#include "afx/AfxFile.h"
#include "common/TestSupport.h"
#include "foundation/MessageLogFiles.h"
#include "photos/Photo.h"
#include "styles/WaypointStyle.h"
#include "tiles/InternetUtils.h"
#include "win/WinUrlMon.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

namespace {
constexpr int kCaller = 2798;
constexpr int kPathLength = 260;
// The common start of the error texts, which a failure code in hexadecimal follows. The caller
// number is part of it, so this text and kCaller have to change together.
const char kDownloadError[] = "An error occurred while downloading a file from the Internet. (Internal Error 2798-";

std::string CacheFolder()
{
    return AfxStringToUtf8(std::u16string_view(AfxGetInternetCacheFolder()));
}

// Names in the cache folder, the finished files and any left-over partial ones.
std::vector<std::string> CacheEntries()
{
    std::vector<std::string> names;
    // With an error code the iterator of a missing folder is simply empty instead of throwing,
    // which matters because EmptyCache removes the folder itself.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(CacheFolder(), error))
        names.push_back(entry.path().filename().string());
    return names;
}

void EmptyCache()
{
    std::error_code error;
    // Removes the folder together with its contents; a folder that does not exist is no error.
    std::filesystem::remove_all(CacheFolder(), error);
}

// A loopback port on which nothing listens.
int ClosedPort()
{
    // The address keeps port 0, so the system picks a free port on bind and getsockname reads it
    // back. Closing the socket leaves the port without a listener, but nothing reserves it
    // afterwards, so use the number soon.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

// The outcome of one fetch. On success pFile owns the open file and path names it; on failure
// pFile is null, path is empty and error holds the text.
struct Download
{
    std::unique_ptr<CFile> pFile;
    std::string path;
    std::string error;
};

Download Fetch(const std::string& url, int nCaller = kCaller)
{
    // Zeroed so that the path reads as empty when the download does not fill it in.
    TCHAR szFile[kPathLength] = {};
    CString strError;
    Download result;
    result.pFile.reset(
        GetInternetUtils().DownloadToCacheFile(nCaller, AfxUtf8ToString(url), szFile, kPathLength, nullptr, strError));
    result.path = AfxStringToUtf8(CString(szFile));
    result.error = AfxStringToUtf8(strError);
    return result;
}

std::string ReadAll(CFile& file)
{
    std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
    file.SeekToBegin();
    // Shrinks the buffer to what was really read, so a short read shows up as a different text and
    // not as trailing zero bytes.
    bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
    return bytes;
}

class DownloadToCacheFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Loopback must never go through a proxy of the machine running the tests.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            ::unsetenv(name);
        // Done before the test and not after it, so files left by an aborted run cannot upset the
        // folder listings.
        EmptyCache();
    }
    // The limits outlive the fixture object, so they go back to their defaults here, even when a
    // test stopped at a failed assertion.
    void TearDown() override { AfxSetUrlDownloadLimits(AfxUrlDownloadLimits()); }

    // GoogleTest builds a new fixture for each test, so answers, recorded targets and the
    // connection count start afresh.
    LoopbackHttpServer server;
};

TEST_F(DownloadToCacheFileTest, AnsweredFileLandsInTheCacheAndOpensReadOnly)
{
    // The extension is in capitals on purpose: the cached name is expected to end in the
    // lower-case form.
    server.Answer("/pics/summit.JPG", Reply(200, "jpeg bytes \x01\x02"));

    Download got = Fetch(server.Url("/pics/summit.JPG"));

    ASSERT_NE(got.pFile, nullptr) << got.error;
    EXPECT_EQ(ReadAll(*got.pFile), "jpeg bytes \x01\x02");
    const std::filesystem::path path(got.path);
    EXPECT_EQ(path.parent_path().string(), CacheFolder());
    EXPECT_EQ(path.extension().string(), ".jpg");
    EXPECT_EQ(AfxStringToUtf8(got.pFile->GetFilePath()), got.path);
    // A file opened for reading only has to throw on Write. The exception is caught by pointer and
    // disposed of with Delete, as MFC exceptions are.
    try {
        got.pFile->Write("x", 1);
        ADD_FAILURE() << "the cached copy was opened for writing";
    } catch (CFileException* e) {
        e->Delete();
    }
    // The single entry also shows that no partial file was left beside the finished one.
    EXPECT_EQ(CacheEntries(), std::vector<std::string>{path.filename().string()});
}

TEST_F(DownloadToCacheFileTest, SameAddressTwiceFetchesAgainIntoTheSameFile)
{
    server.Answer("/a.png", Reply(200, "first"));
    Download first = Fetch(server.Url("/a.png"));
    ASSERT_NE(first.pFile, nullptr) << first.error;
    // The second download writes to the same path, so this handle is closed first.
    first.pFile->Close();

    server.Answer("/a.png", Reply(200, "second answer"));
    Download second = Fetch(server.Url("/a.png"));

    ASSERT_NE(second.pFile, nullptr) << second.error;
    EXPECT_EQ(second.path, first.path);
    EXPECT_EQ(ReadAll(*second.pFile), "second answer");
    // Two requests prove that the cached copy does not stand in for asking the server again.
    EXPECT_EQ(server.Targets(), (std::vector<std::string>{"/a.png", "/a.png"}));
    EXPECT_EQ(CacheEntries().size(), 1u);
}

TEST_F(DownloadToCacheFileTest, DifferentAddressesGetDifferentFiles)
{
    server.AnswerOthers(Reply(200, "same"));
    // All three addresses end in the same file name, so the cached name has to depend on the
    // folder and on the query as well.
    Download a = Fetch(server.Url("/x/photo.jpg"));
    Download b = Fetch(server.Url("/y/photo.jpg"));
    Download c = Fetch(server.Url("/x/photo.jpg?size=2"));
    ASSERT_TRUE(a.pFile && b.pFile && c.pFile);
    EXPECT_NE(a.path, b.path);
    EXPECT_NE(a.path, c.path);
    EXPECT_NE(b.path, c.path);
}

TEST_F(DownloadToCacheFileTest, FailedAnswersGiveTheErrorTextAndLeaveNoFile)
{
    struct Case
    {
        const char* name;
        std::string url;
        // The hexadecimal code expected after the caller number. A server error and a body cut
        // short share one code, while a missing file, a forbidden one and a refused connection
        // have their own.
        const char* code;
    };
    server.Answer("/gone.jpg", Reply(404, "not here"));
    server.Answer("/broken.jpg", Reply(500, "oops"));
    server.Answer("/private.jpg", Reply(403, "no"));
    HttpAnswer cut = Reply(200, "only part");
    // Announces 5000 bytes but sends the 9 of "only part", so the shortfall can be noticed only by
    // comparing the received length with the announced one.
    cut.nAnnouncedLength = 5000;
    server.Answer("/cut.jpg", cut);
    const Case cases[] = {
        {"not found", server.Url("/gone.jpg"), "800c0006"},
        {"server error", server.Url("/broken.jpg"), "800c0008"},
        {"forbidden", server.Url("/private.jpg"), "80070005"},
        {"body cut short", server.Url("/cut.jpg"), "800c0008"},
        {"closed port", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/a.jpg", "800c0004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Download got = Fetch(c.url);
        EXPECT_EQ(got.pFile, nullptr);
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for a prefix. The wording after the colon is left open and printed on failure.
        EXPECT_EQ(got.error.rfind(kDownloadError + std::string(c.code) + ": ", 0), 0u) << got.error;
        EXPECT_TRUE(got.path.empty());
        EXPECT_TRUE(CacheEntries().empty());
    }
}

TEST_F(DownloadToCacheFileTest, OtherSchemesAreRefusedWithoutARequest)
{
    // Most of the addresses below name this server's own host and port, so a client that
    // overlooked the scheme would show up in the connection count.
    const std::string hostPort = "127.0.0.1:" + std::to_string(server.Port());
    const std::string urls[] = {
        "file:///etc/passwd",
        "ftp://" + hostPort + "/a.jpg",
        "gopher://" + hostPort + "/a.jpg",
        "dict://" + hostPort + "/a",
        "telnet://" + hostPort,
        "httpx://" + hostPort + "/a.jpg",
        "//" + hostPort + "/a.jpg",
        hostPort + "/a.jpg",
        "/etc/passwd",
        "",
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        Download got = Fetch(url);
        EXPECT_EQ(got.pFile, nullptr);
        EXPECT_EQ(got.error.rfind(std::string(kDownloadError) + "800c000d: ", 0), 0u) << got.error;
    }
    // The refusal has to come from looking at the address alone, before a socket is opened.
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_TRUE(CacheEntries().empty());
}

TEST_F(DownloadToCacheFileTest, RedirectsFollowOnlyToHttp)
{
    server.Answer("/moved.jpg", Reply(302, "", "Location: /here.jpg\r\n"));
    server.Answer("/here.jpg", Reply(200, "arrived"));
    server.Answer("/to-file.jpg", Reply(302, "", "Location: file:///etc/passwd\r\n"));
    server.Answer("/to-ftp.jpg",
                  Reply(302, "", "Location: ftp://127.0.0.1:" + std::to_string(server.Port()) + "/x\r\n"));

    Download moved = Fetch(server.Url("/moved.jpg"));
    ASSERT_NE(moved.pFile, nullptr) << moved.error;
    EXPECT_EQ(ReadAll(*moved.pFile), "arrived");
    // Closes the file before its folder is removed. The loop below expects an empty cache, so the
    // successful copy has to go first.
    moved.pFile.reset();
    EmptyCache();

    const int nConnections = server.Connections();
    for (const char* target : {"/to-file.jpg", "/to-ftp.jpg"}) {
        SCOPED_TRACE(target);
        Download got = Fetch(server.Url(target));
        EXPECT_EQ(got.pFile, nullptr);
        EXPECT_EQ(got.error.rfind(kDownloadError, 0), 0u) << got.error;
        EXPECT_TRUE(CacheEntries().empty());
    }
    // Each refused redirect costs one connection, the one that fetched the redirect itself. The
    // ftp target points back at this server, so following it would raise the count further.
    EXPECT_EQ(server.Connections(), nConnections + 2);
}

TEST_F(DownloadToCacheFileTest, FilesOverTheSizeLimitAreRefused)
{
    AfxUrlDownloadLimits limits;
    limits.nMaxBytes = 1000;
    AfxSetUrlDownloadLimits(limits);
    server.Answer("/big.jpg", Reply(200, std::string(5000, 'b')));
    HttpAnswer unannounced = Reply(200, std::string(5000, 'u'));
    // Without an announced length the limit can be applied only while the bytes arrive, not from
    // the headers.
    unannounced.bAnnounceLength = false;
    server.Answer("/big-unannounced.jpg", unannounced);
    // Exactly 1000 bytes, the limit itself, which is still accepted.
    HttpAnswer fitting = Reply(200, std::string(1000, 'f'));
    fitting.bAnnounceLength = false;
    server.Answer("/fits.jpg", fitting);

    for (const char* target : {"/big.jpg", "/big-unannounced.jpg"}) {
        SCOPED_TRACE(target);
        Download got = Fetch(server.Url(target));
        EXPECT_EQ(got.pFile, nullptr);
        EXPECT_EQ(got.error.rfind(std::string(kDownloadError) + "800c0008: ", 0), 0u) << got.error;
        EXPECT_TRUE(CacheEntries().empty());
    }
    Download fits = Fetch(server.Url("/fits.jpg"));
    ASSERT_NE(fits.pFile, nullptr) << fits.error;
    EXPECT_EQ(ReadAll(*fits.pFile).size(), 1000u);
}

TEST_F(DownloadToCacheFileTest, NamesFromHostileAddressesStayOneComponentInTheCache)
{
    server.AnswerOthers(Reply(200, "payload"));
    // Dots and slashes appear plain, percent-encoded, in the query, in the fragment and inside
    // what looks like an extension. None of them may turn into a folder step in the cached name.
    const char* targets[] = {
        "/../../x",
        "/a/b?c",
        "/a/b?c=../../../etc/cron.d/x.sh",
        "/%2e%2e%2f%2e%2e%2fescape.jpg",
        "/photo.jpg/..%2f..%2fevil",
        "/name.j/pg",
        "/dir.d/",
        "/x.a%2fb",
        "/x.toolongextension",
        "/x.jpg#../../y.png",
    };
    for (const char* target : targets) {
        SCOPED_TRACE(target);
        Download got = Fetch(server.Url(target));
        ASSERT_NE(got.pFile, nullptr) << got.error;
        const std::filesystem::path path(got.path);
        EXPECT_EQ(path.parent_path().string(), CacheFolder());
        const std::string name = path.filename().string();
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_EQ(name.find(".."), std::string::npos);
        // Resolves links and dot components on both sides, so the real folder is compared and not
        // just the spelling of the path.
        EXPECT_EQ(std::filesystem::canonical(path).parent_path(), std::filesystem::canonical(CacheFolder()));
    }
    // The extension comes from the path alone: the fragment's .png is ignored here, and in the
    // next address the query's .png gives no extension at all.
    Download plain = Fetch(server.Url("/x.jpg#../../y.png"));
    EXPECT_EQ(std::filesystem::path(plain.path).extension().string(), ".jpg");
    Download query = Fetch(server.Url("/a/b?c.png"));
    EXPECT_EQ(std::filesystem::path(query.path).extension().string(), "");
}

TEST_F(DownloadToCacheFileTest, ControlCharactersMakeTheAddressInvalid)
{
    // The line break would end the request line and begin a header of its own, so the address has
    // to be refused before anything is sent.
    Download got = Fetch(server.Url("/a.jpg\r\nX-Injected: 1"));
    EXPECT_EQ(got.pFile, nullptr);
    EXPECT_EQ(got.error.rfind(std::string(kDownloadError) + "800c0002: ", 0), 0u) << got.error;
    EXPECT_EQ(server.Connections(), 0);
}

TEST_F(DownloadToCacheFileTest, SpacesAndCharactersBeyondAsciiAreEscapedInTheRequest)
{
    // The answers are registered under the escaped form. A space becomes %20 and the two UTF-8
    // bytes C3 84 become %C3%84, in the path and in the query alike, while the separators ? and =
    // stay plain.
    server.Answer("/my%20photo.jpg", Reply(200, "spaced"));
    server.Answer("/%C3%84rger.jpg?q=%C3%A9%20x", Reply(200, "wide"));
    Download spaced = Fetch(server.Url("/my photo.jpg"));
    Download wide = Fetch(server.Url("/\xC3\x84rger.jpg?q=\xC3\xA9 x"));
    ASSERT_NE(spaced.pFile, nullptr) << spaced.error;
    ASSERT_NE(wide.pFile, nullptr) << wide.error;
    EXPECT_EQ(ReadAll(*spaced.pFile), "spaced");
    EXPECT_EQ(ReadAll(*wide.pFile), "wide");
}

TEST_F(DownloadToCacheFileTest, TooSmallABufferFailsBeforeAnyRequest)
{
    // Eight characters cannot hold a cache path, and this has to be noticed before the network is
    // used.
    TCHAR szFile[8] = {};
    CString strError;
    CFile* pFile = GetInternetUtils().DownloadToCacheFile(kCaller, AfxUtf8ToString(server.Url("/a.jpg")), szFile, 8,
                                                          nullptr, strError);
    EXPECT_EQ(pFile, nullptr);
    EXPECT_EQ(AfxStringToUtf8(strError).rfind(std::string(kDownloadError) + "8007007a: ", 0), 0u);
    EXPECT_EQ(server.Connections(), 0);
}

TEST_F(DownloadToCacheFileTest, TheLogShowsNoAccessTokenAndNothingAfterProg)
{
    ScopedMessageLog log("download-log");
    // No answers are registered, because the line under test is the one that a failed download
    // writes to the log.
    Fetch(server.Url("/tiles/a.png?access_token=SECRET-ONE"));
    Fetch(server.Url("/tiles/b.png?style=x&access_token=SECRET-TWO"));
    Fetch(server.Url("/prog/_report.asp?user=SECRET-THREE"));

    const std::string text = AfxStringToUtf8(CString(log.Text().c_str()));
    EXPECT_NE(text.find(kDownloadError), std::string::npos) << text;
    EXPECT_NE(text.find(server.Url("/tiles/a.png")), std::string::npos) << text;
    for (const char* secret : {"SECRET", "access_token", "/prog"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
}

TEST(InternetUtilsLogUrl, CutsBeforeProgAndAccessTokens)
{
    struct Case
    {
        const char16_t* url;
        // The text expected in the log. A token in the query takes the whole query with it, x=1
        // included, and its case does not matter. A token in the path is cut right before its
        // name, so the slash ahead of it stays, whereas /prog goes together with its slash.
        const char16_t* logged;
    };
    const Case cases[] = {
        {u"https://h/a.png", u"https://h/a.png"},
        {u"https://h/a.png?access_token=t", u"https://h/a.png"},
        {u"https://h/a.png?x=1&Access_Token=t", u"https://h/a.png"},
        {u"https://h/v1/access_token/t/a.png", u"https://h/v1/"},
        {u"https://h/prog/x.asp?v=1", u"https://h"},
        {u"https://h/a/prog", u"https://h/a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CInternetUtils::GetLogUrl(c.url), CString(c.logged)) << AfxStringToUtf8(CString(c.url));
}

TEST_F(DownloadToCacheFileTest, SymbolPictureFetcherUsesTheCache)
{
    server.Answer("/markers/flag.png", Reply(200, "png"));
    server.Answer("/markers/none.png", Reply(404, ""));
    InstallSymbolPictureFetcher();
    // Setting an empty fetcher returns the one just installed. That gives the test something to
    // call and also leaves no fetcher installed for later tests.
    SymbolPictureFetcher fetcher = SetSymbolPictureFetcher(SymbolPictureFetcher());
    ASSERT_TRUE(fetcher);

    CString strFile;
    ASSERT_TRUE(fetcher(AfxUtf8ToString(server.Url("/markers/flag.png")), strFile));
    EXPECT_EQ(AfxTestReadFile(AfxStringToUtf8(strFile)), "png");
    EXPECT_EQ(std::filesystem::path(AfxStringToUtf8(strFile)).parent_path().string(), CacheFolder());

    CString strMissing;
    EXPECT_FALSE(fetcher(AfxUtf8ToString(server.Url("/markers/none.png")), strMissing));
    EXPECT_TRUE(strMissing.IsEmpty());
}

// Asks for the photo's local path until it is given or the deadline passes.
CString WaitForLocalPath(CPhoto& photo, std::chrono::milliseconds deadline)
{
    // The steady clock is not moved by changes to the system time, so the wait cannot be stretched
    // or cut short by them.
    const auto end = std::chrono::steady_clock::now() + deadline;
    CString strPath;
    // The photo is asked at least once, however short the deadline is. An empty result means that
    // the time ran out.
    while ((strPath = photo.GetLocalPath(nullptr, CString(), CString())).IsEmpty() &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return strPath;
}

// Returns without a failure when the time runs out, so the caller has to check the number of
// requests itself.
void WaitForRequests(const LoopbackHttpServer& server, size_t nCount)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.Targets().size() < nCount && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST_F(DownloadToCacheFileTest, WebPhotoBecomesALocalCopyAfterTheFetch)
{
    server.Answer("/album/beach.jpg", Reply(200, "beach jpeg"));
    CPhoto photo(AfxUtf8ToString(server.Url("/album/beach.jpg")));

    // The first call does not wait for the download; it returns an empty path and the copy becomes
    // available to a later call.
    EXPECT_TRUE(photo.GetLocalPath(nullptr, CString(), CString()).IsEmpty());
    const CString strLocal = WaitForLocalPath(photo, std::chrono::seconds(10));

    ASSERT_FALSE(strLocal.IsEmpty());
    EXPECT_EQ(photo.m_strLocalCopyPath, strLocal);
    EXPECT_FALSE(photo.IsLocalFile());
    EXPECT_EQ(AfxTestReadFile(AfxStringToUtf8(strLocal)), "beach jpeg");
    EXPECT_EQ(std::filesystem::path(AfxStringToUtf8(strLocal)).parent_path().string(), CacheFolder());
    // The path is remembered in the photo, so asking again gives the same file and the server
    // still counts one request.
    EXPECT_EQ(photo.GetLocalPath(nullptr, CString(), CString()), strLocal);
    EXPECT_EQ(server.Targets().size(), 1u);
}

TEST_F(DownloadToCacheFileTest, FailedPhotoFetchStaysEmptyUntilThePathChanges)
{
    server.Answer("/album/lost.jpg", Reply(404, ""));
    server.Answer("/album/found.jpg", Reply(200, "found"));
    CPhoto photo(AfxUtf8ToString(server.Url("/album/lost.jpg")));

    EXPECT_TRUE(photo.GetLocalPath(nullptr, CString(), CString()).IsEmpty());
    WaitForRequests(server, 1);
    // The request has reached the server by now. Asking repeatedly for another 300 ms must neither
    // yield a path nor cause a second request, since a failed fetch is not repeated for the same
    // address.
    EXPECT_TRUE(WaitForLocalPath(photo, std::chrono::milliseconds(300)).IsEmpty());
    EXPECT_TRUE(photo.IsLocalFile());
    EXPECT_EQ(server.Targets().size(), 1u);

    // A new path drops the remembered failure, so the next question for the local path fetches
    // again.
    photo.SetStr(nullptr, 0, COLUMN_PHOTO_PATH, AfxUtf8ToString(server.Url("/album/found.jpg")));
    const CString strLocal = WaitForLocalPath(photo, std::chrono::seconds(10));
    EXPECT_EQ(AfxTestReadFile(AfxStringToUtf8(strLocal)), "found");
}

TEST_F(DownloadToCacheFileTest, PhotoPathsThatAreNoWebAddressesAreNeverFetched)
{
    for (const char* path : {"ftp://127.0.0.1/x.jpg", "file:///tmp/x.jpg", "missing/relative.jpg"}) {
        SCOPED_TRACE(path);
        CPhoto photo(AfxUtf8ToString(path));
        EXPECT_TRUE(photo.GetLocalPath(nullptr, AfxUtf8ToString(AfxTestTempDir()), CString()).IsEmpty());
    }
    // Fetches run in the background, so a wrongly started one gets a moment to connect before the
    // count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(server.Connections(), 0);
}
} // namespace
