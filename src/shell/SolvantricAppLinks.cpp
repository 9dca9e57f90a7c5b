// Opening links found in data: trusted hosts and folders, the question, and the shell's answer.
#include "shell/SolvantricApp.h"

#include "afx/AfxBrowser.h"
#include "afx/AfxDDX.h"
#include "afx/AfxDocument.h"
#include "controls/DlgGenericMessage.h"
#include "foundation/DlgReportError.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/OSVersion.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "foundation/SystemInformation.h"
#include "shell/ShellSite.h"
#include "win/WinShellLink.h"

namespace {

// Decides whether a link may go to the shell, and turns a failed command into an error report with
// a help address. LaunchLink makes a CShellLink from a file path or a web address, tests what it
// names, and asks the user about a folder or host that is not yet allowed. A yes is saved in the
// settings and read back on later launches, so the same question is not repeated. Refusals and
// failures come back as HINSTANCE codes like the shell's own, so a caller reads one kind of
// result. Command errors can instead be collected in a held list, with no dialog.
const TCHAR kWhitelistedUrls[] = _T("Whitelisted URLs");
const TCHAR kWhitelistedDirectories[] = _T("Whitelisted Directories");
const TCHAR kPermissionsPage[] = _T("permissions.asp");

// Wraps a plain code such as SE_ERR_FNF in the form ShellExecute returns, where 32 or less means
// failure. The value is a number and not a module handle.
HINSTANCE ShellResult(INT_PTR nCode)
{
    return reinterpret_cast<HINSTANCE>(nCode);
}

// A path written on Windows ("photos\a.jpg") names the same place with "/" here; a drive
// letter path stays as it is and is not found.
CString LocalPathOf(const CString& strPath)
{
    CString strLocal = strPath;
    // The length is tested first, so that index 1 is read only when the text has a second
    // character.
    if (strLocal.GetLength() < 2 || strLocal[1] != _T(':'))
        strLocal.Replace(_T('\\'), _T('/'));
    return strLocal;
}

bool IsBuiltInTrustedHost(const CString& strLowerHost)
{
    const CStringArray& hosts = GetBuiltInTrustedHosts();
    // The comparison is exact, so the caller must pass the host in the same letter case as the
    // list.
    for (INT_PTR i = 0; i < hosts.GetSize(); ++i)
        if (hosts[i] == strLowerHost)
            return true;
    return false;
}

} // namespace

INT_PTR CSolvantricApp::DoServiceDialog(CDialog& dlg)
{
    return dlg.DoModal();
}

void CSolvantricApp::ReleaseMemoryReserveFor(const CString& strText)
{
    // Leaving out the first letter matches both "Memory" and "memory". The reserve is freed before
    // a dialog or the shell needs room, and nothing here allocates it again.
    if (strText.Find(_T("emory")) >= 0)
        m_pMemoryReserve.reset();
}

void CSolvantricApp::ShowFileNotFound(const CString& strPath)
{
    CString strMessage;
    AfxFormatString1(strMessage, 2593, strPath);
    CDlgGenericWarning dlg(2592, strMessage, 1009, _T("err-file-not-found.asp?type=err"), nullptr);
    DoServiceDialog(dlg);
}

// Passes the result through unchanged, so it can wrap a return value. The user is told about a
// missing file; other failure codes are left to the caller.
HINSTANCE CSolvantricApp::TellShellResult(HINSTANCE hResult, const CString& strText)
{
    if (ShellResultCode(hResult) == SE_ERR_FNF)
        ShowFileNotFound(strText);
    return hResult;
}

// Goes straight to the shell: the questions about folders and hosts are asked in LaunchLink.
HINSTANCE CSolvantricApp::ShellOpen(const CString& strText, int nShowCmd)
{
    ReleaseMemoryReserveFor(strText);
    const CShellLink link = CStringUtils::IsWindowsPath(strText) ? CShellLink::FromLocalPath(LocalPathOf(strText))
                                                                 : CShellLink::FromAddress(strText);
    return TellShellResult(ShellOpenLink(link, nShowCmd), strText);
}

HINSTANCE CSolvantricApp::RefuseLink(const CString& strMessage)
{
    // An empty message refuses silently. It is used when the user has just answered no, or when an
    // address could not be parsed.
    if (!strMessage.IsEmpty()) {
        CDlgGenericInformation dlg(2418, 6079, strMessage, kPermissionsPage, nullptr);
        DoServiceDialog(dlg);
    }
    return ShellResult(SE_ERR_ACCESSDENIED);
}

