// A link from an object to a web page or a local file, and its operations.
#include "objects/WebLink.h"

#include "fileformats/GPXNamespaces.h"
#include "foundation/StringUtils.h"
#include "foundation/XMLUtils.h"
#include "lists/EditDialogs.h"
#include "shell/ShellServices.h"

#include <string>

CWebLink::CWebLink(const CString& strHref, const CString& strText, const CString& strType)
    : m_strHref(strHref), m_strText(strText), m_strType(strType)
{}

void CWebLink::DeleteAll(CWebLinkList& list)
{
    // GetNext moves pos on before the link is deleted. The list holds dangling pointers until
    // RemoveAll clears them.
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        delete list.GetNext(pos);
    list.RemoveAll();
}

void CWebLink::CopyAll(CWebLinkList& destination, const CWebLinkList& source)
{
    // Copying a list onto itself would otherwise delete the very links that are to be copied.
    if (&destination == &source)
        return;
    DeleteAll(destination);
    for (POSITION pos = source.GetHeadPosition(); pos != nullptr;)
        destination.AddTail(new CWebLink(*source.GetNext(pos)));
}

void CWebLink::MergeLinks(CWebLinkList& destination, const CWebLinkList& source)
{
    for (POSITION pos = source.GetHeadPosition(); pos != nullptr;) {
        const CWebLink* pLink = source.GetNext(pos);
        bool bHeld = false;
        // Copies appended earlier in the outer loop are searched too, so an href that occurs twice
        // in the source is added once.
        for (POSITION posHeld = destination.GetHeadPosition(); posHeld != nullptr && !bHeld;)
            bHeld = destination.GetNext(posHeld)->m_strHref == pLink->m_strHref;
        if (!bHeld)
            destination.AddTail(new CWebLink(*pLink));
    }
}

bool CWebLink::Open(CTerraDoc* pDoc)
{
    // The result is true even when there are no shell services, so it does not tell whether
    // anything was opened.
    if (CShellServices* pServices = GetShellServices())
        pServices->LaunchLink(m_strHref, pDoc);
    return true;
}

bool CWebLink::OpenFirst(const CWebLinkList& list, CTerraDoc* pDoc)
{
    if (list.IsEmpty())
        return false;
    return list.GetHead()->Open(pDoc);
}

bool CWebLink::Edit(CWebLink* pLink, CTerraDoc* pDoc)
{
    CDlgEditLink dlg(pLink, pDoc, nullptr);
    return dlg.DoModal() == IDOK;
}

void CWebLink::GetRelativeHref(CString& strOut, const CString& strBaseFolder, const CString& strBaseUrl) const
{
    strOut = m_strHref;
    if (CStringUtils::IsRelativePath(m_strHref))
        return;
    if (CStringUtils::IsWindowsPath(m_strHref))
        strOut = CStringUtils::MakeRelativePath(m_strHref, strBaseFolder);
    else
        strOut = CStringUtils::MakeRelativeUrl(m_strHref, strBaseUrl);
}

bool CWebLink::HasUrlScheme(const CString& strText)
{
    const int colon = strText.Find(_T(':'));
    // Rejects a missing colon (-1), a leading one (0) and a single character before it (1):
    // "C:\a.jpg" stops here, while "http:" with its colon at 4 goes on.
    if (colon < 2)
        return false;
    for (int i = 0; i < colon; ++i) {
        const TCHAR ch = strText[i];
        const bool bLetter = (ch >= _T('A') && ch <= _T('Z')) || (ch >= _T('a') && ch <= _T('z'));
        const bool bOther = (ch >= _T('0') && ch <= _T('9')) || ch == _T('+') || ch == _T('-') || ch == _T('.');
        // A letter must come first; digits, '+', '-' and '.' are accepted after it. "photos/a:b"
        // fails at the slash.
        if (!bLetter && (i == 0 || !bOther))
            return false;
    }
    return true;
}

CString CWebLink::EscapeUrl(const CString& strUrl)
{
    CString strText = strUrl;
    strText.Replace(_T('\\'), _T('/'));
    strText.Replace(_T('\r'), _T(' '));
    strText.Replace(_T('\n'), _T(' '));
    strText.Replace(_T('\t'), _T(' '));

    const auto isHex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    };
    static constexpr TCHAR kHex[] = _T("0123456789ABCDEF");
    // The escaping works on UTF-8 bytes, so a character beyond ASCII gives one escape per byte:
    // U+00E9 is C3 A9 and becomes "%C3%A9".
    const std::string bytes = AfxStringToUtf8(strText);
    CString strEscaped;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // A '%' counts as an escape only with two hex digits after it: "%20" stays, while "5%"
        // becomes "5%25" and "%zz" becomes "%25zz". The length test comes first and keeps both
        // reads inside the string.
        const bool bBarePercent = byte == '%' && !(i + 2 < bytes.size() && isHex(bytes[i + 1]) && isHex(bytes[i + 2]));
        if (byte < 0x21 || byte > 0x7E || byte == '"' || byte == '<' || byte == '>' || bBarePercent) {
            strEscaped.AppendChar(_T('%'));
            // The high four bits come first: a blank is 0x20 and gives "%20".
            strEscaped.AppendChar(kHex[byte >> 4]);
            strEscaped.AppendChar(kHex[byte & 0x0F]);
        } else {
            strEscaped.AppendChar(static_cast<TCHAR>(byte));
        }
    }
    return strEscaped;
}

// A web address is written as it is held, its escapes kept: escaping them again would make
// another address at every save. A file path is encoded, which its reading undoes.
CString CWebLink::WrittenHref(const CString& strHref) const
{
    // The test looks at m_strHref and not at the argument, because a web address made relative may
    // have lost its scheme and would then be encoded as a file path.
    return HasUrlScheme(m_strHref) ? EscapeUrl(strHref) : CStringUtils::PathToUrl(strHref);
}

bool CWebLink::StoreGPX(MSXML2::IXMLDOMDocument* pDoc, MSXML2::IXMLDOMNode* pParent, DWORD dwLinkNamespace,
                        DWORD* pdwNamespaces, const CString& strBaseFolder, const CString& strBaseUrl) const
{
    CString strRelative;
    GetRelativeHref(strRelative, strBaseFolder, strBaseUrl);
    const CString strValue = WrittenHref(strRelative);
    // Checked before the element is created, so no empty link is left under the parent; having
    // nothing to write counts as success.
    if (strValue.IsEmpty())
        return true;
    MSXML2::IXMLDOMElementPtr pLink =
        CXMLUtils::CreateChildElement(pDoc, pParent, pdwNamespaces, dwLinkNamespace, _T("link"));
    CXMLUtils::SetAttribute(pDoc, pLink, _T("href"), strValue);
    CXMLUtils::AddElementString(pDoc, pLink, pdwNamespaces, GPX_NS_GPX11, _T("text"), m_strText);
    CXMLUtils::AddElementString(pDoc, pLink, pdwNamespaces, GPX_NS_GPX11, _T("type"), m_strType);
    return true;
}

bool CWebLink::StoreGPX10(MSXML2::IXMLDOMDocument* pDoc, MSXML2::IXMLDOMNode* pParent, DWORD* pdwNamespaces,
                          const CString&, const CString&) const
{
    // The url and urlname elements go straight under the parent, with no link element around them,
    // and the type is not written.
    CXMLUtils::AddElementString(pDoc, pParent, pdwNamespaces, GPX_NS_GPX10, _T("url"), WrittenHref(m_strHref));
    CXMLUtils::AddElementString(pDoc, pParent, pdwNamespaces, GPX_NS_GPX10, _T("urlname"), m_strText);
    return true;
}
