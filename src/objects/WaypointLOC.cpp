// A LOC file's waypoint element read into a plain waypoint (the LOC import makes geocaches).
#include "objects/Waypoint.h"

#include "foundation/XMLUtils.h"
#include "objects/WebLink.h"
#include "receivers/GPS.h"
#include "receivers/GPSReceiver.h"
#include "styles/SymbolRegistry.h"

using namespace MSXML2;

// Fills the waypoint from the name, type, coord and link children of a LOC waypoint node. The name
// element supplies both the description (its text) and the GPS name (its id attribute), and the
// label joins the title with that id. Coordinate errors are only added to strError, so the result
// is true in every case. The receiver's conversions come last because they work from the title cut
// out earlier.
bool CWaypoint::LoadLOC(IXMLDOMNode* pWaypoint, CTerraDoc* /*pDoc*/, int /*nToken*/, CString& strError)
{
    CString strName;
    CXMLUtils::GetElementString(pWaypoint, _T("name"), strName);
    m_strDescription = strName;
    CString strCode;
    if (IXMLDOMElementPtr pName = pWaypoint->selectSingleNode(_T("name")))
        CXMLUtils::GetAttributeString(pName, _T("id"), strCode);
    m_strGPSName = strCode;
    // The title ends at the first " by ": "Old Mill by Team Fox" gives "Old Mill", and a name
    // without it is the title whole.
    const int nBy = strName.Find(_T(" by "));
    const CString strTitle = nBy >= 0 ? strName.Left(nBy) : strName;
    m_strLabel = strTitle + _T("\r\n") + strCode;

    CString strType;
    if (CXMLUtils::GetElementString(pWaypoint, _T("type"), strType))
        m_strType = strType;

    if (IXMLDOMElementPtr pCoord = pWaypoint->selectSingleNode(_T("coord"))) {
        CString strLatitudeError;
        CString strLongitudeError;
        CXMLUtils::GetAttributeLatitude(pCoord, _T("lat"), m_dLatitude, strLatitudeError);
        CXMLUtils::GetAttributeLongitude(pCoord, _T("lon"), m_dLongitude, strLongitudeError);
        for (const CString& strMessage : {strLatitudeError, strLongitudeError}) {
            // Each message gets a line of its own after whatever text strError already held.
            if (strMessage.IsEmpty())
                continue;
            if (!strError.IsEmpty())
                strError += _T("\r\n");
            strError += strMessage;
        }
    }

    if (IXMLDOMElementPtr pLink = pWaypoint->selectSingleNode(_T("link"))) {
        CString strAddress;
        CString strLinkText;
        CXMLUtils::GetElementString(pWaypoint, _T("link"), strAddress);
        CXMLUtils::GetAttributeString(pLink, _T("text"), strLinkText);
        AddLink(new CWebLink(strAddress, strLinkText, _T("text/html")));
    }

    if (CGPSReceiver* pReceiver = GetCurrentGPSReceiver()) {
        if (CSymbolRegistry* pRegistry = GetSymbolRegistry())
            m_nSymbolIndex = pRegistry->GetSymbolIndexFromUID(pReceiver->GetGeocacheSymbol());
        if (CGPS* pGPS = GetCurrentGPS()) {
            // A source setting of 1 passes the title, not the id, to the GPS's conversion.
            if (pReceiver->GetGeocacheNameSource() == 1)
                pGPS->ConvertWaypointName(m_strGPSName, strTitle);
            if (pReceiver->GetGeocacheCommentSource() == 1)
                pGPS->ConvertComment(m_strGPSComment, strTitle);
        }
    }
    return true;
}
