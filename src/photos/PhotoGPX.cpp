// Photos read from and written to GPX.
#include "photos/Photo.h"

#include "afx/AfxFile.h"
#include "fileformats/GPXNamespaces.h"
#include "foundation/Errors.h"
#include "foundation/StringUtils.h"
#include "foundation/XMLUtils.h"
#include "objects/WebLink.h"

#include <string>

using namespace MSXML2;

namespace {

// Stores a photo in a GPX tree, either as an image element of its own or as a link inside a
// waypoint element. StoreGPX builds the nodes and, for a photo on removable media, links to a copy
// in the base directory instead, then has pending changes written to the JPEG. CopyToFreeName
// makes that copy, using the helpers here to number names and to recognise a file that already
// holds the same bytes.
const char kPhotoGPXSourceFile[] = "PhotoGPX.cpp";

// An empty file succeeds with empty bytes, while a short read fails, so a partly filled buffer is
// never compared.
bool ReadWholeFile(const CString& strPath, std::string& bytes)
{
    CFile file;
    if (!file.Open(strPath, CFile::modeRead | CFile::typeBinary))
        return false;
    bytes.resize(static_cast<size_t>(file.GetLength()));
    return bytes.empty() || file.Read(bytes.data(), static_cast<UINT>(bytes.size())) == bytes.size();
}

bool SameContent(const CString& strFirst, const CString& strSecond)
{
    std::string first, second;
    return ReadWholeFile(strFirst, first) && ReadWholeFile(strSecond, second) && first == second;
}

// "name (n).ext" for the n-th try at a free name.
CString NumberedName(const CString& strPath, int n)
{
    // The extension is taken from the file name alone, so a dot in a folder name cannot be
    // mistaken for it. With n = 2, DSC0001.JPG becomes DSC0001 (2).JPG.
    const CString strExtension = CStringUtils::GetFileExtension(CStringUtils::GetFileName(strPath));
    CString strNumbered;
    CStringUtils::Format(strNumbered, _T("%s (%d)%s"), strPath.Left(strPath.GetLength() - strExtension.GetLength()), n,
                         strExtension);
    return strNumbered;
}

} // namespace

bool CPhoto::CopyToFreeName(const CString& strSource, CString& strTarget, DWORD& dwError)
{
    // Another photo of the same name (two cameras' DSC0001.JPG) keeps its file; a copy made
    // by an earlier save is used again.
    const CString strFirst = strTarget;
    dwError = ERROR_FILE_EXISTS;
    // The first try uses the plain name, so numbering runs from (2) to (999).
    for (int n = 1; n < 1000; ++n) {
        strTarget = n == 1 ? strFirst : NumberedName(strFirst, n);
        // TRUE makes CopyFile fail when the target exists, so testing for a free name and claiming
        // it are one step.
        if (CopyFile(strSource, strTarget, TRUE))
            return true;
        dwError = GetLastErrorCode();
        // Only a taken name is worth another try; other errors, such as a full disk, end the
        // search with their code in dwError.
        if (dwError != ERROR_FILE_EXISTS && dwError != ERROR_ALREADY_EXISTS)
            return false;
        // A file that cannot be read counts as different, and the search moves on to the next
        // number.
        if (SameContent(strSource, strTarget))
            return true;
    }
    dwError = ERROR_FILE_EXISTS;
    return false;
}

// strLink carries the source path in and the copy's path out; on failure it keeps the source path.
bool CPhoto::CopyFromRemovableMedia(const CString& strBaseDirectory, CString& strLink, CString& strError) const
{
    CString strTarget;
    if (!CStringUtils::BuildFilePath(strBaseDirectory, CStringUtils::GetFileName(strLink), strTarget, strError))
        return false;
    DWORD dwError = 0;
    if (!CopyToFreeName(strLink, strTarget, dwError)) {
        CStringUtils::Format(strError, _T("Could not copy the photo %s to %s (Error %d)."), strLink, strTarget,
                             static_cast<int>(dwError));
        return false;
    }
    strLink = strTarget;
    return true;
}

IXMLDOMElementPtr CPhoto::StoreGPX(IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pParent, bool bAsLink,
                                   const CString& strBaseDirectory, const CString& strBaseUrl, DWORD* pdwNamespaces,
                                   CString& strError)
{
    bool bOk = true;
    IXMLDOMElementPtr pTarget;
    const bool bStored = RunFormattingExceptions(bOk, strError, kPhotoGPXSourceFile, __LINE__, [&]() -> bool {
        DWORD dwNamespace = GPX_NS_GPX11;
        if (bAsLink) {
            if (m_nWaypointId == 0)
                ReportAssertion(0, 1, kPhotoGPXSourceFile, __LINE__);
            pTarget = IXMLDOMElementPtr(pParent);
        } else {
            dwNamespace = GPX_NS_OVERLAY;
            pTarget = CXMLUtils::CreateChildElement(pXmlDoc, pParent, pdwNamespaces, dwNamespace, _T("image"));
            CString strIgnored;
            CXMLUtils::SetAttributeLatitude(pXmlDoc, pTarget, _T("lat"), m_dLatitude, strIgnored);
            CXMLUtils::SetAttributeLongitude(pXmlDoc, pTarget, _T("lon"), m_dLongitude, strIgnored);
        }
        IXMLDOMElementPtr pLink =
            CXMLUtils::CreateChildElement(pXmlDoc, pTarget, pdwNamespaces, dwNamespace, _T("link"));
        CString strLink = GetRelativePath(strBaseDirectory, strBaseUrl);
        // Paths here may be relative across mounts, so the photo's own path tells its medium.
        if (CStringUtils::IsWindowsPath(m_strPath) && IsOnRemovableMedia(m_strPath) &&
            !IsOnRemovableMedia(strBaseDirectory + _T("/"))) {
            // The copy needs the photo's full path as its source, so the relative link is dropped
            // here.
            strLink = m_strPath;
            if (!CopyFromRemovableMedia(strBaseDirectory, strLink, strError))
                return false;
        }
        // A web address keeps its escapes; a file path is encoded, which its reading undoes.
        CXMLUtils::SetAttribute(pXmlDoc, pLink, _T("href"),
                                CWebLink::HasUrlScheme(m_strPath) ? CWebLink::EscapeUrl(strLink)
                                                                  : CStringUtils::PathToUrl(strLink));
        CXMLUtils::AddElementString(pXmlDoc, pLink, pdwNamespaces, dwNamespace, _T("text"), m_strTitle);
        CXMLUtils::AddElementString(pXmlDoc, pLink, pdwNamespaces, dwNamespace, _T("type"), _T("image/jpeg"));
        // Without a base directory, or when the photo has a local copy path, the changes stay
        // pending and the store still succeeds. A failed save fails the whole store.
        if (m_nChanged && !strBaseDirectory.IsEmpty() && IsLocalFile() && !SaveChanges(strError))
            return false;
        return true;
    });
    return bStored ? pTarget : IXMLDOMElementPtr();
}
