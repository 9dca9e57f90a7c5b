#pragma once
// The application object: start-up (InitInstance), the message loop with idle processing
// (Run, OnIdle), the end (ExitInstance), the settings profile, the recent-file list and the
// command line.

#include "afx/AfxCmdTarget.h"
#include "afx/AfxColl.h"
#include "afx/AfxProfile.h"
#include "afx/AfxString.h"
#include "win/WinWindow.h"

#include <memory>
#include <vector>

struct AfxThreadStart;
struct HGLOBAL__;
typedef HGLOBAL__* HGLOBAL;
struct PRINTDLGW;
class CDC;
class CDocManager;
class CDocTemplate;
class CDocument;
class CException;
class CWnd;

#define AFX_ABBREV_FILENAME_LEN 30

// Worker threads
typedef UINT (*AFX_THREADPROC)(LPVOID pParam);
#define CREATE_SUSPENDED 0x00000004u
#define STILL_ACTIVE 259u
#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15

// A thread with a message loop (the application object is the one of the user-interface
// thread), or a worker thread that runs one function (AfxBeginThread).
class CWinThread : public CCmdTarget
{
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    // Closes the thread's handle.
    ~CWinThread() override;

    // Starts the worker (held until ResumeThread with CREATE_SUSPENDED). When the function
    // returns, the handle is signalled with its result as exit code, and the object deletes
    // itself when m_bAutoDelete is set. An exception that leaves the function is handed to the
    // worker exception reporter and ends the thread with exit code 0xFFFFFFFF instead of the
    // process.
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, void* lpSecurityAttrs = nullptr);
    // The previous suspend count, (DWORD)-1 on failure.
    DWORD ResumeThread();
    // Holds a worker that has not started to run yet; a running thread cannot be stopped
    // from outside here, which gives (DWORD)-1.
    DWORD SuspendThread();
    // Kept and read back; the system's scheduler is not changed.
    int GetThreadPriority();
    BOOL SetThreadPriority(int nPriority);

    HANDLE m_hThread;
    DWORD m_nThreadID;
    AFX_THREADPROC m_pfnThreadProc;
    LPVOID m_pThreadParams;

    CWnd* m_pMainWnd;
    CWnd* m_pActiveWnd;
    BOOL m_bAutoDelete;

    virtual CWnd* GetMainWnd();

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // Runs the message loop until PostQuitMessage; then ExitInstance gives the result.
    // When the loop is idle, OnIdle(0), OnIdle(1), ... is called until it returns FALSE;
    // the next input, posted message or timer starts the count again at 0. An exception
    // other than a CException that escapes a message handler ends the loop and leaves Run
    // (ExitInstance is not called).
    virtual int Run();
    // Gives key and mouse messages to the windows' PreTranslateMessage (inner first, up to
    // the main window); TRUE when one of them used the message up.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Count 0: the command-user-interface update of the main window and its descendants
    // (WM_IDLEUPDATECMDUI); count 1: temporary window and menu objects are freed. TRUE
    // while more idle work is wanted (that is, for count 0).
    virtual BOOL OnIdle(LONG lCount);
    // Whether the message starts a new round of idle processing (not a mouse move to the
    // same point, not a paint).
    virtual BOOL IsIdleMessage(MSG* pMsg);
    // A CException that escaped a window procedure: the base shows its message and returns 0.
    virtual LRESULT ProcessWndProcException(CException* e, const MSG* pMsg);
    // Waits for the next messages and handles what has arrived; FALSE when the quit
    // message was among them.
    virtual BOOL PumpMessage();

private:
    std::shared_ptr<AfxThreadStart> m_pStart;
    int m_nPriority;
};

// What the command line asks for.
class CCommandLineInfo : public CObject
{
public:
    CCommandLineInfo();
    ~CCommandLineInfo() override = default;

    // Called for each argument: bFlag when it began with "-" (the "-" removed; on this
    // system "/" begins a path, not a flag), bLast for the last argument.
    virtual void ParseParam(const TCHAR* pszParam, BOOL bFlag, BOOL bLast);

