#include "shell/SolvantricApp.h"

#include "afx/AfxBrowser.h"
#include "afx/AfxClipboard.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"

CSolvantricApp* g_pApp = nullptr;

const TCHAR kSolvantricSupportPage[] = _T("https://www.solvantric.com/support.asp");
const TCHAR kSolvantricHelpBase[] = _T("https://www.solvantric.com/quorvel");

void CCommandErrorDetail::Set(LONG nCode, const CString& strSourceFile, LONG nSourceLine)
{
    m_nCode = nCode;
    m_strSourceFile = strSourceFile;
    m_nSourceLine = nSourceLine;
}

CSolvantricApp::CSolvantricApp()
    : m_strHelpBase(kSolvantricHelpBase),
      m_nCurrentCommandId(0),
      m_nCommandsSinceLastError(100),
      m_pGPS(nullptr),
      m_pPreferences(std::make_unique<CPreferences>()),
      m_pMessageLog(std::make_unique<CMessageLog>())
{
}

CSolvantricApp::~CSolvantricApp()
{
    DeleteCoordinateFormatList(m_CoordinateFormatList);
    DeleteFallbackCoordinateFormat();
}

CCoordinateFormatList& CSolvantricApp::GetCoordinateFormatList()
{
    RefreshCoordinateFormatList(m_CoordinateFormatList, m_bCoordinateFormatsLoaded);
    return m_CoordinateFormatList;
}

void CSolvantricApp::SetLastErrorText(const CString& strText)
{
    std::lock_guard<std::mutex> lock(m_lastErrorMutex);
    m_strLastErrorText = strText;
    m_nCommandsSinceLastError = 0;
}

CString CSolvantricApp::GetLastErrorText() const
{
    std::lock_guard<std::mutex> lock(m_lastErrorMutex);
    return m_strLastErrorText;
}

void CSolvantricApp::CopyTextToClipboard(const CString& strText)
{
    AfxSetClipboardText(strText);
}

namespace {

bool IsFullWebAddress(const CString& strText)
{
    CString strLower = strText.Left(8);
    strLower.MakeLower();
    return strLower.Find(_T("http://")) == 0 || strLower.Find(_T("https://")) == 0;
}

} // namespace

CString CSolvantricApp::GetHelpPageAddress(const CString& strPage) const
{
    if (IsFullWebAddress(strPage))
        return strPage;

    CString strCoded = strPage;
    strCoded.Replace(_T("_"), _T("-"));
    strCoded.Replace(_T(".htm"), _T(".asp"));
    strCoded.Replace(_T("?"), _T("_QUESTION_"));
    strCoded.Replace(_T("&"), _T("_AMP_"));
    strCoded.Replace(_T("#"), _T("_POUND_"));

    CString strAddress = m_strHelpBase + _T("_help.asp?page=") + strCoded + _T("&version=") + m_strVersionText;
    strAddress.AppendFormat(_T("&run=%d"), GetSettingInt(_T("Stats"), _T("Run"), 0));
    if (m_nCommandsSinceLastError < 3) {
        strAddress.AppendFormat(_T("&ago=%d"), m_nCommandsSinceLastError);
        strAddress += _T("&err=") + GetLastErrorText();
    }
    strAddress.Replace(_T(" "), _T("-"));
    return strAddress;
}

void CSolvantricApp::OpenHelpPage(const CString& strPage, int)
{
    if (!m_strPendingHelpAddress.IsEmpty()) {
        const CString strPending = m_strPendingHelpAddress;
        m_strPendingHelpAddress.Empty();
        AfxOpenUrl(strPending);
    }
    const CString strAddress = GetHelpPageAddress(strPage);
    if (!AfxOpenUrl(strAddress))
        m_strPendingHelpAddress = strAddress;
}
