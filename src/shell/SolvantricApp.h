#pragma once
// The application object's global state that every subsystem reaches through g_pApp:
// names and addresses of the program, the state of the current command and of the last
// error, the preference store and the event ring, the help page opener and the clipboard.

#include "afx/AfxWinApp.h"
#include "afx/afx.h"
#include "geodesy/CoordinateFormat.h"

#include <memory>
#include <mutex>

class CGPS;
class CMessageLog;
class CPreferences;

// What went wrong inside the current command, for its failure report: an HRESULT or a
// parse error code and where it was seen. The document clears it (code 0) at the start of
// every command transaction.
struct CCommandErrorDetail
{
    LONG m_nCode = 0;
    CString m_strSourceFile;
    LONG m_nSourceLine = 0;

    void Set(LONG nCode, const CString& strSourceFile, LONG nSourceLine);
};

// The settings profile of its CWinApp base is the one every setting of the program goes through.
class CSolvantricApp : public CWinApp
{
public:
    CSolvantricApp();
    CSolvantricApp(const CSolvantricApp&) = delete;
    CSolvantricApp& operator=(const CSolvantricApp&) = delete;
    ~CSolvantricApp() override;

    // Stores the text and sets the count of commands since the last error to 0. Reports of
    // worker threads set it too, so it is read through GetLastErrorText off the user-interface
    // thread.
    void SetLastErrorText(const CString& strText);
    CString GetLastErrorText() const;
    // Puts the text on the clipboard as Unicode text; nothing when the clipboard is not
    // available.
    void CopyTextToClipboard(const CString& strText);
    // Opens a page of the maker's help site, or a full web address unchanged, in the user's
    // browser. An address that could not be opened is kept and opened first at the next
    // call. The flag is not read.
    void OpenHelpPage(const CString& strPage, int nFlag = 0);
    // The address OpenHelpPage opens for strPage.
    CString GetHelpPageAddress(const CString& strPage) const;

    // The shared start-up: settings, catalogues, run statistics, the main frame. FALSE when
    // the frame cannot be loaded or an exception ends it.
    BOOL InitInstance() override;
    int ExitInstance() override;
    LRESULT ProcessWndProcException(CException* e, const MSG* pMsg) override;
    virtual void DoFileNew();
    // Called by the main frame while it closes, before it saves its bars and placement.
    virtual void OnMainFrameClosing();
    BOOL ProcessCommandLine();
    void FirstRun();
    void SaveUninstallStatistics();
    int GetIconSize() const { return m_nIconSize; }
    int GetMapDetail() const { return m_nMapDetail; }

    CPreferences& GetPreferences() { return *m_pPreferences; }
    CMessageLog& GetMessageLog() { return *m_pMessageLog; }
    // Loaded from the registry and sorted on the first call; owns its formats.
    CCoordinateFormatList& GetCoordinateFormatList();

    CString m_strProgramName;   // "Quorvel"
    CString m_strVersionText;   // the program name and the version number
    CString m_strSupportPage;   // the support page of the program's web site
    CString m_strHelpBase;      // what "_help.asp?page=" follows in help addresses
    CString m_strMessageLogPath;
    UINT m_nCurrentCommandId;   // the command being handled
    CString m_strLastErrorText;
    int m_nCommandsSinceLastError; // 100 at start, counts command transactions
    CCommandErrorDetail CommandErrorDetail;
    CGPS* m_pGPS;               // the current receiver driver, null when none is set up
    CString m_strFileVersion;
    CString m_strProgramPath;
    CString m_strProgramFolder; // with its trailing separator
    double m_dRunStartTime;     // UTC seconds since 1970
    CString m_strDecimalSeparator;
    CString m_strCoordinateSeparators;
    int m_nIconSize;
    int m_nMapDetail;

protected:
    DECLARE_MESSAGE_MAP()
    afx_msg void OnFileNewCommand() { DoFileNew(); }

private:
    // Counts the previous run as successful or not by the "Running" flag it left behind.
    void UpdateRunStatistics();
    void CheckAutomaticUpdate();

    std::unique_ptr<CPreferences> m_pPreferences;
    std::unique_ptr<CMessageLog> m_pMessageLog;
    CCoordinateFormatList m_CoordinateFormatList;
    bool m_bCoordinateFormatsLoaded = false;
    CString m_strPendingHelpAddress;
    mutable std::mutex m_lastErrorMutex;
};

// The application object, set at the start of start-up; null before (and in tests that
// make none), where the foundation uses the defaults of a fresh application object.
extern CSolvantricApp* g_pApp;

// The web site of the program's maker and its help base (settings of the build).
extern const TCHAR kSolvantricSupportPage[];
extern const TCHAR kSolvantricHelpBase[];
