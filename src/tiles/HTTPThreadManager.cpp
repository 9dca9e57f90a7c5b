// The tile download threads. A slot's thread pointer is its busy flag: set on the
// user-interface thread before the suspended worker is resumed, cleared by the worker as
// its last touch of the slot.
#include "tiles/HTTPThreadManager.h"

#include "afx/AfxWinApp.h"
#include "foundation/Errors.h"
#include "foundation/SeException.h"
#include "shell/SolvantricApp.h"
#include "tiles/InternetUtils.h"
#include "win/WinSeh.h"
#include "win/WinSync.h"
#include "wininet/WinInet.h"

#include <algorithm>
#include <chrono>
#include <iterator>

CHTTPThreadManager* g_pHTTPThreadManager = nullptr;

namespace {

constexpr DWORD kDispatchSpacingMs = 10;
constexpr DWORD kReapWaitMs = 5000;
constexpr DWORD kPollMs = 100;

CString ExceptionText(const CException* e)
{
    TCHAR szMessage[1001] = {};
    e->GetErrorMessage(szMessage, static_cast<UINT>(std::size(szMessage)), nullptr);
    CString strMessage = szMessage;
    strMessage.Replace(_T('_'), _T(' '));
    return strMessage;
}

} // namespace

CHTTPThread::~CHTTPThread()
{
    if (IsIdle())
        ReapFinishedThread(kReapWaitMs);
    Reset();
}

bool CHTTPThread::ReapFinishedThread(DWORD dwTimeoutMs)
{
    if (!m_pLastThread)
        return true;
    if (WaitForSingleObject(m_pLastThread->m_hThread, dwTimeoutMs) != WAIT_OBJECT_0)
        return false;
    delete m_pLastThread;
    m_pLastThread = nullptr;
    return true;
}

void CHTTPThread::Attach(CHTTPThreadManager* pManager, int nIndex)
{
    m_pManager = pManager;
    m_nIndex = nIndex;
}

void CHTTPThread::Reset()
{
    m_pManager = nullptr;
    m_pTile.reset();
    m_pThread = nullptr;
    m_nIndex = -1;
}

bool CHTTPThread::Start(const CImageTilePtr& pTile)
{
    if (!pTile && ReportAssertion(0, 0, __FILE__, __LINE__))
        return false;
    if (!ReapFinishedThread(kReapWaitMs))
        return false;
    m_pTile = pTile;
    CWinThread* pThread = AfxBeginThread(GetImageTileThread, this, THREAD_PRIORITY_IDLE, 0, CREATE_SUSPENDED, nullptr);
    if (!pThread) {
        m_pTile.reset();
        return false;
    }
    pThread->m_bAutoDelete = FALSE;
    m_pLastThread = pThread;
    m_pThread = pThread;
    pThread->ResumeThread();
    return true;
}

UINT CHTTPThread::GetImageTileThread(LPVOID pParam)
{
    _set_se_translator(TranslateStructuredException);
    auto* pSlot = static_cast<CHTTPThread*>(pParam);
    try {
        if (pSlot && pSlot->m_pTile && pSlot->m_pManager) {
            pSlot->DownloadImageTile();
            return 0;
        }
        ReportAssertion(0, 1, __FILE__, __LINE__);
        return 101;
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "CHTTPThread::GetImageTileThread error", e);
        e->Delete();
        return 0;
    }
}

int CHTTPThread::DownloadImageTile()
{
    if (!m_pTile && ReportAssertion(0, 0, __FILE__, __LINE__))
        return 0;
    // The slot's reference keeps the tile alive even when the lists drop it meanwhile.
    CImageTilePtr pTile = m_pTile;
    CHTTPThreadManager* pManager = m_pManager;
    int nResult = 0;
    try {
        nResult = pManager ? pManager->RunDownload(*pTile) : pTile->OpenFromInternet();
    } catch (CException* e) {
        CString strLog;
        strLog.Format(_T("CHTTPThread::DownloadImageTile %s"), static_cast<LPCTSTR>(ExceptionText(e)));
        LogValue(strLog, 0);
        e->Delete();
        // A tile left in state 1 would never be asked for again.
        pTile->SetState(CImageTile::StateFailed);
        nResult = 0;
    }
    if (pManager) {
        try {
            pManager->OnTileDownloaded(m_nIndex, pTile.get(), nResult);
        } catch (CException* e) {
            e->Delete();
        }
    }
    m_pTile.reset();
    pTile.reset();
    if (pManager)
        pManager->MarkIdle(m_pThread);
    else
        m_pThread = nullptr;
    return nResult;
}

CHTTPThreadManager::CHTTPThreadManager() : m_download([](CImageTile& tile) { return tile.OpenFromInternet(); })
{
    for (CHTTPThread*& pSlot : m_slots)
        pSlot = new (std::nothrow) CHTTPThread;
}

CHTTPThreadManager::~CHTTPThreadManager()
{
    for (CHTTPThread*& pSlot : m_slots) {
        delete pSlot;
        pSlot = nullptr;
    }
}

