// The application object: start-up, the message loop with idle processing, and exit.
#include "afx/AfxWinApp.h"

#include "afx/AfxException.h"
#include "afx/AfxMenu.h"
#include "afx/AfxMsgBox.h"
#include "afx/AfxOleMemory.h"
#include "afx/AfxShellOpen.h"
#include "afx/AfxStyle.h"
#include "afx/AfxVectorState.h"
#include "afx/AfxWnd.h"
#include "afx/AfxWndStatePrivate.h"
#include "win/SettingsStore.h"
#include "win/WinHandle.h"
#include "win/WinLargeMemory.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

CWinApp* g_pTheApp = nullptr;

// The thread of the application object. The program's object is built by a static
// initialiser that may run before this file's own, so the id lives in a function's static.
std::thread::id& AppThread()
{
    static std::thread::id id;
    return id;
}

constexpr UINT kAppTitleStringId = 57344;
constexpr int kMaxRecentFiles = 16;

// A resize or a click on a list's header writes settings at each step: a second after the first
// write that is not yet saved, all that were written meanwhile are saved together.
constexpr int kSettingsQuietMilliseconds = 1000;

// The settings written while it lives are saved together a quiet moment after the first of
// them; what is left unsaved is saved as it ends, however it ends. Each save replaces the file
// whole, so a kill leaves the old one or the new.
class SavesWhenQuiet
{
public:
    SavesWhenQuiet()
    {
        SettingsStore::Instance().SetSaveScheduler(SettingsStore::Instance().SaveWhenQuiet(kSettingsQuietMilliseconds));
    }
    ~SavesWhenQuiet() { SettingsStore::Instance().SetSaveScheduler(nullptr); }
    SavesWhenQuiet(const SavesWhenQuiet&) = delete;
    SavesWhenQuiet& operator=(const SavesWhenQuiet&) = delete;
};

// ---- An end asked from outside --------------------------------------------------------
// SIGTERM (a logout, a shutdown), SIGHUP (the terminal gone) and SIGINT (Ctrl+C) end the
// program as a quit does, as far as nothing can be asked: open boxes and dialogs are
// cancelled, the documents close unsaved, the loop ends and the settings are saved on the way
// out. The handler only writes the signal's number into a pipe, which the loop reads. The
// exit status is 128 and the number, as for a process that the signal ended.

const int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
int g_endPipe[2] = {-1, -1};
std::atomic<int> g_nEndSignal{0};
// The level of the application's own loop while it runs, else 0.
int g_nRunLoopLevel = 0;
// A retry of the end while a loop inside the application's own one still runs.
constexpr int kEndRetryMilliseconds = 20;

void OnEndSignal(int nSignal)
{
    const int nSavedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(nSignal);
    [[maybe_unused]] const ssize_t nWritten = ::write(g_endPipe[1], &byte, 1);
    errno = nSavedErrno;
}

void EndWithoutQuestions()
{
    // What is written so far is kept whatever the closing does.
    SettingsStore::Instance().Flush();
    if (QWidget* pModal = QApplication::activeModalWidget()) {
        if (auto* pDialog = qobject_cast<QDialog*>(pModal))
            pDialog->reject();
        else
            pModal->close();
    }
    const int nLevel = QThread::currentThread()->loopLevel();
    if (g_nRunLoopLevel == 0) {
        // Before the loop runs (a box of the start): the loop ends at once when it starts.
        if (nLevel > 0 || QApplication::activeModalWidget()) {
            QTimer::singleShot(kEndRetryMilliseconds, &EndWithoutQuestions);
            return;
        }
        AfxPostQuitMessage(0);
        return;
    }
    if (nLevel > g_nRunLoopLevel || QApplication::activeModalWidget()) {
        // The cancelled dialog's loop returns first, and its caller goes on from its answer.
        QTimer::singleShot(kEndRetryMilliseconds, &EndWithoutQuestions);
        return;
    }
    // Closing the main window ends the loop; a window that stays, or none, ends it by a quit.
    CWnd* pMainWnd = AfxGetMainWnd();
    if (pMainWnd)
        pMainWnd->SendMessage(WM_CLOSE);
    if (!pMainWnd || AfxGetMainWnd())
        AfxPostQuitMessage(0);
}

