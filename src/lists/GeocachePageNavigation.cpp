// The navigation rules of the geocache page pane.
#include "lists/GeocachePageNavigation.h"

#include "afx/AfxConv.h"
#include "geocaches/GeocacheLog.h"

#include <cstring>
#include <string_view>

const LPCTSTR kGeocachePageCommandPrefix = _T("quorvel://page/");

namespace {

constexpr LPCTSTR kBlankPage = _T("about:blank");
constexpr LPCTSTR kLogPagePath = _T("/seek/log.aspx");
constexpr LPCTSTR kSignInPath = _T("/account/signin");

bool BeginsWithNoCase(const CString& strText, LPCTSTR pszPrefix)
{
    const int nLength = CString(pszPrefix).GetLength();
    return strText.GetLength() >= nLength && strText.Left(nLength).CompareNoCase(pszPrefix) == 0;
}

// Whether the address is that page of the site: the same scheme, host and port, and the path of
// the page under the site's own path (a site may live in a folder of its host).
bool IsSitePage(const CAddressParts& address, const CAddressParts& site, LPCTSTR pszPath)
{
    CString strSitePath = site.strPath;
    strSitePath.TrimRight(_T('/'));
    return !site.strHost.IsEmpty() && address.strScheme == site.strScheme && address.strHost == site.strHost &&
           address.nPort == site.nPort && address.strPath.CompareNoCase(strSitePath + pszPath) == 0;
}

int DefaultPort(const CString& strScheme)
{
    if (strScheme == _T("https"))
        return 443;
    if (strScheme == _T("http"))
        return 80;
    return 0;
}

// The decimal port after the host's ":"; -1 for anything that is not one.
int PortNumber(const CString& strPort, const CString& strScheme)
{
    if (strPort.IsEmpty())
        return DefaultPort(strScheme);
    int nPort = 0;
    for (int i = 0; i < strPort.GetLength(); ++i) {
        if (strPort[i] < '0' || strPort[i] > '9')
            return -1;
        nPort = nPort * 10 + (strPort[i] - '0');
        if (nPort > 65535)
            return -1;
    }
    return nPort;
}

// The decimal number after the address's last "=": its leading digits, 0 without any.
int LogIdAfterLastEquals(const CString& strUrl)
{
    const int nEquals = strUrl.ReverseFind(_T('='));
    int nValue = 0;
    for (int i = nEquals + 1; nEquals >= 0 && i < strUrl.GetLength() && strUrl[i] >= '0' && strUrl[i] <= '9'; ++i) {
        if (nValue > (0x7FFFFFFF - 9) / 10)
            return 0;
        nValue = nValue * 10 + (strUrl[i] - '0');
    }
    return nValue;
}

} // namespace

CAddressParts SplitAddress(const CString& strAddress)
{
    CAddressParts parts;
    const int nSchemeEnd = strAddress.Find(_T("://"));
    if (nSchemeEnd <= 0)
        return parts;
    parts.strScheme = strAddress.Left(nSchemeEnd);
    parts.strScheme.MakeLower();
    const CString strRest = strAddress.Mid(nSchemeEnd + 3);
    int nAuthorityEnd = strRest.FindOneOf(_T("/?#"));
    if (nAuthorityEnd < 0)
        nAuthorityEnd = strRest.GetLength();
    CString strAuthority = strRest.Left(nAuthorityEnd);
    const int nAt = strAuthority.ReverseFind(_T('@'));
    if (nAt >= 0)
        strAuthority = strAuthority.Mid(nAt + 1);
    // An IPv6 host stands in brackets, with its own colons.
    const int nHostEnd = strAuthority.Left(1) == _T("[") ? strAuthority.Find(_T(']')) + 1 : 0;
    const int nColon = strAuthority.Find(_T(':'), nHostEnd);
    parts.nPort = PortNumber(nColon >= 0 ? strAuthority.Mid(nColon + 1) : CString(), parts.strScheme);
    if (nColon >= 0)
        strAuthority = strAuthority.Left(nColon);
    strAuthority.MakeLower();
    parts.strHost = strAuthority;
    CString strPath = strRest.Mid(nAuthorityEnd);
    const int nPathEnd = strPath.FindOneOf(_T("?#"));
    if (nPathEnd >= 0)
        strPath = strPath.Left(nPathEnd);
    parts.strPath = strPath;
    return parts;
}

CString SiteOfAddress(const CString& strAddress)
{
    const CAddressParts parts = SplitAddress(strAddress);
    CString strSite = parts.strScheme + _T("://") + parts.strHost;
    if (parts.nPort > 0 && parts.nPort != DefaultPort(parts.strScheme)) {
        CString strPort;
        strPort.Format(_T(":%d"), parts.nPort);
        strSite += strPort;
    }
    return strSite;
}

