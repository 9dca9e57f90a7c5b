// Reading the command line's GPX files ahead, and handing each read to its document.
#include "fileformats/GPXReadAhead.h"

#include "afx/AfxConv.h"
#include "foundation/Errors.h"
#include "foundation/StringUtils.h"
#include "foundation/XMLUtils.h"
#include "geodesy/TimeUtils.h"
#include "win/WinSystemInfo.h"

#include <algorithm>
#include <new>
#include <sys/stat.h>
#include <system_error>

namespace {

// Enough for the reads to keep ahead of the windows, few enough that the files read ahead
// are a small part of what the documents hold.
constexpr size_t kReadsAhead = 4;
constexpr unsigned kMostWorkers = 2;

CGPXReadAhead* g_pReadAhead = nullptr;

bool IsGPXPath(const CString& strPath)
{
    CString strExtension = CStringUtils::GetFileExtension(strPath);
    strExtension.MakeLower();
    return strExtension == _T(".gpx");
}

} // namespace

CGPXReadAhead::CGPXReadAhead(const std::vector<CString>& paths)
{
    for (const CString& strPath : paths) {
        Entry entry;
        if (!IsGPXPath(strPath) || !KeyOf(strPath, entry.key))
            continue;
        entry.strPath = strPath;
        m_entries.push_back(std::move(entry));
    }
    if (m_entries.empty())
        return;
    // The user-interface thread keeps one processor for the windows.
    const unsigned nProcessors = AfxUsableProcessorCount();
    const unsigned nWorkers = std::clamp(nProcessors > 1 ? nProcessors - 1 : 1u, 1u, kMostWorkers);
    try {
        for (unsigned i = 0; i < nWorkers; ++i)
            m_workers.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
        // Without a thread of its own every file is read by its document.
        Stop();
        return;
    }
    g_pReadAhead = this;
}

CGPXReadAhead::~CGPXReadAhead()
{
    Stop();
    if (g_pReadAhead == this)
        g_pReadAhead = nullptr;
}

void CGPXReadAhead::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
    m_workers.clear();
}

bool CGPXReadAhead::KeyOf(const CString& strPath, FileKey& key)
{
    struct stat st = {};
    if (stat(AfxStringToUtf8(strPath).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    key.nDevice = static_cast<uint64_t>(st.st_dev);
    key.nInode = static_cast<uint64_t>(st.st_ino);
    key.nSize = static_cast<int64_t>(st.st_size);
    key.nModified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    key.nChanged = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return true;
}

bool CGPXReadAhead::Take(const CString& strPath, std::unique_ptr<CPreparedGPXRead>& pRead)
{
    return g_pReadAhead != nullptr && g_pReadAhead->TakeRead(strPath, pRead);
}

bool CGPXReadAhead::TakeRead(const CString& strPath, std::unique_ptr<CPreparedGPXRead>& pRead)
{
    FileKey key;
    if (!KeyOf(strPath, key))
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const Entry& entry) { return entry.state != State::Taken && entry.key == key; });
    if (it == m_entries.end())
        return false;
    // The files open in their order: one passed over (a file listed twice, or not read as
    // GPX after all) is not asked for later, and its read would only hold a place ahead.
    for (auto before = m_entries.begin(); before != it; ++before)
        Pass(*before);
    // Every read before this one is taken or passed over, so a worker takes this one next.
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return it->state == State::Done || it->state == State::Failed; });
    const bool bDone = it->state == State::Done;
    if (bDone) {
        pRead = std::move(it->pRead);
        ++m_nTaken;
    }
    Pass(*it);
    lock.unlock();
    m_changed.notify_all();
    return bDone;
}

size_t CGPXReadAhead::TakenCount()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_nTaken;
}

void CGPXReadAhead::Pass(Entry& entry)
{
    if (entry.state == State::Reading) {
        entry.bPassed = true;
        return;
    }
    if (entry.state == State::Done)
        --m_nWaitingDone;
    entry.pRead.reset();
    entry.state = State::Taken;
}

void CGPXReadAhead::Work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock,
                       [&] { return m_bStopping || m_nNext >= m_entries.size() || m_nWaitingDone < kReadsAhead; });
        while (m_nNext < m_entries.size() && m_entries[m_nNext].state != State::Waiting)
            ++m_nNext;
        if (m_bStopping || m_nNext >= m_entries.size())
            return;
        Entry& entry = m_entries[m_nNext++];
        entry.state = State::Reading;
        const CString strPath = entry.strPath;
        const FileKey key = entry.key;
        lock.unlock();

        auto pRead = std::make_unique<CPreparedGPXRead>();
        FileKey before;
        FileKey after;
        bool bRead = false;
        try {
            bRead = KeyOf(strPath, before) && before == key && ReadDetached(strPath, *pRead) && KeyOf(strPath, after) &&
                    after == key;
        } catch (CException* e) {
            e->Delete();
            bRead = false;
        } catch (...) {
            bRead = false;
        }
        if (!bRead)
            pRead.reset();

        lock.lock();
        entry.pRead = std::move(pRead);
        entry.state = bRead ? State::Done : State::Failed;
        if (bRead)
            ++m_nWaitingDone;
        if (entry.bPassed)
            Pass(entry);
        m_changed.notify_all();
    }
}

bool CGPXReadAhead::ReadDetached(const CString& strPath, CPreparedGPXRead& read)
{
    // A time the read would report is reported at the document's turn, by its own read.
    CTimeReportScope heldTimes(true);
    CErrorReportHold heldReports;
    bool bWhole = false;
    try {
        MSXML2::ISAXXMLReaderPtr pReader = CXMLUtils::CreateSAXReader(read.strError);
        if (!pReader)
            return false;
        auto* pHandler = new CSAXLoadGPX(&read.strError, &read.bSuccess, &read.strCreator, &read.strWarnings);
        read.handler = MSXML2::ISAXContentHandlerPtr(pHandler);
        read.pHandler = pHandler;
        CReadLists& lists = read.lists;
        pHandler->Initialize(nullptr, 0, true, true, true, true, &lists.waypoints, &lists.routes, &lists.tracks,
                             &lists.shapes, &lists.notes, &lists.photos, &lists.geocaches,
                             CStringUtils::GetFolder(strPath), CString(), false, false);
        pHandler->KeepRouteWaypointsIn(&lists.routeWaypoints);
        pHandler->ReadDetached(&read.unknownSchemas);
        pReader->putContentHandler(pHandler);
        const HRESULT hr = pReader->raw_parseURL(reinterpret_cast<const WCHAR*>(static_cast<LPCTSTR>(strPath)));
        bWhole = SUCCEEDED(hr) && read.bSuccess && read.strError.IsEmpty() && !pHandler->LeftDetachedRead() &&
                 !heldTimes.HeldReport() && !heldReports.HeldReport();
    } catch (CException* e) {
        e->Delete();
        bWhole = false;
    } catch (...) {
        bWhole = false;
    }
    return bWhole;
}