// strAllowedName must be the same text that the caller looks up in lpszSection, or the saved
// answer will not be found next time. A no is not stored, so the question comes again at the next
// launch.
bool CSolvantricApp::AskLinkPermission(const CString& strQuestion, LPCTSTR lpszSection, const CString& strAllowedName)
{
    CDlgGenericQuestion dlg(SIID_WARNING, 6079, strQuestion, 6077, 6078, kPermissionsPage, nullptr);
    if (DoServiceDialog(dlg) != IDOK)
        return false;
    SetSettingInt(lpszSection, strAllowedName, 1);
    return true;
}

bool CSolvantricApp::IsFolderAllowed(const CString& strFolder) const
{
    CString strLookedUp = strFolder;
    // Climbs from the folder towards the root, so allowing a folder also allows what lies below
    // it: with "/maps" saved, "/maps/a/b" is found on the third lookup.
    for (;;) {
        if (GetSettingInt(kWhitelistedDirectories, strLookedUp, 0) != 0)
            return true;
        const CString strParent = CStringUtils::GetFolder(strLookedUp);
        // The root may give an empty parent or itself, and both must end the loop.
        if (strParent.IsEmpty() || strParent == strLookedUp)
            return false;
        strLookedUp = strParent;
    }
}

HINSTANCE CSolvantricApp::LaunchLink(const CString& strLink, CDocument* pDoc)
{
    // Without a document the path is empty, which makes the other overload refuse relative file
    // links.
    return LaunchLink(strLink, pDoc ? pDoc->GetPathName() : CString());
}

HINSTANCE CSolvantricApp::LaunchLink(const CString& strLink, const CString& strDocumentPath)
{
    ReleaseMemoryReserveFor(strLink);
    CShellLink link;
    if (CStringUtils::IsWindowsPath(strLink)) {
        CString strPath = LocalPathOf(strLink);
        // A relative path is resolved against the document's folder, so an unsaved document gives
        // it no starting point.
        if (CStringUtils::IsRelativePath(strLink)) {
            if (strDocumentPath.IsEmpty())
                return RefuseLink(_T("You must save this GPX file before relative file paths can be used."));
            strPath = CStringUtils::MakeAbsolutePath(strPath, CStringUtils::GetFolder(strDocumentPath));
        }
        link = CShellLink::FromLocalPath(strPath);
        // A path that gives no valid link is reported as a missing file, with the text as it was
        // written in the data.
        if (!link.IsValid())
            return TellShellResult(ShellResult(SE_ERR_FNF), strLink);
        // This test comes before the folder question, so permission for a folder does not extend
        // to programs inside it.
        if (link.IsProgram()) {
            CString strMessage;
            CStringUtils::Format(strMessage, _T("%s does not open programs, scripts or desktop entries from links: %s"),
                                 m_strProgramName, link.GetPath());
            return RefuseLink(strMessage);
        }
        const CString strFolder = link.GetFolder();
        if (!IsFolderAllowed(strFolder)) {
            CString strQuestion;
            CStringUtils::Format(strQuestion, _T("Do you want to allow %s to access files in %s?"), m_strProgramName,
                                 strFolder);
            if (!AskLinkPermission(strQuestion, kWhitelistedDirectories, strFolder))
                return RefuseLink(CString());
        }
    } else {
        link = CShellLink::FromAddress(strLink);
        if (!link.IsValid())
            return RefuseLink(CString());
        const DWORD dwService = link.GetServiceType();
        // A mail address names no host to trust: the desktop's mail program opens a message to it.
        if (dwService == AFX_INET_SERVICE_MAILTO)
            return TellShellResult(ShellOpenLink(link, SW_SHOW), strLink);
        // Other services stop here, before a host is looked up or a question is asked.
        if (dwService != AFX_INET_SERVICE_FTP && dwService != AFX_INET_SERVICE_HTTP &&
            dwService != AFX_INET_SERVICE_HTTPS) {
            CString strMessage;
            CStringUtils::Format(strMessage, _T("Unsupported link type (%d)."), static_cast<int>(dwService));
            return RefuseLink(strMessage);
        }
        const CString strHost = link.GetHost();
        // The lookup and the saved answer both use GetHost, while the question shows the host as
        // it was written.
        if (!IsBuiltInTrustedHost(strHost) && GetSettingInt(kWhitelistedUrls, strHost, 0) == 0) {
            CString strQuestion;
            CStringUtils::Format(strQuestion, _T("Do you want to allow %s to launch URLs from %s?"), m_strProgramName,
                                 link.GetHostAsWritten());
            if (!AskLinkPermission(strQuestion, kWhitelistedUrls, strHost))
                return RefuseLink(CString());
        }
    }
    return TellShellResult(ShellOpenLink(link, SW_SHOW), strLink);
}