void TakeEndSignal()
{
    unsigned char bytes[16];
    int nSignal = 0;
    for (ssize_t n; (n = ::read(g_endPipe[0], bytes, sizeof bytes)) > 0;)
        nSignal = bytes[0];
    int nExpected = 0;
    if (nSignal != 0 && g_nEndSignal.compare_exchange_strong(nExpected, nSignal))
        EndWithoutQuestions();
}

// Takes the end signals while it lives; what was there before comes back after.
class EndSignals
{
public:
    EndSignals()
    {
        g_nEndSignal = 0;
        if (::pipe2(g_endPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        m_pNotifier = std::make_unique<QSocketNotifier>(g_endPipe[0], QSocketNotifier::Read);
        QObject::connect(m_pNotifier.get(), &QSocketNotifier::activated, m_pNotifier.get(), &TakeEndSignal);
        struct sigaction action
        {};
        action.sa_handler = &OnEndSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(kEndSignals); ++i)
            sigaction(kEndSignals[i], &action, &m_previous[i]);
    }
    ~EndSignals()
    {
        if (!m_pNotifier)
            return;
        for (size_t i = 0; i < std::size(kEndSignals); ++i)
            sigaction(kEndSignals[i], &m_previous[i], nullptr);
        m_pNotifier.reset();
        ::close(g_endPipe[0]);
        ::close(g_endPipe[1]);
        g_endPipe[0] = g_endPipe[1] = -1;
    }
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

private:
    std::unique_ptr<QSocketNotifier> m_pNotifier;
    struct sigaction m_previous[std::size(kEndSignals)] = {};
};

// ---- A start without a display ---------------------------------------------------------
// Without a display Qt ends the process from QApplication's constructor (qFatal, then abort),
// which the program's fault handlers would report as a fault of its own. Qt's messages of the
// construction are held: a start that cannot open its display says so in one line, and one
// that fails for another cause in Qt's words; either ends with status 1 before any setting is
// touched. Any other start hands the messages on.

struct HeldMessage
{
    QtMsgType type;
    std::string category;
    QString text;
};

std::vector<HeldMessage> g_heldMessages;
QtMessageHandler g_previousMessageHandler = nullptr;
const char* g_pszProgramName = "";

void HandOnHeldMessages()
{
    qInstallMessageHandler(g_previousMessageHandler);
    for (const HeldMessage& message : g_heldMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
        if (g_previousMessageHandler)
            g_previousMessageHandler(message.type, context, message.text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(message.type, context, message.text)));
    }
    g_heldMessages.clear();
}

void OnStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg) {
        g_heldMessages.push_back({type, context.category ? context.category : "", text});
        return;
    }
    bool bNoDisplay = false;
    for (const HeldMessage& message : g_heldMessages)
        bNoDisplay = bNoDisplay || message.text.contains(QLatin1String("could not connect to display"));
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty() && bNoDisplay) {
        std::fprintf(stderr, "%s: the display cannot be opened: DISPLAY is not set.\n", g_pszProgramName);
    } else if (bNoDisplay) {
        std::fprintf(stderr, "%s: the display \"%s\" cannot be opened.\n", g_pszProgramName, display.constData());
    } else {
        // Another cause of Qt's: its own words, still without a fault report.
        HandOnHeldMessages();
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    std::fflush(stderr);
    // Nothing of the program has run: no destructor may write its settings or its log.
    _exit(1);
}

// Qt ends the process with exit() when the display's connection breaks: the settings written
// since the last save are saved then, and those its destructors write are saved at once.
void SaveSettingsAtExit()
{
    SettingsStore::Instance().SetSaveScheduler(nullptr);
}

} // namespace

bool AfxEndingWithoutQuestions()
{
    return g_nEndSignal.load() != 0;
}

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

CWinThread::CWinThread()
    : m_hThread(nullptr), m_nThreadID(0), m_pfnThreadProc(nullptr), m_pThreadParams(nullptr), m_pMainWnd(nullptr),
      m_pActiveWnd(nullptr), m_bAutoDelete(TRUE), m_nPriority(THREAD_PRIORITY_NORMAL)
{}

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam) : CWinThread()
{
    m_pfnThreadProc = pfnThreadProc;
    m_pThreadParams = pParam;
}

CWinThread::~CWinThread()
{
    if (m_hThread)
        CloseHandle(m_hThread);
}

CWnd* CWinThread::GetMainWnd()
{
    return m_pActiveWnd ? m_pActiveWnd : m_pMainWnd;
}

