#pragma once
// A link that an object carries to a web page or a local file, and the operations on the
// owned link lists of the objects. Two links are the same link when their hrefs are equal
// exactly (case counts).

#include "afx/afx.h"
#include "msxml/MsXml.h"

class CTerraDoc;
class CWebLink;

typedef CTypedPtrList<CPtrList, CWebLink*> CWebLinkList;

class CWebLink
{
public:
    CWebLink(const CString& strHref = CString(), const CString& strText = CString(),
             const CString& strType = CString());
    CWebLink(const CWebLink& source) = default;
    CWebLink& operator=(const CWebLink& source) = default;

    // Deletes every link of the list and empties it.
    static void DeleteAll(CWebLinkList& list);
    // The destination's links are deleted and replaced by copies of the source's, in order.
    static void CopyAll(CWebLinkList& destination, const CWebLinkList& source);
    // Appends a copy of every source link whose href no destination link holds, in order.
    static void MergeLinks(CWebLinkList& destination, const CWebLinkList& source);

    // Hands the href to the application's link launcher, which asks the user first where
    // it must.
    bool Open(CTerraDoc* pDoc);
    // False for an empty list.
    static bool OpenFirst(const CWebLinkList& list, CTerraDoc* pDoc);
    // The Edit Link dialog; true when it was closed with OK.
    static bool Edit(CWebLink* pLink, CTerraDoc* pDoc);

    // The href as written to a file: an absolute Windows path relative to the base folder,
    // another absolute href relative to the base URL, a relative href unchanged.
    void GetRelativeHref(CString& strOut, const CString& strBaseFolder, const CString& strBaseUrl) const;

    // GPX 1.1: a link element in the namespace of dwLinkNamespace holding text and type;
    // nothing when the href is empty.
    bool StoreGPX(MSXML2::IXMLDOMDocument* pDoc, MSXML2::IXMLDOMNode* pParent, DWORD dwLinkNamespace,
                  DWORD* pdwNamespaces, const CString& strBaseFolder, const CString& strBaseUrl) const;
    // GPX 1.0: url and urlname; the href is written as it is, not made relative.
    bool StoreGPX10(MSXML2::IXMLDOMDocument* pDoc, MSXML2::IXMLDOMNode* pParent, DWORD* pdwNamespaces,
                    const CString& strBaseFolder, const CString& strBaseUrl) const;

    // Whether the text begins with a URI scheme and its ':' ("http:", "mailto:"); a single
    // letter before the ':' is a drive, not a scheme.
    static bool HasUrlScheme(const CString& strText);
    // A web address in the form a file holds it: every "\" turned into "/", CR, LF and TAB
    // into blanks, then blanks, '"', '<', '>', control characters, bytes beyond ASCII and a
    // "%" that begins no "%XX" escape written as "%XX". The escapes it holds stay as they are,
    // so that the form of that form is itself.
    static CString EscapeUrl(const CString& strUrl);

    CString m_strHref;
    CString m_strText;
    CString m_strType;

private:
    // strHref (the href or its relative form) as the attribute holds it.
    CString WrittenHref(const CString& strHref) const;
};