void CSolvantricApp::ReportCommandError(int nCommandId, const CString& strMessage, const CString& strHelpPage)
{
    // While a held list is set, the message is just stored: no log entry, no dialog, and the
    // command and help page are dropped.
    if (m_pHeldCommandErrors) {
        m_pHeldCommandErrors->push_back(strMessage);
        return;
    }
    if (nCommandId == 0)
        nCommandId = 5990;
    CString strCommand;
    CStringUtils::LoadCommandText(__LINE__, strCommand, static_cast<UINT>(nCommandId));
    CString strTitle;
    CStringUtils::Format(strTitle, _T("Get help with the recent error in the %s command"), strCommand);
    GetMessageLog().AddLastCommand('E', strCommand);
    GetMessageLog().AddLastCommand('E', strMessage.Left(40));

    CString strQueryPage = _T("err-command-failed.asp");
    CString strPage = strHelpPage;
    CString strQueryMessage = strMessage;
    // These two pages become the base of the address built below. Emptying strPage is what
    // triggers that; another page that was passed in is used as it stands, without the error
    // details.
    if (strPage == _T("garmin-gpx-not-connected.asp")) {
        strQueryPage = strPage;
        strPage.Empty();
    } else if (strPage.Find(_T("gpx-file-broken.asp")) >= 0) {
        CStringUtils::RemoveInvalidXmlChars(strMessage, strQueryMessage);
        strQueryPage = strPage;
        strPage.Empty();
    }

    CString strReport;
    CStringUtils::FormatResource(strReport, 2782, strCommand, strQueryMessage);
    SetLastErrorText(strCommand + _T(": ") + strMessage);
    LogWindowsError(GetLastError());
    LogSystemInformation();
    if (CommandErrorDetail.m_nCode != 0)
        strReport.AppendFormat(_T("\r\n\r\nAdditional Error Information:\r\n%s\r\nError Code %d"),
                               CString(_com_error(CommandErrorDetail.m_nCode).ErrorMessage()),
                               static_cast<int>(CommandErrorDetail.m_nCode));

    CString strHelp = strPage;
    // Builds a query with the command, error code, source position and message, for when no fixed
    // help page remains.
    if (strHelp.IsEmpty()) {
        CString strCommandPart = strCommand;
        strCommandPart.Replace(_T(" "), _T("-"));
        CString strFile = CommandErrorDetail.m_strSourceFile;
        // ReverseFind gives -1 when a separator is absent, so a bare name starts at 0. For
        // "src/shell/A.cpp" the last slash is at 9, Mid(10) gives "A.cpp", and the next step
        // leaves "A".
        strFile = strFile.Mid(std::max(strFile.ReverseFind(_T('\\')), strFile.ReverseFind(_T('/'))) + 1);
        strFile.Replace(_T(".cpp"), _T(""));
        // The message is cut to 500 characters before encoding, so the encoded text can be longer
        // than that.
        CStringUtils::Format(strHelp, _T("%s?command=%s&error=%d&file=%s&line=%d&message=%s"), strQueryPage,
                             EncodeQueryText(strCommandPart), static_cast<int>(CommandErrorDetail.m_nCode),
                             EncodeQueryText(strFile), static_cast<int>(CommandErrorDetail.m_nSourceLine),
                             EncodeQueryText(strQueryMessage.Left(500)));
        CWindowsVersion version;
        WindowsVersionRecord record{};
        int nBits = 0;
        CString strVersion;
        // If the version cannot be read, the query carries bits=0 and an empty win value.
        if (version.GetOSVersion(&record)) {
            nBits = version.Is64BitWindows(&record, FALSE) ? 64 : 32;
            CStringUtils::Format(strVersion, _T("%d.%d.%d"), static_cast<int>(record.dwEmulatedMajorVersion),
                                 static_cast<int>(record.dwEmulatedMinorVersion),
                                 static_cast<int>(record.dwEmulatedBuildNumber));
        }
        strHelp.AppendFormat(_T("&bits=%d&logon=%s&win=%s&runs=%d"), nBits,
                             CString(IsUserAdmin() ? _T("admin") : _T("user")), EncodeQueryText(strVersion),
                             GetSettingInt(_T("Stats"), _T("Run"), 0));
    }

    CDlgReportError dlg(nCommandId, strReport, strHelp, nullptr, 2405);
    DoServiceDialog(dlg);
    GetMessageLog().AddLastCommandHelp(strTitle, strHelp);
}
