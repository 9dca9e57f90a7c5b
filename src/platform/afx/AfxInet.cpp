// The URL parser: a scheme and its parts, or an absolute local path.
#include "afx/AfxInet.h"

namespace {

// Splits the text of an absolute URL or local path into service type, server, object and port, and
// refuses the rest with FALSE. AfxParseURL clears its outputs, takes a local path whole, and
// otherwise matches the text before the first colon against a small scheme table that gives the
// service and the default port. Some refusals come after parts were already stored, so the outputs
// count only after TRUE.
bool IsSchemeChar(TCHAR c, bool bFirst)
{
    const bool bLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (bFirst)
        return bLetter;
    return bLetter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool HasControlOrBlank(const CString& strText)
{
    for (int i = 0; i < strText.GetLength(); ++i)
        if (strText[i] <= ' ' || strText[i] == 0x7F)
            return true;
    return false;
}

// Needs the slash after the colon: "C:\a.jpg" passes, while "C:a.jpg", which depends on the
// drive's current folder, does not.
bool IsDrivePath(const CString& strText)
{
    return strText.GetLength() >= 3 && IsSchemeChar(strText[0], true) && strText[1] == ':' &&
           (strText[2] == '\\' || strText[2] == '/');
}

struct KnownScheme
{
    LPCTSTR pszName;
    DWORD dwService;
    INTERNET_PORT nPort;
};

constexpr KnownScheme kSchemes[] = {
    {_T("http"), AFX_INET_SERVICE_HTTP, 80},
    {_T("https"), AFX_INET_SERVICE_HTTPS, 443},
    {_T("ftp"), AFX_INET_SERVICE_FTP, 21},
    {_T("file"), AFX_INET_SERVICE_FILE, 0},
};

} // namespace

BOOL AfxParseURL(LPCTSTR pstrURL, DWORD& dwServiceType, CString& strServer, CString& strObject, INTERNET_PORT& nPort)
{
    dwServiceType = AFX_INET_SERVICE_UNK;
    strServer.Empty();
    strObject.Empty();
    nPort = 0;
    const CString strURL(pstrURL ? pstrURL : _T(""));
    if (strURL.IsEmpty())
        return FALSE;
    // A local path: the whole text is the object.
    if (strURL[0] == '/' || IsDrivePath(strURL)) {
        dwServiceType = AFX_INET_SERVICE_FILE;
        strObject = strURL;
        return TRUE;
    }
    int nColon = 0;
    while (nColon < strURL.GetLength() && IsSchemeChar(strURL[nColon], nColon == 0))
        ++nColon;
    // One letter before the colon is a drive, not a scheme.
    if (nColon < 2 || nColon >= strURL.GetLength() || strURL[nColon] != ':')
        return FALSE;
    CString strScheme = strURL.Left(nColon);
    // The table holds lower-case names, so "HTTPS:" must be lowered to match.
    strScheme.MakeLower();
    const CString strRest = strURL.Mid(nColon + 1);
    if (strRest.IsEmpty() || HasControlOrBlank(strRest))
        return FALSE;
    const KnownScheme* pKnown = nullptr;
    for (const KnownScheme& scheme : kSchemes)
        if (strScheme == scheme.pszName)
            pKnown = &scheme;
    if (strRest.Left(2) != _T("//")) {
        // "mailto:a@b", "geo:1,2": no server part; the hierarchical schemes need one.
        if (pKnown)
            return FALSE;
        strObject = strRest;
        return TRUE;
    }
    const CString strAfter = strRest.Mid(2);
    int nSlash = strAfter.Find(_T('/'));
    CString strAuthority = nSlash < 0 ? strAfter : strAfter.Left(nSlash);
    strObject = nSlash < 0 ? CString(_T("/")) : strAfter.Mid(nSlash);
    // User info before the last '@' is dropped and never reaches strServer.
    const int nAt = strAuthority.ReverseFind(_T('@'));
    if (nAt >= 0)
        strAuthority = strAuthority.Mid(nAt + 1);
    const int nPortColon = strAuthority.ReverseFind(_T(':'));
    INTERNET_PORT nGivenPort = 0;
    // A colon inside an IPv6 literal is no port separator. In "[::1]" the bracket at 4 lies after
    // the last colon at 2; in "[::1]:80" it lies before the colon at 5.
    if (nPortColon >= 0 && strAuthority.Find(_T(']')) < nPortColon) {
        const CString strPort = strAuthority.Mid(nPortColon + 1);
        long nValue = 0;
        for (int i = 0; i < strPort.GetLength(); ++i) {
            if (strPort[i] < '0' || strPort[i] > '9')
                return FALSE;
            nValue = nValue * 10 + (strPort[i] - '0');
            // Tested after each digit, so nValue stays below 655360 and cannot overflow on a long
            // run of digits.
            if (nValue > 65535)
                return FALSE;
        }
        nGivenPort = static_cast<INTERNET_PORT>(nValue);
        strAuthority = strAuthority.Left(nPortColon);
    }
    strServer = strAuthority;
    if (pKnown) {
        dwServiceType = pKnown->dwService;
        // "host:" and "host:0" both leave nGivenPort at 0 and so get the scheme's default.
        nPort = nGivenPort ? nGivenPort : pKnown->nPort;
    } else {
        nPort = nGivenPort;
    }
    // Every network address names its host; a file address may leave it out.
    if (strServer.IsEmpty() && dwServiceType != AFX_INET_SERVICE_FILE)
        return FALSE;
    if (dwServiceType == AFX_INET_SERVICE_FILE && strObject.GetLength() < 2)
        return FALSE;
    return TRUE;
}
