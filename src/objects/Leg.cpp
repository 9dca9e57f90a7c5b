// A route's reference to one waypoint by its id, with its index, next leg and distance.
#include "objects/Leg.h"

#include "afx/AfxFixedAlloc.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/XMLElementWriter.h"
#include "geodesy/BearingTexts.h"
#include "geodesy/Geodesic.h"
#include "geodesy/Units.h"
#include "geodesy/ValueTexts.h"
#include "objects/Route.h"
#include "objects/Waypoint.h"

namespace {
// Ties a route to a waypoint and answers the leg columns for the stretch that starts there. The
// constructor registers the route with the waypoint and Unlink takes that back, which must happen
// before the leg is deleted. Numbers come from GetDouble; GetStr formats them or asks the waypoint
// for its own text. Distance, bearing and grade need the next leg's waypoint, so the next-leg
// pointers have to be set first. The GPX methods pass the writing on to the waypoint.
const char kLegSourceFile[] = "src\\core\\Leg";

// Never destroyed: legs may still be freed while the process ends.
CFixedAlloc& LegPool()
{
    static auto* pPool = new CFixedAlloc(sizeof(CLeg), alignof(CLeg));
    return *pPool;
}
} // namespace

void* CLeg::operator new(size_t nSize)
{
    return AfxFixedNew<CLeg>(LegPool(), nSize);
}

void CLeg::operator delete(void* p, size_t nSize) noexcept
{
    AfxFixedDelete<CLeg>(LegPool(), p, nSize);
}

// pWaypoint must not be null, as its id is read at once. If AddRouteReference throws, the object
// was never complete and its destructor does not run, so the linked flag set beforehand raises no
// report. The index stays -1 until SetIndex is called.
CLeg::CLeg(CWaypoint* pWaypoint, CRoute* pRoute, CTerraDoc* pDoc, int nCommandHint)
    : m_nWaypointId(pWaypoint->GetId()), m_pWaypoint(nullptr), m_pNextLeg(nullptr), m_nIndex(-1), m_bLinked(true),
      m_pRoute(pRoute), m_bMarkedForRemoval(false), m_dCumulativeDistance(0.0)
{
    pWaypoint->AddRouteReference(pRoute, pDoc, nCommandHint);
    m_pWaypoint = pWaypoint;
}

CLeg::~CLeg()
{
    if (!m_bLinked)
        return;
    // The report abandons its operation by throwing, which a destructor must not pass on.
    try {
        // Destructors are noexcept by default, so an exception that left here would end the
        // process. MFC exceptions are caught by pointer and released with Delete.
        ReportAssertion(m_bLinked, 0, kLegSourceFile, 40);
    } catch (CException* e) {
        e->Delete();
    }
}

// A second call does nothing, because the flag is already off. When no waypoint is found there is
// no entry to remove, yet the leg still counts as unlinked and may be deleted.
void CLeg::Unlink(CTerraDoc* pDoc, int nCommandHint)
{
    if (m_bLinked) {
        if (CWaypoint* pWaypoint = GetWaypoint())
            pWaypoint->RemoveRouteReference(m_pRoute, pDoc, nCommandHint);
    }
    m_bLinked = false;
}

CWaypoint* CLeg::GetWaypoint()
{
    if (!m_pWaypoint && m_pRoute) {
        if (CTerraDoc* pDoc = m_pRoute->GetDocument())
            m_pWaypoint = pDoc->WaypointGetById(m_nWaypointId);
    }
    return m_pWaypoint;
}

void CLeg::SetDouble(int nColumn, double dValue)
{
    if (nColumn != COLUMN_LEG_CUMULATIVE_DISTANCE)
        AfxThrowNotSupportedException();
    m_dCumulativeDistance = dValue;
}

CLeg* CLeg::GetPreviousLegForLast() const
{
    const int nCount = m_pRoute ? m_pRoute->GetLegCount() : 0;
    // With 5 legs this is index 3; with a single leg or no route it is null.
    return nCount >= 2 ? m_pRoute->GetLeg(nCount - 2) : nullptr;
}

