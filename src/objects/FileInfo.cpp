// A file's metadata and the per-file settings the program keeps, with their GPX form.
#include "objects/FileInfo.h"

#include "fileformats/GPXNamespaces.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/StringUtils.h"
#include "foundation/XMLUtils.h"

namespace {
const char kFileInfoSourceFile[] = "src\\utils\\FileInfo";
constexpr UINT IDS_METADATA_NOT_CONVERTED = 2802;

// Both attributes are attempted even when the first fails, since &= does not short-circuit. bOk
// can only fall from true to false here, so an earlier failure is not lost.
void WriteLatLonAttributes(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMElement* pElement, LPCTSTR lpszLat,
                           double dLat, LPCTSTR lpszLon, double dLon, bool& bOk, CString& strError)
{
    bOk &= CXMLUtils::SetAttributeLatitude(pXmlDoc, pElement, lpszLat, dLat, strError);
    bOk &= CXMLUtils::SetAttributeLongitude(pXmlDoc, pElement, lpszLon, dLon, strError);
}
} // namespace

// The active point starts at 0, 0 because StoreGPX takes that pair as unset; the times use
// kNoValue for the same purpose.
CFileInfo::CFileInfo()
    : m_nCopyrightYear(CTime::GetCurrentTime().GetYear()), m_dTime(kNoValue), m_dModificationTime(kNoValue),
      m_dActivePointLatitude(0.0), m_dActivePointLongitude(0.0), m_dActivePointElevation(kNoValue),
      m_bUseDocStyle(false)
{}

CFileInfo::~CFileInfo()
{
    // The list holds pointers, so its own destructor would free the nodes but not the CWebLink
    // objects.
    CWebLink::DeleteAll(m_links);
}

// Single values replace the ones here even when the read left them empty, while links and legend
// entries are appended to what is already present.
void CFileInfo::TakeRead(CFileInfo& read, bool bCopyrightYearRead)
{
    m_strCreator = read.m_strCreator;
    m_strDescription = read.m_strDescription;
    m_strName = read.m_strName;
    m_strKeywords = read.m_strKeywords;
    m_strBaseDirectory = read.m_strBaseDirectory;
    m_strBaseUrl = read.m_strBaseUrl;
    m_strCopyrightAuthor = read.m_strCopyrightAuthor;
    m_strLicense = read.m_strLicense;
    // A fresh CFileInfo already holds the current year, so the value alone cannot show whether the
    // file gave one. The flag decides, and without it the year here stays.
    if (bCopyrightYearRead)
        m_nCopyrightYear = read.m_nCopyrightYear;
    m_strAuthorName = read.m_strAuthorName;
    m_strAuthorEmail = read.m_strAuthorEmail;
    m_authorLink = read.m_authorLink;
    // AddTail copies the pointers, and RemoveAll then empties the source list without deleting the
    // links. Both steps are needed: with the pointers left in both lists, the two destructors
    // would delete the same links. With 2 links here and 3 read, this list ends with 5 and the
    // other with none.
    m_links.AddTail(&read.m_links);
    read.m_links.RemoveAll();
    m_dTime = read.m_dTime;
    m_dModificationTime = read.m_dModificationTime;
    m_dActivePointLatitude = read.m_dActivePointLatitude;
    m_dActivePointLongitude = read.m_dActivePointLongitude;
    m_bUseDocStyle = read.m_bUseDocStyle;
    // The three arrays must grow together to keep their indexes aligned: with 2 entries here,
    // entry 0 of the read becomes entry 2 in each.
    m_legendClasses.Append(read.m_legendClasses);
    m_legendTypes.Append(read.m_legendTypes);
    m_legendNames.Append(read.m_legendNames);
}