BOOL CWinThread::InitInstance()
{
    return TRUE;
}

int CWinThread::ExitInstance()
{
    return 0;
}

namespace {

// Carries the idle calls: an event of low priority, so every message already queued is
// handled before the next idle call, as a queue that must be empty for idle time.
constexpr QEvent::Type kIdleEvent = static_cast<QEvent::Type>(QEvent::User + 0x4D3);

class IdleDriver : public QObject
{
public:
    IdleDriver(CWinThread* pThread, int nLoopLevel)
        : m_pThread(pThread), m_nLoopLevel(nLoopLevel), m_nSeenActivity(AfxActivityCount())
    {}

    // The loop is about to wait: start a round if something happened since the last one.
    void AboutToBlock()
    {
        if (AfxActivityCount() != m_nSeenActivity)
            Restart();
        if (m_bIdle && !m_bPosted) {
            m_bPosted = true;
            QCoreApplication::postEvent(this, new QEvent(kIdleEvent), Qt::LowEventPriority);
        }
    }

protected:
    void customEvent(QEvent* pEvent) override
    {
        if (pEvent->type() != kIdleEvent)
            return;
        m_bPosted = false;
        if (AfxQuitRequested())
            return;
        // Delivered inside a modal loop: the outer loop asks again when it is back.
        if (QThread::currentThread()->loopLevel() != m_nLoopLevel)
            return;
        if (AfxActivityCount() != m_nSeenActivity)
            Restart();
        if (!m_bIdle)
            return;
        BOOL bMore = FALSE;
        try {
            bMore = m_pThread->OnIdle(m_lIdleCount++);
        } catch (CException* e) {
            // Idle work runs outside any message: the handler is told of the idle update
            // that carried it, as the command-update handlers are what runs here.
            MSG msg{};
            CWnd* pMainWnd = m_pThread->m_pMainWnd;
            msg.hwnd = pMainWnd ? pMainWnd->GetSafeHwnd() : nullptr;
            msg.message = WM_IDLEUPDATECMDUI;
            msg.wParam = TRUE;
            m_pThread->ProcessWndProcException(e, &msg);
            e->Delete();
        } catch (...) {
            AfxSetEscapedException(std::current_exception());
            return;
        }
        if (!bMore)
            m_bIdle = false;
        else
            AboutToBlock();
    }

private:
    void Restart()
    {
        m_nSeenActivity = AfxActivityCount();
        m_lIdleCount = 0;
        m_bIdle = true;
    }

    CWinThread* m_pThread;
    int m_nLoopLevel;
    unsigned m_nSeenActivity;
    LONG m_lIdleCount = 0;
    bool m_bIdle = true;
    bool m_bPosted = false;
};

int g_nLastExitCode = 0;

} // namespace

int CWinThread::Run()
{
    int nQuitCode = 0;
    if (AfxTakeQuitRequest(&nQuitCode)) {
        g_nLastExitCode = nQuitCode;
        return ExitInstance();
    }
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const int nLoopLevel = QThread::currentThread()->loopLevel() + 1;
    IdleDriver idle(this, nLoopLevel);
    const QMetaObject::Connection connection =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &idle, [&] {
            // Modal loops inside this one do not run the application's idle work.
            if (QThread::currentThread()->loopLevel() == nLoopLevel)
                idle.AboutToBlock();
        });
    AfxSetRunLoopActive(true);
    int nExitCode = 0;
    {
        const SavesWhenQuiet savesWhenQuiet;
        g_nRunLoopLevel = nLoopLevel;
        nExitCode = QCoreApplication::exec();
        g_nRunLoopLevel = 0;
    }
    AfxSetRunLoopActive(false);
    QObject::disconnect(connection);
    if (std::exception_ptr pEscaped = AfxTakeEscapedException())
        std::rethrow_exception(pEscaped);
    g_nLastExitCode = nExitCode;
    return ExitInstance();
}

BOOL CWinThread::PumpMessage()
{
    return AfxPumpMessage();
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
    CWnd* pMainWnd = AfxGetMainWnd();
    if (CWnd::WalkPreTranslateTree(pMainWnd ? pMainWnd->GetSafeHwnd() : nullptr, pMsg))
        return TRUE;
    // A modeless window's keys still reach the main window's accelerators.
    if (pMainWnd) {
        CWnd* pWnd = CWnd::FromHandle(pMsg->hwnd);
        if (pWnd && pWnd->GetTopLevelParent() != pMainWnd)
            return pMainWnd->PreTranslateMessage(pMsg);
    }
    return FALSE;
}