CString GeocacheLogFormAddress(const CString& strSiteAddress, int nCacheId)
{
    CString strSite = strSiteAddress;
    strSite.TrimRight(_T('/'));
    CString strAddress;
    strAddress.Format(_T("%s%s?ID=%d"), strSite.GetString(), kLogPagePath, nCacheId);
    return strAddress;
}

CString FormRefillScript(const CString& strPostedForm)
{
    // The posted text goes into the script as a string of characters that cannot end or break it.
    CString strLiteral;
    for (int i = 0; i < strPostedForm.GetLength(); ++i) {
        const auto c = static_cast<unsigned>(strPostedForm[i]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '%' || c == '+' ||
            c == '=' || c == '&' || c == '.' || c == '_' || c == '-' || c == '*') {
            strLiteral += static_cast<TCHAR>(c);
        } else {
            CString strEscape;
            strEscape.Format(_T("\\u%04x"), c);
            strLiteral += strEscape;
        }
    }
    // The fields the site fills itself (hidden ones, buttons) keep the values of the page just
    // served; a box left unticked is not in the post, so it is cleared.
    return CString(_T(
               "(function (body) {\n"
               "  var posted = {};\n"
               "  new URLSearchParams(body).forEach(function (value, name) {\n"
               "    (posted[name] = posted[name] || []).push(value);\n"
               "  });\n"
               "  var has = function (name) { return Object.prototype.hasOwnProperty.call(posted, name); };\n"
               "  var skipped = ['hidden', 'submit', 'button', 'image', 'reset', 'file'];\n"
               "  Array.prototype.forEach.call(document.forms, function (form) {\n"
               "    var fields = Array.prototype.slice.call(form.elements);\n"
               "    if (!fields.some(function (e) { return e.name && has(e.name); })) return;\n"
               "    var taken = {};\n"
               "    fields.forEach(function (e) {\n"
               "      var type = String(e.type || '').toLowerCase();\n"
               "      if (!e.name || skipped.indexOf(type) >= 0) return;\n"
               "      var values = has(e.name) ? posted[e.name] : [];\n"
               "      if (type === 'checkbox' || type === 'radio') { e.checked = values.indexOf(e.value) >= 0; return; }\n"
               "      if (!has(e.name)) return;\n"
               "      if (type === 'select-multiple') {\n"
               "        Array.prototype.forEach.call(e.options, function (o) { o.selected = values.indexOf(o.value) >= 0; });\n"
               "        return;\n"
               "      }\n"
               "      var n = taken[e.name] || 0;\n"
               "      taken[e.name] = n + 1;\n"
               "      if (n < values.length) e.value = values[n];\n"
               "    });\n"
               "  });\n"
               "})('")) +
           strLiteral + _T("');");
}

CGeocachePageNavigation FilterGeocachePageNavigation(const CString& strUrl, const BYTE* pPostData, int nPostDataSize,
                                                     bool bGeocacheShown, const CString& strSiteAddress)
{
    CGeocachePageNavigation result;
    if (strUrl.CompareNoCase(kBlankPage) == 0) {
        result.bCancel = bGeocacheShown;
        return result;
    }
    // A written page is "about:blank", so its links to its own anchors come as "about:blank#n".
    if (BeginsWithNoCase(strUrl, kBlankPage)) {
        result.bCancel = true;
        const int nHash = strUrl.Find(_T('#'));
        if (nHash >= 0)
            result.strAnchor = strUrl.Mid(nHash + 1);
        return result;
    }
    const CAddressParts address = SplitAddress(strUrl);
    const CAddressParts site = SplitAddress(strSiteAddress);
    // The site's log and sign-in pages open in the pane, and a log form posted there is recorded.
    if (IsSitePage(address, site, kLogPagePath)) {
        if (pPostData && nPostDataSize > 0 && bGeocacheShown)
            result.strPostedLog = AfxAnsiToString(std::string_view(
                reinterpret_cast<const char*>(pPostData),
                strnlen(reinterpret_cast<const char*>(pPostData), static_cast<size_t>(nPostDataSize))));
        return result;
    }
    if (IsSitePage(address, site, kSignInPath))
        return result;
    if (!BeginsWithNoCase(strUrl, kGeocachePageCommandPrefix)) {
        result.bCancel = true;
        result.bOpenOutside = true;
        return result;
    }
    result.bCancel = true;
    result.bPageCommand = true;
    if (BeginsWithNoCase(strUrl, kGeocacheDecryptLogPrefix)) {
        result.nLogId = LogIdAfterLastEquals(strUrl);
        result.bDecrypt = true;
    }
    return result;
}