double CLeg::GetBearingOfType(int nBearingType)
{
    CWaypoint* pWaypoint = GetWaypoint();
    if (!pWaypoint)
        return 0.0;
    // The last leg has nowhere to point, so it repeats the bearing of the leg before it. The
    // comparison with this stops endless recursion: if the second-last leg has no next leg set
    // either, it finds itself here and answers 0.
    if (!m_pNextLeg) {
        CLeg* pPrevious = GetPreviousLegForLast();
        return pPrevious && pPrevious != this ? pPrevious->GetBearingOfType(nBearingType) : 0.0;
    }
    CWaypoint* pNext = m_pNextLeg->GetWaypoint();
    if (!pNext)
        return 0.0;
    return GetBearing(pWaypoint->GetLatitude(), pWaypoint->GetLongitude(), pNext->GetLatitude(), pNext->GetLongitude(),
                      nBearingType);
}

double CLeg::GetTrueBearing()
{
    return GetBearingOfType(0);
}

double CLeg::GetDouble(int nColumn)
{
    CWaypoint* pWaypoint = GetWaypoint();
    switch (nColumn) {
    // Columns 23 and 28 are left out of this group, as they have a text but no single number.
    case 24:
    case 25:
    case 26:
    case 27:
    case 29:
    case 30:
        return pWaypoint ? pWaypoint->GetDouble(nColumn) : kNoValue;
    case COLUMN_LEG_WAYPOINT_ELEVATION:
        return pWaypoint ? static_cast<double>(pWaypoint->GetElevation()) : 0.0;
    case COLUMN_LEG_CUMULATIVE_DISTANCE:
        return m_dCumulativeDistance;
    case COLUMN_LEG_DISTANCE: {
        // The last leg gives 0 here: unlike bearing and grade, the distance is not borrowed from
        // the previous leg.
        CWaypoint* pNext = m_pNextLeg ? m_pNextLeg->GetWaypoint() : nullptr;
        if (!pWaypoint || !pNext)
            return 0.0;
        return Get3DDistance(pWaypoint->GetLatitude(), pWaypoint->GetLongitude(), pWaypoint->GetElevation(),
                             pNext->GetLatitude(), pNext->GetLongitude(), pNext->GetElevation());
    }
    case COLUMN_LEG_BEARING:
        return GetBearingOfType(GetUnitsPreference(_T("Magnetic")));
    case COLUMN_LEG_GRADE: {
        if (!pWaypoint)
            return 0.0;
        if (!m_pNextLeg) {
            CLeg* pPrevious = GetPreviousLegForLast();
            return pPrevious && pPrevious != this ? pPrevious->GetDouble(COLUMN_LEG_GRADE) : 0.0;
        }
        CWaypoint* pNext = m_pNextLeg->GetWaypoint();
        if (!pNext)
            return 0.0;
        const double dEle1 = pWaypoint->GetElevation();
        const double dEle2 = pNext->GetElevation();
        // Going from 120 to 150 m gives a rise of 30, the way back -30. If either elevation is
        // unset the rise counts as 0, so the marker value never enters the subtraction.
        const double dRise = (IsNoValue(dEle1) || IsNoValue(dEle2)) ? 0.0 : dEle2 - dEle1;
        return GetGradePercent(GetDistance(pWaypoint->GetLatitude(), pWaypoint->GetLongitude(), pNext->GetLatitude(),
                                           pNext->GetLongitude()),
                               dRise);
    }
    default:
        AfxThrowNotSupportedException();
    }
}