void CHTTPThreadManager::Initialize(CSolvantricApp* pOwner)
{
    m_pOwner = pOwner;
    for (int i = 0; i < kThreadCount; ++i)
        if (m_slots[i])
            m_slots[i]->Attach(this, i);
}

bool CHTTPThreadManager::DownloadTile(const CImageTilePtr& pTile)
{
    const int nIndex = FindIdleThread();
    if (nIndex < 0)
        return false;
    const int nOldState = pTile->GetState();
    pTile->SetState(CImageTile::StateDownloading);
    if (!StartThread(nIndex, pTile)) {
        pTile->SetState(nOldState);
        return false;
    }
    Sleep(kDispatchSpacingMs);
    return true;
}

int CHTTPThreadManager::FindIdleThread()
{
    for (int i = 0; i < kThreadCount; ++i)
        // A slot whose last worker is still ending is skipped rather than waited for.
        if (m_slots[i] && m_slots[i]->IsIdle() && m_slots[i]->ReapFinishedThread(0))
            return i;
    return -1;
}

bool CHTTPThreadManager::StartThread(int nIndex, const CImageTilePtr& pTile)
{
    if (nIndex < 0 || nIndex >= kThreadCount || !m_slots[nIndex]) {
        ReportAssertion(nIndex, 0, __FILE__, __LINE__);
        return false;
    }
    m_slots[nIndex]->SetIndex(nIndex);
    return m_slots[nIndex]->Start(pTile);
}

int CHTTPThreadManager::GetBusyThreadCount() const
{
    int nBusy = 0;
    for (CHTTPThread* pSlot : m_slots)
        if (pSlot && !pSlot->IsIdle())
            ++nBusy;
    return nBusy;
}

void CHTTPThreadManager::OnTileDownloaded(int, CImageTile* pTile, int)
{
    if (m_pOwner)
        m_pOwner->OnImageTileDownloaded(pTile);
}

void CHTTPThreadManager::MarkIdle(std::atomic<CWinThread*>& pThread)
{
    // Under the lock, so a waiter that sees every slot idle may delete the pool at once.
    std::lock_guard<std::mutex> lock(m_mutex);
    pThread = nullptr;
    m_idle.notify_all();
}

bool CHTTPThreadManager::WaitUntilIdle(DWORD dwTimeoutMs)
{
    const auto bound = std::chrono::milliseconds(dwTimeoutMs);
    auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_idle.wait_until(lock, std::min(end, now + std::chrono::milliseconds(kPollMs)),
                                  [this] { return GetBusyThreadCount() == 0; }))
                break;
        }
        // A download that waits for the user's proxy password ends once the user answers;
        // the time the user takes does not count.
        if (AfxServeProxyPasswordQuestion(kPollMs)) {
            end = std::chrono::steady_clock::now() + bound;
            continue;
        }
        if (std::chrono::steady_clock::now() >= end)
            return false;
    }
    // Idle slots' workers end right after: wait for them, so nothing of theirs outlives the pool.
    for (CHTTPThread* pSlot : m_slots) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (pSlot && !pSlot->ReapFinishedThread(static_cast<DWORD>(std::max<long long>(left.count(), 0))))
            return false;
    }
    return true;
}

void InstallTileDownloadHooks(CSolvantricApp& app, CImageTileLists& lists)
{
    CSolvantricApp* pApp = &app;
    lists.m_dispatcher = [pApp](const CImageTilePtr& pTile) {
        if (!g_pHTTPThreadManager) {
            // Here rather than in the first worker: see AfxPrepareInternetTransfers.
            AfxPrepareInternetTransfers();
            g_pHTTPThreadManager = new CHTTPThreadManager;
            g_pHTTPThreadManager->Initialize(pApp);
        }
        return g_pHTTPThreadManager->DownloadTile(pTile);
    };
    lists.m_saveStatistics = [] { GetInternetUtils().SaveStats(); };
}

bool ShutdownTileDownloads(DWORD dwTimeoutMs)
{
    if (!g_pHTTPThreadManager)
        return true;
    bool bJoined = true;
    {
        AfxCancelInternetTransfers();
        bJoined = g_pHTTPThreadManager->WaitUntilIdle(dwTimeoutMs);
        if (bJoined) {
            delete g_pHTTPThreadManager;
            g_pHTTPThreadManager = nullptr;
        } else {
            // A worker still holds its slot: the pool is left to it rather than freed under it.
            LogValueA("Tile downloads still running at exit",
                      static_cast<DWORD>(g_pHTTPThreadManager->GetBusyThreadCount()));
        }
    }
    GetInternetUtils().SaveStats();
    return bJoined;
}

bool FinishTileDownloads(const CSolvantricApp* pOwner)
{
    // Only a guard against a thread that never ends: a cancelled download ends at its next turn.
    constexpr DWORD kExitBoundMs = 120000;
    if (!g_pHTTPThreadManager || g_pHTTPThreadManager->GetOwner() != pOwner)
        return true;
    return ShutdownTileDownloads(kExitBoundMs);
}