    enum
    {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppRegister,
        AppUnregister,
        RestartByRestartManager,
        FileNothing = -1
    } m_nShellCommand;

    BOOL m_bShowSplash;
    BOOL m_bRunEmbedded;
    BOOL m_bRunAutomated;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;

protected:
    void ParseParamFlag(const CString& strParam);
    void ParseParamNotFlag(const CString& strParam);
    void ParseLast(BOOL bLast);
};

// The most recently used files, most recent first, kept in the profile as
// "<section>\<entry format with 1, 2, ...>".
class CRecentFileList
{
public:
    CRecentFileList(UINT nStart, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat, int nSize,
                    int nMaxDispLen = AFX_ABBREV_FILENAME_LEN);
    virtual ~CRecentFileList() = default;

    int GetSize() const { return m_nSize; }
    CString& operator[](int nIndex) { return m_arrNames[nIndex]; }
    const CString& operator[](int nIndex) const { return m_arrNames[nIndex]; }

    // Puts the path first; one that was in the list already moves there, the oldest falls off.
    virtual void Add(LPCTSTR lpszPathName);
    virtual void Remove(int nIndex);
    // The menu text of entry nIndex: the name alone when the file lies in lpszCurDir (of
    // nCurDir characters), otherwise the path shortened to nMaxDispLen characters with
    // "..." in place of middle folders (the file name itself is never cut when bAtLeastName).
    virtual BOOL GetDisplayName(CString& strName, int nIndex, LPCTSTR lpszCurDir, int nCurDir,
                                BOOL bAtLeastName = TRUE) const;
    // Replaces the menu items from m_nStart on by "&1 name", "&2 name", ... (or shows the
    // placeholder item disabled when the list is empty).
    virtual void UpdateMenu(CCmdUI* pCmdUI);
    virtual void ReadList();
    virtual void WriteList();

    int m_nSize;
    std::vector<CString> m_arrNames;
    CString m_strSectionName;
    CString m_strEntryFormat;
    UINT m_nStart;
    int m_nMaxDisplayLength;
    CString m_strOriginal; // the placeholder item's text
};

class CWinApp : public CWinThread, public CWinAppProfile
{
    DECLARE_DYNAMIC(CWinApp)
public:
    // There is one application object; its constructor makes it AfxGetApp().
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    LPCTSTR m_pszAppName; // the name given, or the title string 57344
    LPCTSTR m_pszExeName; // the program file's name without folder and extension
    LPCTSTR m_pszHelpFilePath;
    HINSTANCE m_hInstance;
    LPTSTR m_lpCmdLine; // the arguments after the program name, joined by blanks
    int m_nCmdShow;
    // The arguments after the program name, one per entry (AfxWinMain fills it).
    std::vector<CString> m_arguments;

    BOOL InitInstance() override;
    int ExitInstance() override;
    // Ends at once when InitInstance made no main window.
    int Run() override;
    BOOL OnIdle(LONG lCount) override;

    // 1 shows the wait cursor (calls nest), -1 takes one level back, 0 shows it again after
    // something changed the cursor; one count with CCmdTarget::BeginWaitCursor and EndWaitCursor.
    virtual void DoWaitCursor(int nCode);

    // The recent-file list of nMaxMRU entries (0: none) read from "Recent File List".
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    virtual void AddToRecentFileList(LPCTSTR lpszPathName);
    CRecentFileList* m_pRecentFileList;

    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    // FileNew: a new document (through ID_FILE_NEW); FileOpen: opens m_strFileName; FALSE
    // when that fails or no main window results.
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
    // Files are opened by command line on this system; nothing to register.
    void EnableShellOpen();

