// Geocaches read from LOC waypoint files.
#include "geocaches/Geocache.h"

#include "foundation/XMLUtils.h"
#include "geodesy/GeocacheCodes.h"

using namespace MSXML2;

namespace {
// The position of the last occurrence of strPart in strText, -1 when there is none.
int FindLast(const CString& strText, LPCTSTR lpszPart)
{
    int nLast = -1;
    for (int nFound = strText.Find(lpszPart); nFound >= 0; nFound = strText.Find(lpszPart, nFound + 1))
        nLast = nFound;
    return nLast;
}

void AddMessage(CString& strError, const CString& strMessage)
{
    if (strMessage.IsEmpty())
        return;
    if (!strError.IsEmpty())
        strError += _T("\r\n");
    strError += strMessage;
}
} // namespace

bool CGeocache::ReadLOCWaypoint(IXMLDOMNode* pWaypoint, CTerraDoc* pDoc, int nToken, CString& strError)
{
    static const TCHAR kBy[] = _T(" by ");
    CString strText;
    if (CXMLUtils::GetElementString(pWaypoint, _T("name"), strText)) {
        // A title may itself hold " by ": the owner follows the last one.
        const int nBy = FindLast(strText, kBy);
        if (nBy >= 0) {
            m_strName = strText.Left(nBy);
            m_strPlacedBy = strText.Mid(nBy + 4);
        } else {
            m_strName = strText;
        }
    }

    if (IXMLDOMElementPtr pName = pWaypoint->selectSingleNode(_T("name"))) {
        CString strCode;
        CXMLUtils::GetAttributeString(pName, _T("id"), strCode);
        m_nCacheId = GeocacheCodeToId(strCode);
    }

    if (IXMLDOMElementPtr pCoord = pWaypoint->selectSingleNode(_T("coord"))) {
        // Each reader replaces the text it is given, so both messages are added here.
        CString strLatitudeError, strLongitudeError;
        CXMLUtils::GetAttributeLatitude(pCoord, _T("lat"), m_dLatitude, strLatitudeError);
        CXMLUtils::GetAttributeLongitude(pCoord, _T("lon"), m_dLongitude, strLongitudeError);
        AddMessage(strError, strLatitudeError);
        AddMessage(strError, strLongitudeError);
    }

    // The file does not say, so every cache of a LOC file reads as a traditional one.
    m_nCacheType = 0;

    if (IXMLDOMElementPtr pLink = pWaypoint->selectSingleNode(_T("link"))) {
        CString strAddress, strLinkText;
        CXMLUtils::GetElementString(pWaypoint, _T("link"), strAddress);
        CXMLUtils::GetAttributeString(pLink, _T("text"), strLinkText);
        AddLink(new CWebLink(strAddress, strLinkText, _T("text/html")));
    }

    double dRating = 0.0;
    if (CXMLUtils::GetElementDouble(pWaypoint, _T("difficulty"), dRating) && IsRating(dRating))
        m_nDifficulty = RatingToCode(dRating);
    if (CXMLUtils::GetElementDouble(pWaypoint, _T("terrain"), dRating) && IsRating(dRating))
        m_nTerrain = RatingToCode(dRating);

    if (CXMLUtils::GetElementString(pWaypoint, _T("container"), strText))
        SetContainerFromText(strText, pDoc, nToken);
    return true;
}