BOOL CWinThread::OnIdle(LONG lCount)
{
    if (lCount <= 0) {
        CWnd* pMainWnd = m_pMainWnd;
        if (pMainWnd && pMainWnd->GetSafeHwnd() && pMainWnd->IsWindowVisible()) {
            pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
            pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        }
    }
    return lCount < 0;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg)
{
    return pMsg->message != WM_PAINT && pMsg->message != 0x0118; // 0x0118: the caret's blink timer
}

LRESULT CWinThread::ProcessWndProcException(CException* e, const MSG* pMsg)
{
    e->ReportError(MB_ICONEXCLAMATION);
    return pMsg && pMsg->message == WM_CREATE ? -1 : 0;
}

CCommandLineInfo::CCommandLineInfo()
    : m_nShellCommand(FileNew), m_bShowSplash(TRUE), m_bRunEmbedded(FALSE), m_bRunAutomated(FALSE)
{}

void CCommandLineInfo::ParseParam(const TCHAR* pszParam, BOOL bFlag, BOOL bLast)
{
    if (bFlag)
        ParseParamFlag(CString(pszParam));
    else
        ParseParamNotFlag(CString(pszParam));
    ParseLast(bLast);
}

void CCommandLineInfo::ParseParamFlag(const CString& strParam)
{
    if (strParam.CompareNoCase(_T("pt")) == 0)
        m_nShellCommand = FilePrintTo;
    else if (strParam.CompareNoCase(_T("p")) == 0)
        m_nShellCommand = FilePrint;
    else if (strParam.CompareNoCase(_T("dde")) == 0)
        m_nShellCommand = FileDDE;
    else if (strParam.CompareNoCase(_T("Embedding")) == 0) {
        m_bRunEmbedded = TRUE;
        m_bShowSplash = FALSE;
    } else if (strParam.CompareNoCase(_T("Automation")) == 0) {
        m_bRunAutomated = TRUE;
        m_bShowSplash = FALSE;
    } else if (strParam.CompareNoCase(_T("Register")) == 0 || strParam.CompareNoCase(_T("Regserver")) == 0)
        m_nShellCommand = AppRegister;
    else if (strParam.CompareNoCase(_T("Unregister")) == 0 || strParam.CompareNoCase(_T("Unregserver")) == 0)
        m_nShellCommand = AppUnregister;
    else if (strParam.CompareNoCase(_T("RestartByRestartManager")) == 0)
        m_nShellCommand = RestartByRestartManager;
}

void CCommandLineInfo::ParseParamNotFlag(const CString& strParam)
{
    // The first plain argument is the file; with /pt the next three name the printer.
    if (m_strFileName.IsEmpty())
        m_strFileName = strParam;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty())
        m_strPrinterName = strParam;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty())
        m_strDriverName = strParam;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty())
        m_strPortName = strParam;
}

void CCommandLineInfo::ParseLast(BOOL bLast)
{
    if (bLast && m_nShellCommand == FileNew && !m_strFileName.IsEmpty())
        m_nShellCommand = FileOpen;
}

CRecentFileList::CRecentFileList(UINT nStart, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat, int nSize, int nMaxDispLen)
    : m_nSize(std::clamp(nSize, 0, kMaxRecentFiles)), m_arrNames(static_cast<size_t>(m_nSize)),
      m_strSectionName(lpszSection), m_strEntryFormat(lpszEntryFormat), m_nStart(nStart),
      m_nMaxDisplayLength(nMaxDispLen)
{}

void CRecentFileList::Add(LPCTSTR lpszPathName)
{
    if (m_nSize == 0 || !lpszPathName || !*lpszPathName)
        return;
    const CString strPath(lpszPathName);
    // Paths on this system differ by case, so only the same path moves.
    int nFound = m_nSize - 1;
    for (int i = 0; i < m_nSize; ++i)
        if (m_arrNames[static_cast<size_t>(i)] == strPath) {
            nFound = i;
            break;
        }
    for (int i = nFound; i > 0; --i)
        m_arrNames[static_cast<size_t>(i)] = m_arrNames[static_cast<size_t>(i - 1)];
    m_arrNames[0] = strPath;
}