    // Documents, through the document manager (defined with the document templates).
    CDocManager* m_pDocManager;
    void AddDocTemplate(CDocTemplate* pTemplate);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName, BOOL bAddToMRU);
    // Files handed over together, as by a later start: OpenDocumentFile for each, in order.
    virtual void OpenDocumentFiles(const std::vector<CString>& files);
    virtual BOOL SaveAllModified();
    void CloseAllDocuments(BOOL bEndSession);
    int GetOpenDocumentCount();

    // A new document of the first template.
    afx_msg void OnFileNew();
    // Every AfxMessageBox of the program could come here to be shown; the default shows the
    // box (it calls the box itself, never back into AfxMessageBox's routing).
    virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);

    // The application's printer (see AfxPrinter.h): its device mode and device names, null
    // while no printer is chosen; the application frees them.
    HGLOBAL m_hDevMode = nullptr;
    HGLOBAL m_hDevNames = nullptr;
    // The printer's handles in pPrintDlg; FALSE when there is no printer.
    BOOL GetPrinterDeviceDefaults(PRINTDLGW* pPrintDlg);
    // A context of the application's printer in dc; FALSE when there is no printer.
    BOOL CreatePrinterDC(CDC& dc);
    // Chooses the default printer when forced, when none is chosen or the chosen one is gone.
    void UpdatePrinterSelection(BOOL bForceDefaults);
    // The print set-up dialog over the application's printer; its answer becomes the printer.
    afx_msg void OnFilePrintSetup();

    // Closes the main window (WM_CLOSE), which ends the loop.
    afx_msg void OnAppExit();
    afx_msg void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);
    // Opens the file of the recent-file entry; an entry that no longer opens leaves the list.
    afx_msg BOOL OnOpenRecentFile(UINT nID);

protected:
    DECLARE_MESSAGE_MAP()

private:
    friend int AfxWinMain(int argc, char* argv[]);
    void SetCommandLineText(const CString& strCmdLine, const CString& strExeName);
    void DeleteDocManager();

    CString m_strAppName;
    CString m_strExeName;
    CString m_strCmdLine;
};

CWinApp* AfxGetApp();
// The application object on its own thread, a worker's object on the worker, null on others.
CWinThread* AfxGetThread();
// A worker thread that runs pfnThreadProc(pParam); null when it cannot be started.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0, void* lpSecurityAttrs = nullptr);
// Ends the worker thread it is called on, with this exit code (the function does not
// return); on a thread AfxBeginThread did not start it does nothing.
void AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);
// Waits for the last steps of every worker whose function has ended; the application object
// calls it as it goes, so that no worker outlives what it uses.
void AfxJoinEndedWorkerThreads();
// The worker's exit code, STILL_ACTIVE while it runs.
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
// Called on a worker whose function let an exception out, before the thread ends: with the
// CException (a std::bad_alloc arrives as a CMemoryException), or with null and the text
// of a std::exception, or null and null for anything else. The exception is deleted after
// the call. Process-wide; null (the default) writes one line to the standard error stream.
// Returns the previous reporter.
class CException;
typedef void (*AFX_WORKER_EXCEPTION_REPORTER)(CException* pException, const char* pszWhat);
AFX_WORKER_EXCEPTION_REPORTER AfxSetWorkerExceptionReporter(AFX_WORKER_EXCEPTION_REPORTER pReporter);
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxPostQuitMessage(int nExitCode);
// The thread's PumpMessage (waits for and handles messages without an application object too).
BOOL AfxPumpMessage();

// The process: sets up the windowing system with the arguments, then runs the application
// object: InitInstance, and Run when it succeeded (ExitInstance otherwise). The exit code.
int AfxWinMain(int argc, char* argv[]);
// The application object's InitInstance, then Run or ExitInstance, with the settings written
// before the loop saved together once the first event has been handled. The exit code.
int AfxRunApp(CWinApp* pApp);

// Libraries that needed starting on Windows; there is nothing to start here.
BOOL AfxOleInit();
void AfxEnableControlContainer();
BOOL AfxInitRichEdit();
BOOL AfxInitRichEdit2();
