// The report of namespaces the reader does not know: queued by the reading thread, sent by
// a worker of its own, so a read never waits for the network and a crafted file cannot
// turn the program into a source of traffic.
#include "afx/AfxConv.h"
#include "afx/AfxFile.h"
#include "fileformats/SAXHandlers.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "tiles/InternetUtils.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace {
constexpr int kSchemaReportCallerCode = 741;
constexpr int kCachePathLength = 260;
// Requests one run may make at most, whatever its files name.
constexpr size_t kMaxReportsPerRun = 8;

// Every byte but the unreserved ones escaped, so no text of the file can add a field of its
// own to the query ("&", "=", "#" included). Backslashes become "/" first, as in a path.
CString EncodeQueryValue(CString strText)
{
    strText.Replace(_T("\\"), _T("/"));
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char ch : AfxStringToUtf8(strText)) {
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' ||
            ch == '_' || ch == '.' || ch == '~')
            encoded += static_cast<char>(ch);
        else {
            encoded += '%';
            encoded += kHex[ch >> 4];
            encoded += kHex[ch & 15];
        }
    }
    return AfxUtf8ToString(encoded);
}

class CSchemaReporter
{
public:
    ~CSchemaReporter()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_bStopping = true;
        m_queue.clear(); // what is still pending at exit is dropped
        m_wake.notify_all();
        lock.unlock();
        if (m_worker.joinable())
            m_worker.join();
    }

    void SetSite(const CString& strSite, const CString& strVersion)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_strSite = strSite;
        m_strVersion = strVersion;
    }

    void Queue(const CString& strNamespace, const CString& strSchema, const CString& strCreator)
    {
        // Offline: the user said the program must not connect.
        if (GetSettingInt(_T("Internet"), _T("Connect"), 1) == 0)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_strSite.IsEmpty() || m_bStopping)
            return;
        const std::string key = AfxStringToUtf8(strNamespace);
        if (m_reported.size() >= kMaxReportsPerRun || !m_reported.insert(key).second)
            return;
        CString strUrl;
        CStringUtils::Format(
            strUrl, _T("%s/prog/_report-unknown-schema.asp?version=%s&prefix=%s&namespace=%s&schema=%s&creator=%s"),
            static_cast<LPCTSTR>(m_strSite), static_cast<LPCTSTR>(EncodeQueryValue(m_strVersion)), _T(""),
            static_cast<LPCTSTR>(EncodeQueryValue(strNamespace)), static_cast<LPCTSTR>(EncodeQueryValue(strSchema)),
            static_cast<LPCTSTR>(EncodeQueryValue(strCreator)));
        m_queue.push_back(strUrl);
        ++m_nPending;
        if (!m_worker.joinable())
            m_worker = std::thread([this] { Run(); });
        m_wake.notify_all();
    }

    void WaitIdle()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait(lock, [this] { return m_nPending == 0; });
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_bStopping || !m_queue.empty(); });
            if (m_bStopping)
                break;
            const CString strUrl = m_queue.front();
            m_queue.pop_front();
            lock.unlock();
            Send(strUrl);
            lock.lock();
            --m_nPending;
            m_idle.notify_all();
        }
        m_nPending = 0;
        m_idle.notify_all();
    }

    // The answer is not read; a failure is logged by the downloader.
    static void Send(const CString& strUrl)
    {
        TCHAR szFile[kCachePathLength] = {};
        CString strError;
        std::unique_ptr<CFile> pFile(GetInternetUtils().DownloadToCacheFile(kSchemaReportCallerCode, strUrl, szFile,
                                                                            kCachePathLength, nullptr, strError));
        if (!pFile)
            return;
        pFile->Close();
        pFile.reset();
        try {
            CFile::Remove(szFile);
        } catch (CException* e) {
            e->Delete();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<CString> m_queue;
    std::set<std::string> m_reported;
    size_t m_nPending = 0;
    bool m_bStopping = false;
    CString m_strSite;
    CString m_strVersion;
    std::thread m_worker;
};

CSchemaReporter& GetReporter()
{
    static CSchemaReporter s_reporter;
    return s_reporter;
}
} // namespace

void QueueUnknownSchemaReport(const CString& strNamespace, const CString& strSchema, const CString& strCreator)
{
    GetReporter().Queue(strNamespace, strSchema, strCreator);
}

void SetUnknownSchemaReportSite(const CString& strSite, const CString& strVersion)
{
    GetReporter().SetSite(strSite, strVersion);
}

void WaitForUnknownSchemaReports()
{
    GetReporter().WaitIdle();
}