void CRecentFileList::Remove(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_nSize)
        return;
    m_arrNames.erase(m_arrNames.begin() + nIndex);
    m_arrNames.emplace_back();
}

namespace {

// The path shortened to nMaxLength: its first folder, "...", and as many of its last parts
// as fit; the name alone when not even that fits (and bAtLeastName allows it).
CString AbbreviatePath(const CString& strPath, int nMaxLength, BOOL bAtLeastName)
{
    if (strPath.GetLength() <= nMaxLength)
        return strPath;
    const int nLastSep = strPath.ReverseFind(u'/');
    const CString strName = nLastSep >= 0 ? strPath.Mid(nLastSep + 1) : strPath;
    const int nFirstSep = strPath.Find(u'/', strPath.GetLength() > 0 && strPath[0] == u'/' ? 1 : 0);
    if (nFirstSep < 0 || nFirstSep >= nLastSep)
        return bAtLeastName ? strName : strPath.Left(nMaxLength);
    const CString strHead = strPath.Left(nFirstSep + 1) + _T("...");
    // Take whole parts from the end while they fit.
    int nStart = nLastSep;
    while (true) {
        const int nPrev = strPath.Left(nStart).ReverseFind(u'/');
        if (nPrev <= nFirstSep || strHead.GetLength() + (strPath.GetLength() - nPrev) > nMaxLength)
            break;
        nStart = nPrev;
    }
    const CString strShort = strHead + strPath.Mid(nStart);
    if (strShort.GetLength() <= nMaxLength || !bAtLeastName)
        return strShort;
    return strName;
}

} // namespace

BOOL CRecentFileList::GetDisplayName(CString& strName, int nIndex, LPCTSTR lpszCurDir, int nCurDir,
                                     BOOL bAtLeastName) const
{
    if (nIndex < 0 || nIndex >= m_nSize || m_arrNames[static_cast<size_t>(nIndex)].IsEmpty())
        return FALSE;
    strName = m_arrNames[static_cast<size_t>(nIndex)];
    if (lpszCurDir && nCurDir > 0 && strName.GetLength() > nCurDir &&
        strName.Left(nCurDir) == CString(lpszCurDir, nCurDir) && strName.Find(u'/', nCurDir) < 0)
        strName = strName.Mid(nCurDir);
    else if (m_nMaxDisplayLength > 0)
        strName = AbbreviatePath(strName, m_nMaxDisplayLength, bAtLeastName);
    return TRUE;
}

void CRecentFileList::UpdateMenu(CCmdUI* pCmdUI)
{
    if (m_strOriginal.IsEmpty() && pCmdUI->m_pMenu)
        pCmdUI->m_pMenu->GetMenuString(pCmdUI->m_nID, m_strOriginal, MF_BYCOMMAND);
    if (m_nSize == 0 || m_arrNames[0].IsEmpty()) {
        if (!m_strOriginal.IsEmpty())
            pCmdUI->SetText(m_strOriginal);
        pCmdUI->Enable(FALSE);
        return;
    }
    if (!pCmdUI->m_pMenu)
        return;
    CMenu* pMenu = pCmdUI->m_pMenu;
    for (int i = 0; i < m_nSize; ++i)
        pMenu->DeleteMenu(pCmdUI->m_nID + static_cast<UINT>(i), MF_BYCOMMAND);
    CString strCurDir = AfxCString(QDir::currentPath());
    if (!strCurDir.IsEmpty() && strCurDir.Right(1) != _T("/"))
        strCurDir += _T("/");
    CString strName;
    for (int i = 0; i < m_nSize; ++i) {
        if (!GetDisplayName(strName, i, strCurDir, strCurDir.GetLength()))
            break;
        strName.Replace(_T("&"), _T("&&"));
        const int nItem = static_cast<int>(m_nStart) + i + 1;
        CString strNumber;
        if (nItem < 10)
            strNumber.Format(_T("&%d "), nItem);
        else if (nItem == 10)
            strNumber = _T("1&0 ");
        else
            strNumber.Format(_T("%d "), nItem);
        pMenu->InsertMenu(pCmdUI->m_nIndex++, MF_STRING | MF_BYPOSITION, pCmdUI->m_nID++, strNumber + strName);
    }
    // The caller's walk goes on after the last item added.
    pCmdUI->m_nIndex--;
    pCmdUI->m_nIndexMax = pMenu->GetMenuItemCount();
    pCmdUI->m_bEnableChanged = TRUE;
}