void CLeg::GetStr(CTerraDoc* pDoc, int nColumn, CString& strText, bool bWithUnits)
{
    strText.Empty();
    CWaypoint* pWaypoint = GetWaypoint();
    // Without a waypoint the text stays empty. The reference is passed as 0, 0 because none of the
    // columns asked for below measures from the active point.
    auto waypointText = [&](int nWaypointColumn, bool bUnits) {
        if (pWaypoint)
            pWaypoint->GetStr(pDoc, nWaypointColumn, strText, 0.0, 0.0, bUnits);
    };
    switch (nColumn) {
    case 6:
        if (m_pRoute)
            m_pRoute->GetStr(pDoc, 0, strText, bWithUnits);
        break;
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
        waypointText(nColumn, bWithUnits);
        break;
    case COLUMN_LEG_ORDER:
        // Rows count from 1: index 0 becomes "1", and a leg without a route shows "0".
        strText.Format(_T("%d"), (m_pRoute ? m_pRoute->GetLegIndex(this) : -1) + 1);
        break;
    case COLUMN_LEG_WAYPOINT_LABEL:
        waypointText(0, true);
        break;
    case COLUMN_LEG_WAYPOINT_TYPE:
        waypointText(1, true);
        break;
    case COLUMN_LEG_WAYPOINT_DESCRIPTION:
        waypointText(2, true);
        break;
    case COLUMN_LEG_WAYPOINT:
        waypointText(3, true);
        break;
    case COLUMN_LEG_WAYPOINT_COMMENT:
        waypointText(32, bWithUnits);
        break;
    case COLUMN_LEG_WAYPOINT_ELEVATION:
        waypointText(7, bWithUnits);
        break;
    case COLUMN_LEG_CUMULATIVE_DISTANCE:
        FormatDistance(strText, GetDouble(nColumn), bWithUnits, -1);
        break;
    case COLUMN_LEG_DISTANCE:
        FormatDistance(strText, GetDouble(nColumn), bWithUnits, -1);
        break;
    case COLUMN_LEG_BEARING:
        FormatBearing(strText, GetDouble(nColumn), bWithUnits, GetUnitsPreference(_T("Magnetic")), -1);
        break;
    case COLUMN_LEG_GRADE:
        FormatPercent(strText, GetDouble(nColumn), bWithUnits);
        break;
    default:
        // An unknown column goes to the internal check, not to the not-supported exception that
        // GetDouble throws. If the check returns false, the text stays empty.
        if (ReportAssertion(nColumn, 0, kLegSourceFile, 177))
            ExitCurrentThread(-1);
    }
}

bool CLeg::StoreGPX(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, const CString& strBaseFolder,
                    const CString& strBaseUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces, bool bForReceiver,
                    CString& strError)
{
    // Wrapping the DOM nodes as an element writer lets this method share WriteGPX with callers
    // that bring a writer of their own.
    CXMLDomElementWriter out(pXmlDoc, pParent);
    return WriteGPX(out, strBaseFolder, strBaseUrl, pDoc, pdwNamespaces, bForReceiver, strError);
}

bool CLeg::StoreGPX10(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, const CString& strBaseFolder,
                      const CString& strBaseUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces, CString& strError)
{
    CXMLDomElementWriter out(pXmlDoc, pParent);
    return WriteGPX10(out, strBaseFolder, strBaseUrl, pDoc, pdwNamespaces, strError);
}

bool CLeg::WriteGPX(CXMLElementWriter& out, const CString& strBaseFolder, const CString& strBaseUrl, CTerraDoc* pDoc,
                    DWORD* pdwNamespaces, bool bForReceiver, CString& strError)
{
    CWaypoint* pWaypoint = GetWaypoint();
    if (!pWaypoint)
        return true;
    return pWaypoint->WriteGPX(out, strBaseFolder, strBaseUrl, pDoc, pdwNamespaces, WAYPOINT_ELEMENT_RTEPT,
                               bForReceiver, strError);
}

bool CLeg::WriteGPX10(CXMLElementWriter& out, const CString& strBaseFolder, const CString& strBaseUrl, CTerraDoc* pDoc,
                      DWORD* pdwNamespaces, CString& strError)
{
    CWaypoint* pWaypoint = GetWaypoint();
    if (!pWaypoint)
        return true;
    return pWaypoint->WriteGPX10(out, strBaseFolder, strBaseUrl, pDoc, pdwNamespaces, WAYPOINT_ELEMENT_RTEPT, strError);
}