MSXML2::IXMLDOMElementPtr CFileInfo::StoreGPX(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent,
                                              const CString& strBaseDirectory, const CString& strBaseUrl,
                                              DWORD* pdwNamespaces, double dMinLat, double dMinLon, double dMaxLat,
                                              double dMaxLon, CString& strError) const
{
    bool bOk = true;
    MSXML2::IXMLDOMElementPtr pMetadata;
    // The lambda captures by reference, so pMetadata, bOk and strError carry their results out to
    // the check after it.
    RunFormattingExceptions(bOk, strError, kFileInfoSourceFile, __LINE__, [&] {
        *pdwNamespaces |= GPX_NS_GPX11;
        pMetadata = CXMLUtils::CreateChildElement(pXmlDoc, pParent, pdwNamespaces, GPX_NS_GPX11, _T("metadata"));
        CXMLUtils::AddElementString(pXmlDoc, pMetadata, pdwNamespaces, GPX_NS_GPX11, _T("name"), m_strName);
        CXMLUtils::AddElementString(pXmlDoc, pMetadata, pdwNamespaces, GPX_NS_GPX11, _T("desc"), m_strDescription);

        // Any one of the three author fields is enough to create the element.
        if (!m_strAuthorName.IsEmpty() || !m_strAuthorEmail.IsEmpty() || !m_authorLink.m_strHref.IsEmpty()) {
            MSXML2::IXMLDOMElementPtr pAuthor =
                CXMLUtils::CreateChildElement(pXmlDoc, pMetadata, pdwNamespaces, GPX_NS_GPX11, _T("author"));
            CXMLUtils::AddElementString(pXmlDoc, pAuthor, pdwNamespaces, GPX_NS_GPX11, _T("name"), m_strAuthorName);
            // The schema wants the address in two attributes, so it is split at the first "@":
            // "a@b" gives id "a" and domain "b". Without an "@", Find returns -1 and no email
            // element is written.
            const int nAt = m_strAuthorEmail.Find(_T('@'));
            if (nAt >= 0) {
                MSXML2::IXMLDOMElementPtr pEmail =
                    CXMLUtils::CreateChildElement(pXmlDoc, pAuthor, pdwNamespaces, GPX_NS_GPX11, _T("email"), true);
                CXMLUtils::SetAttribute(pXmlDoc, pEmail, _T("id"), m_strAuthorEmail.Left(nAt));
                CXMLUtils::SetAttribute(pXmlDoc, pEmail, _T("domain"), m_strAuthorEmail.Mid(nAt + 1));
            }
            // The author link gets empty base strings, whereas the links of the list below get the
            // caller's directory and URL.
            m_authorLink.StoreGPX(pXmlDoc, pAuthor, GPX_NS_GPX11, pdwNamespaces, CString(), CString());
        }

        if (!m_strCopyrightAuthor.IsEmpty()) {
            MSXML2::IXMLDOMElementPtr pCopyright =
                CXMLUtils::CreateChildElement(pXmlDoc, pMetadata, pdwNamespaces, GPX_NS_GPX11, _T("copyright"));
            CXMLUtils::SetAttribute(pXmlDoc, pCopyright, _T("author"), m_strCopyrightAuthor);
            CXMLUtils::AddElementInt(pXmlDoc, pCopyright, pdwNamespaces, GPX_NS_GPX11, _T("year"), m_nCopyrightYear);
            CXMLUtils::AddElementString(pXmlDoc, pCopyright, pdwNamespaces, GPX_NS_GPX11, _T("license"), m_strLicense);
        }

        for (POSITION pos = m_links.GetHeadPosition(); pos != nullptr;)
            m_links.GetNext(pos)->StoreGPX(pXmlDoc, pMetadata, GPX_NS_GPX11, pdwNamespaces, strBaseDirectory,
                                           strBaseUrl);

        CXMLUtils::AddElementTime(pXmlDoc, pMetadata, pdwNamespaces, GPX_NS_GPX11, _T("time"), m_dTime);
        CXMLUtils::AddElementString(pXmlDoc, pMetadata, pdwNamespaces, GPX_NS_GPX11, _T("keywords"), m_strKeywords);

        // The box is the caller's, as this class keeps none. A failed attribute only clears bOk;
        // the elements after it are still written, and the failure is answered at the end.
        MSXML2::IXMLDOMElementPtr pBounds =
            CXMLUtils::CreateChildElement(pXmlDoc, pMetadata, pdwNamespaces, GPX_NS_GPX11, _T("bounds"), true);
        WriteLatLonAttributes(pXmlDoc, pBounds, _T("minlat"), dMinLat, _T("minlon"), dMinLon, bOk, strError);
        WriteLatLonAttributes(pXmlDoc, pBounds, _T("maxlat"), dMaxLat, _T("maxlon"), dMaxLon, bOk, strError);

        // The schema admits only elements of other namespaces inside extensions, hence
        // GPX_NS_MODIFIED and GPX_NS_PRIVATE for the children.
        MSXML2::IXMLDOMElementPtr pExtensions =
            CXMLUtils::CreateChildElement(pXmlDoc, pMetadata, pdwNamespaces, GPX_NS_GPX11, _T("extensions"));
        CXMLUtils::AddElementTime(pXmlDoc, pExtensions, pdwNamespaces, GPX_NS_MODIFIED, _T("time"),
                                  m_dModificationTime);
        CXMLUtils::AddElementString(pXmlDoc, pExtensions, pdwNamespaces, GPX_NS_PRIVATE, _T("base_directory"),
                                    m_strBaseDirectory);
        CXMLUtils::AddElementString(pXmlDoc, pExtensions, pdwNamespaces, GPX_NS_PRIVATE, _T("base_url"), m_strBaseUrl);
        // One non-zero coordinate is enough: 0, 12.5 is written, 0, 0 counts as unset.
        if (m_dActivePointLatitude != 0.0 || m_dActivePointLongitude != 0.0) {
            MSXML2::IXMLDOMElementPtr pActive =
                CXMLUtils::CreateChildElement(pXmlDoc, pExtensions, pdwNamespaces, GPX_NS_PRIVATE, _T("active_point"));
            WriteLatLonAttributes(pXmlDoc, pActive, _T("lat"), m_dActivePointLatitude, _T("lon"),
                                  m_dActivePointLongitude, bOk, strError);
        }
        // The element appears only when the flag is set; the default leaves no trace in the file.
        if (m_bUseDocStyle)
            CXMLUtils::AddElementString(pXmlDoc, pExtensions, pdwNamespaces, GPX_NS_PRIVATE, _T("use_doc_style"),
                                        _T("true"));
        // The class array alone decides how many legend elements are written.
        for (INT_PTR i = 0; i < m_legendClasses.GetSize(); ++i) {
            MSXML2::IXMLDOMElementPtr pLegend =
                CXMLUtils::CreateChildElement(pXmlDoc, pExtensions, pdwNamespaces, GPX_NS_PRIVATE, _T("legend"));
            CXMLUtils::AddElementString(pXmlDoc, pLegend, pdwNamespaces, GPX_NS_PRIVATE, _T("class"),
                                        m_legendClasses.GetAt(i));
            // The arrays are filled together; a short one writes nothing for the entry.
            if (i < m_legendTypes.GetSize())
                CXMLUtils::AddElementString(pXmlDoc, pLegend, pdwNamespaces, GPX_NS_PRIVATE, _T("type"),
                                            m_legendTypes.GetAt(i));
            if (i < m_legendNames.GetSize())
                CXMLUtils::AddElementString(pXmlDoc, pLegend, pdwNamespaces, GPX_NS_PRIVATE, _T("name"),
                                            m_legendNames.GetAt(i));
        }
    });
    if (bOk)
        return pMetadata;
    // strError is both the target of the formatting and the source of its argument, so the earlier
    // text is copied first and then wrapped in the general message.
    const CString strPrevious = strError;
    CStringUtils::FormatResource(strError, IDS_METADATA_NOT_CONVERTED, strPrevious);
    return MSXML2::IXMLDOMElementPtr();
}