void CRecentFileList::ReadList()
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return;
    for (int i = 0; i < m_nSize; ++i) {
        CString strEntry;
        strEntry.Format(m_strEntryFormat.GetString(), i + 1);
        m_arrNames[static_cast<size_t>(i)] = pApp->GetProfileString(m_strSectionName, strEntry, _T(""));
    }
}

void CRecentFileList::WriteList()
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp || m_nSize == 0)
        return;
    pApp->WriteProfileString(m_strSectionName, nullptr, nullptr);
    for (int i = 0; i < m_nSize; ++i) {
        if (m_arrNames[static_cast<size_t>(i)].IsEmpty())
            continue;
        CString strEntry;
        strEntry.Format(m_strEntryFormat.GetString(), i + 1);
        pApp->WriteProfileString(m_strSectionName, strEntry, m_arrNames[static_cast<size_t>(i)]);
    }
}

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
    ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
    ON_COMMAND_EX_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecentFile)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_pszAppName(nullptr), m_pszExeName(nullptr), m_pszHelpFilePath(nullptr), m_hInstance(nullptr),
      m_lpCmdLine(nullptr), m_nCmdShow(SW_SHOWNORMAL), m_pRecentFileList(nullptr), m_pDocManager(nullptr)
{
    g_pTheApp = this;
    AppThread() = std::this_thread::get_id();
    if (lpszAppName && *lpszAppName) {
        m_strAppName = lpszAppName;
        SetProfileAppName(lpszAppName);
    } else {
        m_strAppName.LoadString(kAppTitleStringId);
    }
    m_pszAppName = m_strAppName.GetString();
    m_lpCmdLine = const_cast<LPTSTR>(m_strCmdLine.GetString());
}

void CWinApp::SetCommandLineText(const CString& strCmdLine, const CString& strExeName)
{
    m_strCmdLine = strCmdLine;
    m_strExeName = strExeName;
    m_lpCmdLine = const_cast<LPTSTR>(m_strCmdLine.GetString());
    m_pszExeName = m_strExeName.GetString();
}

CWinApp::~CWinApp()
{
    AfxJoinEndedWorkerThreads();
    delete m_pRecentFileList;
    DeleteDocManager();
    GlobalFree(m_hDevMode);
    GlobalFree(m_hDevNames);
    if (g_pTheApp == this)
        g_pTheApp = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    if (m_pRecentFileList)
        m_pRecentFileList->WriteList();
    return g_nLastExitCode;
}

int CWinApp::Run()
{
    if (!m_pMainWnd)
        AfxPostQuitMessage(0);
    return CWinThread::Run();
}

BOOL CWinApp::OnIdle(LONG lCount)
{
    if (lCount <= 0)
        CWinThread::OnIdle(lCount);
    else if (lCount == 1)
        CWinThread::OnIdle(lCount);
    return lCount < 1;
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    delete m_pRecentFileList;
    m_pRecentFileList = nullptr;
    if (nMaxMRU == 0)
        return;
    m_pRecentFileList = new CRecentFileList(0, _T("Recent File List"), _T("File%d"),
                                            static_cast<int>(std::min<UINT>(nMaxMRU, kMaxRecentFiles)));
    m_pRecentFileList->ReadList();
}

void CWinApp::AddToRecentFileList(LPCTSTR lpszPathName)
{
    if (m_pRecentFileList)
        m_pRecentFileList->Add(lpszPathName);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    const int nCount = static_cast<int>(m_arguments.size());
    for (int i = 0; i < nCount; ++i) {
        const CString& strArg = m_arguments[static_cast<size_t>(i)];
        const bool bFlag = strArg.GetLength() > 1 && strArg[0] == u'-';
        rCmdInfo.ParseParam(bFlag ? strArg.GetString() + 1 : strArg.GetString(), bFlag ? TRUE : FALSE,
                            i == nCount - 1 ? TRUE : FALSE);
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr))
            OnFileNew();
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    default:
        return TRUE;
    }
}

void CWinApp::EnableShellOpen()
{
    AfxServeShellOpen(this);
}

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt)
{
    return AfxShowMessageBox(lpszPrompt, nType, nIDPrompt);
}

void CWinApp::OnAppExit()
{
    if (m_pMainWnd)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI)
{
    if (m_pRecentFileList)
        m_pRecentFileList->UpdateMenu(pCmdUI);
    else
        pCmdUI->Enable(FALSE);
}

