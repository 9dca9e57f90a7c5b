#pragma once
// What a GPX file says about itself: the metadata and the settings the program keeps per
// file in the metadata's extensions. The owning document, the GPX reader and the file
// information dialog read and write the fields directly.

#include "msxml/MsXml.h"
#include "objects/WebLink.h"

class CTerraDoc;

class CFileInfo
{
public:
    // The copyright year is the current local year; times have no value.
    CFileInfo();
    CFileInfo(const CFileInfo&) = delete;
    CFileInfo& operator=(const CFileInfo&) = delete;
    // Deletes the links of the list.
    virtual ~CFileInfo();

    // What a read into a file information of its own wrote (a read made ahead of its
    // document, taken into the document's fresh one): every value, the copyright year only
    // when the read gave one; its links and legends are added after these, the links moved.
    void TakeRead(CFileInfo& read, bool bCopyrightYearRead);

    // The metadata element as the first element of a GPX file, under pParent; the bounds
    // are those of the data written. Null, with strError set, when anything failed (the
    // elements written so far stay in the document).
    MSXML2::IXMLDOMElementPtr StoreGPX(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent,
                                       const CString& strBaseDirectory, const CString& strBaseUrl, DWORD* pdwNamespaces,
                                       double dMinLat, double dMinLon, double dMaxLat, double dMaxLon,
                                       CString& strError) const;

    CString m_strCreator;
    CString m_strDescription;
    CString m_strName;
    CString m_strKeywords;
    CString m_strBaseDirectory;
    CString m_strBaseUrl;
    CString m_strCopyrightAuthor;
    CString m_strLicense;
    int32_t m_nCopyrightYear; // 0: none
    CString m_strAuthorName;
    CString m_strAuthorEmail; // local part and domain joined by "@"
    CWebLink m_authorLink;
    CWebLinkList m_links; // owned
    double m_dTime;
    double m_dModificationTime;
    double m_dActivePointLatitude; // the active point is set when either is not 0
    double m_dActivePointLongitude;
    double m_dActivePointElevation;
    bool m_bUseDocStyle;
    // Legend entry i is (class i, type i, name i); the three always have the same length.
    CStringArray m_legendClasses;
    CStringArray m_legendTypes;
    CStringArray m_legendNames;
};
