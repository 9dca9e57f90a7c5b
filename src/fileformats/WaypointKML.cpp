// The KML placemark of a waypoint.
#include "columns/Column.h"
#include "fileformats/GPXNamespaces.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/StringUtils.h"
#include "foundation/XMLUtils.h"
#include "geodesy/BearingTexts.h"
#include "geodesy/Geodesic.h"
#include "geodesy/Units.h"
#include "geodesy/ValueTexts.h"
#include "objects/Waypoint.h"
#include "objects/WaypointColumn.h"
#include "styles/WaypointStyle.h"

using namespace MSXML2;

namespace {
const char kWaypointKMLSourceFile[] = "WaypointKML.cpp";
constexpr UINT IDS_WAYPOINT_NOT_CONVERTED = 2795;
constexpr double kViewRange = 200.0;

// Links come from files of anyone: their hrefs go into the description's markup escaped, so
// a quote or an angle bracket in one cannot end the attribute or open an element of its own.
CString DescriptionText(const CWaypoint& w, double dRefLat, double dRefLon)
{
    // The GPS comment stands in only when the description is empty; the two texts are not joined.
    CString strText = w.m_strDescription.IsEmpty() ? w.m_strGPSComment : w.m_strDescription;
    // A reference latitude of 0.0 stands for no reference point, whatever the longitude. The
    // distance and bearing line is then left out and the text goes straight on to the links.
    if (dRefLat != 0.0) {
        if (!strText.IsEmpty())
            strText += _T("\r\n");
        // One preference value goes to both GetBearing and FormatBearing, so the angle is worked
        // out and written for the same bearing type. A value fetched separately for each could
        // pair a number with the wrong kind of north.
        const int nBearingType = GetUnitsPreference(_T("Magnetic"));
        CString strDistance;
        FormatDistance(strDistance, GetDistance(dRefLat, dRefLon, w.GetLatitude(), w.GetLongitude()), true, -1);
        CString strBearing;
        FormatBearing(strBearing, GetBearing(dRefLat, dRefLon, w.GetLatitude(), w.GetLongitude(), nBearingType), true,
                      nBearingType, -1);
        strText += strDistance + _T(" at ") + strBearing + _T("\r\n");
    }
    // GetNext returns the current link and moves pos on, so it may be called only once in each
    // pass. The loop ends when pos turns null, and an empty list adds nothing.
    for (POSITION pos = w.GetLinks().GetHeadPosition(); pos;) {
        const CString strHref = CStringUtils::EscapeMarkup(w.GetLinks().GetNext(pos)->m_strHref);
        CString strLink;
        CStringUtils::Format(strLink, _T("<br /><a href=\"%s\">%s</a>\r\n"), strHref, strHref);
        strText += strLink;
    }
    return strText;
}

} // namespace

// Builds the whole placemark inside RunFormattingExceptions, so a failure in a step comes back as
// text in strError and a false result. The children are added in the order the KML schema lays
// down for a placemark: name, description, view, time, style, extended data and last the point.
// Keep to that order when adding an element.
bool CWaypoint::StoreKML(IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pParent, CTerraDoc* pDoc,
                         const CArray<int, int>& columns, bool bTimeStamp, double dRefLat, double dRefLon,
                         const CWaypointStyle* pStyle, DWORD* pdwNamespaces, CString& strError)
{
    bool bOk = true;
    // Declared outside the lambda so that the failure path below can still reach the element and
    // take it out of its parent.
    IXMLDOMElementPtr pPlacemark;
    const bool bRan = RunFormattingExceptions(bOk, strError, kWaypointKMLSourceFile, __LINE__, [&] {
        pPlacemark = CXMLUtils::CreateChildElement(pXmlDoc, pParent, pdwNamespaces, GPX_NS_KML, _T("Placemark"));
        const CString strLabel = GetLongName();
        CXMLUtils::AddElementString(pXmlDoc, pPlacemark, pdwNamespaces, GPX_NS_KML, _T("name"),
                                    strLabel.IsEmpty() ? m_strGPSName : strLabel);
        CXMLUtils::AddElementString(pXmlDoc, pPlacemark, pdwNamespaces, GPX_NS_KML, _T("description"),
                                    DescriptionText(*this, dRefLat, dRefLon));
        CXMLUtils::AddKMLAbstractView(pXmlDoc, pPlacemark, pdwNamespaces, GPX_NS_KML, GetLatitude(), GetLongitude(),
                                      GetElevation(), kViewRange, kNoValue);
        if (bTimeStamp)
            CXMLUtils::AddKMLTimeStamp(pXmlDoc, pPlacemark, pdwNamespaces, GPX_NS_KML, m_dCreatedTime);
        // Without a style there is no style of that id to refer to.
        if (pStyle)
            CXMLUtils::AddElementString(
                pXmlDoc, pPlacemark, pdwNamespaces, GPX_NS_KML, _T("styleUrl"),
                _T("#") + pStyle->GetKMLStyleID(m_strType, GetSymbolIndex(pDoc, true), GetImportance()));
        IXMLDOMElementPtr pData =
            CXMLUtils::CreateChildElement(pXmlDoc, pPlacemark, pdwNamespaces, GPX_NS_KML, _T("ExtendedData"));
        // The column titles depend on the kind of list, so the waypoint list's kind is fetched
        // once for all columns.
        const int nListKind = CWaypointColumn().GetListKind();
        for (INT_PTR i = 0; i < columns.GetSize(); ++i) {
            const int nColumn = columns[i];
            // These two columns are already in the placemark as its name and description elements,
            // so they are not repeated as extended data.
            if (nColumn == COLUMN_LABEL || nColumn == COLUMN_DESCRIPTION)
                continue;
            CString strValue;
            GetRawStr(pDoc, nColumn, strValue, dRefLat, dRefLon, true);
            CXMLUtils::AddKMLData(pXmlDoc, pData, pdwNamespaces, GPX_NS_KML,
                                  CColumn::GetColumnTitle(nColumn, nListKind), strValue);
        }
        CXMLUtils::AddKMLPoint(pXmlDoc, pPlacemark, pdwNamespaces, GPX_NS_KML, GetLatitude(), GetLongitude());
    });
    if (bRan)
        return true;
    // A caller that writes on after a failed placemark gets no half-built one in its file.
    CXMLUtils::RemoveElement(pPlacemark);
    CString strIdentifier;
    GetIdentifierText(strIdentifier, -1);
    // A copy is needed because the next call writes into strError while the earlier text is one of
    // its arguments. The final message names the waypoint and then gives the cause.
    const CString strPrevious = strError;
    CStringUtils::FormatResource(strError, IDS_WAYPOINT_NOT_CONVERTED, strIdentifier, strPrevious);
    return false;
}