BOOL CWinApp::OnOpenRecentFile(UINT nID)
{
    if (!m_pRecentFileList)
        return FALSE;
    const int nIndex = static_cast<int>(nID) - ID_FILE_MRU_FILE1;
    if (nIndex < 0 || nIndex >= m_pRecentFileList->GetSize() || (*m_pRecentFileList)[nIndex].IsEmpty())
        return FALSE;
    const CString strPath = (*m_pRecentFileList)[nIndex];
    if (!OpenDocumentFile(strPath))
        m_pRecentFileList->Remove(nIndex);
    return TRUE;
}

CWinApp* AfxGetApp()
{
    return g_pTheApp;
}

CWinThread* AfxGetThread()
{
    if (CWinThread* pWorker = AfxCurrentWorkerThread())
        return pWorker;
    if (!g_pTheApp || std::this_thread::get_id() != AppThread())
        return nullptr;
    return g_pTheApp;
}

HINSTANCE AfxGetInstanceHandle()
{
    // As on Windows, the program's own module names its resources: a null instance would ask
    // for the system's pictures instead.
    static int s_nModule = 0;
    if (g_pTheApp && g_pTheApp->m_hInstance)
        return g_pTheApp->m_hInstance;
    return reinterpret_cast<HINSTANCE>(&s_nModule);
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetInstanceHandle();
}

void AfxPostQuitMessage(int nExitCode)
{
    PostQuitMessage(nExitCode);
}

BOOL AfxPumpMessage()
{
    int nQuitCode = 0;
    if (AfxTakeQuitRequest(&nQuitCode))
        return FALSE;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return !AfxTakeQuitRequest(&nQuitCode);
}

BOOL AfxOleInit()
{
    return TRUE;
}

void AfxEnableControlContainer() {}

BOOL AfxInitRichEdit()
{
    return TRUE;
}

BOOL AfxInitRichEdit2()
{
    return TRUE;
}

int AfxWinMain(int argc, char* argv[])
{
    AfxLimitThreadsAddressSpace();
    g_pszProgramName = argc > 0 && argv[0] ? argv[0] : "";
    if (const char* pszSlash = std::strrchr(g_pszProgramName, '/'))
        g_pszProgramName = pszSlash + 1;
    g_previousMessageHandler = qInstallMessageHandler(&OnStartMessage);
    QApplication application(argc, argv);
    HandOnHeldMessages();
    AfxClearUpperVectorState();
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return -1;
    const QStringList arguments = QCoreApplication::arguments();
    CString strCmdLine;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        pApp->m_arguments.push_back(AfxCString(arguments[i]));
        if (!strCmdLine.IsEmpty())
            strCmdLine += _T(" ");
        strCmdLine += AfxCString(arguments[i]);
    }
    pApp->SetCommandLineText(strCmdLine,
                             AfxCString(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()));
    // A start that hands its files to the running copy ends before it touches any setting.
    std::vector<CString> files;
    for (const CString& strArg : pApp->m_arguments) {
        if (!strArg.IsEmpty() && strArg[0] != u'-')
            files.push_back(strArg);
    }
    CString strShellOpenError;
    if (AfxClaimShellOpen(files, strShellOpenError) == ShellOpenClaim::HandedOver)
        return 0;
    AfxInstallApplicationStyle();
    const int nResult = AfxRunApp(pApp);
    AfxReleaseShellOpen();
    return nResult;
}

int AfxRunApp(CWinApp* pApp)
{
    // A first start writes its defaults and every file opened from the command line writes
    // its own settings before the loop runs: saved together, not one whole file per write.
    static const bool bSavesAtExit = std::atexit(&SaveSettingsAtExit) == 0;
    (void)bSavesAtExit;
    const SavesWhenQuiet savesWhenQuiet;
    const EndSignals endSignals;
    const int nResult = pApp->InitInstance() ? pApp->Run() : pApp->ExitInstance();
    const int nEndSignal = g_nEndSignal.load();
    return nEndSignal != 0 ? 128 + nEndSignal : nResult;
}

void CWinApp::DoWaitCursor(int nCode)
{
    if (nCode > 0)
        BeginWaitCursor();
    else if (nCode < 0)
        EndWaitCursor();
    else
        RestoreWaitCursor();
}
