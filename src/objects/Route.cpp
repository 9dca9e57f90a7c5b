// A route: its legs through the document's waypoints and the shape, length and box they give.
#include "objects/Route.h"

#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "geodesy/Geodesic.h"
#include "geodesy/TimeUtils.h"
#include "geodesy/Units.h"
#include "geodesy/ValueTexts.h"
#include "objects/Leg.h"
#include "objects/SegmentGuard.h"
#include "objects/Waypoint.h"
#include "receivers/GPS.h"
#include "shell/ShellServices.h"
#include "styles/RouteStyle.h"

#include <algorithm>

namespace {
// Keeps a route as an ordered list of legs in m_legs, one leg per waypoint visited, and derives
// its length, bounds and distances along the way from them. The route owns the legs, while the
// waypoints belong elsewhere and can occur in it more than once. Adding or removing a leg runs in
// a fixed order: m_legs changes, UpdateLegsFrom relinks and measures, then NotifyLegsChanged tells
// the document and drops the elevation statistics. Text changes go through SetModified alone. The
// remaining methods read this state as columns, names and styles, or pass it to the shell and the
// edit dialog.
const char kRouteSourceFile[] = "src\\core\\Route";
constexpr UINT IDS_EDIT_ROUTE = 1252;
} // namespace

CRoute::CRoute(CTerraDoc* pDoc, const CString& strName, const CString& strDescription, const CString& strType,
               const CString& strLabel)
    : m_strName(strName), m_strDescription(strDescription), m_pDocument(pDoc)
{
    InitRoute();
    m_strType = strType;
    m_strLabel = strLabel;
}

CRoute::CRoute(const CRoute& source, bool bKeepIdentity, bool bWithLineState) : m_pDocument(nullptr)
{
    // The defaults come first, so that whatever CopyFrom leaves alone still has a defined value.
    InitRoute();
    CopyFrom(this, &source, bKeepIdentity, bWithLineState);
}

// Gives a route without legs its starting state. Both constructors call it before they set any
// field that it also resets.
void CRoute::InitRoute()
{
    m_dModifiedTime = kNoValue;
    m_nImportance = 3;
    m_bMarked = 0;
    // A negative distance means that there is no marker, since 0.0 is a real place at the start of
    // the route. The label distance below follows the same rule.
    m_dMarkerDistance = -1.0;
    m_nMarkerIndex = -1;
    m_dLabelDistance = -1.0;
    m_dFilledLabelLatitude = kNoValue;
    m_dFilledLabelLongitude = kNoValue;
    m_dLength = 0.0;
    m_dAscent = -1.0;
    m_dDescent = -1.0;
    ResetBounds();
    m_dArea = 0.0;
}

// The route owns its web links and legs and deletes both; the waypoints that the legs point at are
// not deleted here.
CRoute::~CRoute()
{
    CWebLink::DeleteAll(m_links);
    for (CLeg* pLeg : m_legs)
        delete pLeg;
}

// Copies the line data through the base class, then the document, the texts and the links. It does
// not touch m_legs itself. A null pointer or a copy onto itself is ignored; the latter matters
// because the links would be copied onto their own list.
void CRoute::CopyFrom(CRoute* pDestination, const CRoute* pSource, bool bKeepIdentity, bool bWithLineState)
{
    if (!pDestination || !pSource || pDestination == pSource)
        return;
    pDestination->CGeoLineObject::CopyFrom(pSource, bKeepIdentity, bWithLineState);
    pDestination->m_pDocument = pSource->m_pDocument;
    pDestination->m_strName = pSource->m_strName;
    pDestination->m_strDescription = pSource->m_strDescription;
    CWebLink::CopyAll(pDestination->m_links, pSource->m_links);
}

// Takes the texts and the modified time of a newer source and returns true; otherwise it changes
// nothing and returns false. The route's own legs and web links stay as they are.
bool CRoute::UpdateFromNewer(const CRoute* pSource, CTerraDoc* pDoc, int nCommandHint)
{
    if (!pSource || pSource == this || !IsGreaterOrUnset(pSource->m_dModifiedTime, m_dModifiedTime))
        return false;
    // The undo point must come before the first assignment, or it would record the new values
    // instead of the old ones. A route that already carries an undo mark, or a hint of 0, needs
    // none.
    if (m_nUndoMark == 0 && pDoc && nCommandHint != 0)
        pDoc->UndoPointModifyRoute(__LINE__, this, nCommandHint);
    m_pDocument = pSource->m_pDocument;
    m_dModifiedTime = pSource->m_dModifiedTime;
    m_strName = pSource->m_strName;
    m_strLabel = pSource->m_strLabel;
    m_strDescription = pSource->m_strDescription;
    m_strType = pSource->m_strType;
    SetModified(pDoc, nCommandHint);
    ResetElevationStats();
    return true;
}

// Announces a change to the document. Without a document or with a hint of 0 the change stays
// silent. A document route changed without an undo mark is logged as an undo error, but the change
// is still announced.
void CRoute::SetModified(CTerraDoc* pDoc, int nCommandHint)
{
    if (!pDoc || nCommandHint == 0)
        return;
    if (m_nUndoMark == 0) {
        // A route still being read or built is not in the document yet: its addition records
        // and announces it.
        if (!pDoc->RouteIsInDocument(this))
            return;
        LogUndoError(0, 0, kRouteSourceFile, 2446);
    }
    pDoc->RoutesChanged(this, nCommandHint);
}

void CRoute::PostObjectMessage(int nWhat)
{
    PostLineMessage(kKindRoute, nWhat);
}

// Throws for an index outside 0 ... count - 1, so on an empty route even index 0 throws.
CLeg* CRoute::GetLeg(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetLegCount())
        AfxThrowInvalidArgException();
    return m_legs[static_cast<size_t>(nIndex)];
}

// Searches by pointer, not by waypoint, and gives -1 for a leg that is not in this route.
int CRoute::GetLegIndex(const CLeg* pLeg) const
{
    auto it = std::find(m_legs.begin(), m_legs.end(), pLeg);
    return it == m_legs.end() ? -1 : static_cast<int>(it - m_legs.begin());
}

// The last step after legs have changed; it expects UpdateLegsFrom to have run, so that the
// document finds the new length and bounds. The elevation statistics are reset even without a
// document.
void CRoute::NotifyLegsChanged(CTerraDoc* pDoc, int nCommandHint)
{
    SetModified(pDoc, nCommandHint);
    if (pDoc)
        pDoc->AddChangedRoute(this, nCommandHint);
    ResetElevationStats();
}

namespace {

// A reader's shortage goes on to the reader, which takes the read back; any other failure is
// reported and the route goes on without the leg.
void ReportLegFailure(DWORD dwStep, CException* e)
{
    if (CStorageMemoryToReader::IsActive() && e->IsKindOf(RUNTIME_CLASS(CMemoryException)))
        throw e;
    ReportExceptionA(dwStep, kRouteSourceFile, 521, "CRoute::AddWaypoint", e);
    e->Delete();
}

} // namespace

// Appends one leg and measures only the new stretch. Null comes back when the leg could not be
// made; the failure has then been reported already.
CLeg* CRoute::AddWaypoint(CTerraDoc* pDoc, int nCommandHint, CWaypoint* pWaypoint)
{
    CLeg* pLeg = nullptr;
    // The stage reached, passed on to the report: 1 making the leg, 2 appending it, 3 measuring, 4
    // notifying.
    DWORD dwStep = 1;
    try {
        pLeg = new CLeg(pWaypoint, this, pDoc, nCommandHint);
        dwStep = 2;
        const int nOldCount = GetLegCount();
        m_legs.push_back(pLeg);
        pLeg->SetNextLeg(nullptr);
        dwStep = 3;
        // The old count is the index of the new leg, so the measuring resumes at the leg before
        // it.
        UpdateLegsFrom(nOldCount);
        dwStep = 4;
        NotifyLegsChanged(pDoc, nCommandHint);
    } catch (CException* e) {
        ReportLegFailure(dwStep, e);
    }
    return pLeg;
}

// Appends many points with one measuring pass and one notification at the end, instead of one of
// each per point.
void CRoute::AddWaypoints(CTerraDoc* pDoc, int nCommandHint, const std::vector<CWaypoint*>& points)
{
    // A marker or label along the route is checked against the length after each point.
    if (m_dMarkerDistance >= 0.0 || m_dLabelDistance >= 0.0) {
        for (CWaypoint* pWaypoint : points)
            AddWaypoint(pDoc, nCommandHint, pWaypoint);
        return;
    }
    const int nOldCount = GetLegCount();
    m_legs.reserve(m_legs.size() + points.size());
    for (CWaypoint* pWaypoint : points) {
        try {
            CLeg* pLeg = new CLeg(pWaypoint, this, pDoc, nCommandHint);
            m_legs.push_back(pLeg);
        } catch (CException* e) {
            if (CStorageMemoryToReader::IsActive() && e->IsKindOf(RUNTIME_CLASS(CMemoryException))) {
                // The legs made so far stay linked as one at a time would have left them.
                if (GetLegCount() > nOldCount)
                    UpdateLegsFrom(nOldCount);
                throw;
            }
            // A point whose leg fails is reported and left out, and the loop goes on with the next
            // one.
            ReportExceptionA(1, kRouteSourceFile, 521, "CRoute::AddWaypoint", e);
            e->Delete();
        }
    }
    DWORD dwStep = 3;
    try {
        // With no leg added, because the list was empty or each one failed, the document is told
        // nothing.
        if (GetLegCount() == nOldCount)
            return;
        UpdateLegsFrom(nOldCount);
        dwStep = 4;
        NotifyLegsChanged(pDoc, nCommandHint);
    } catch (CException* e) {
        ReportLegFailure(dwStep, e);
    }
}

// Gives the leg's waypoint. A missing one is reported, and the thread ends if the report asks for
// it; otherwise null is returned. nLine only identifies the calling place in the report.
CWaypoint* CRoute::RequireWaypoint(CLeg* pLeg, UINT nLine)
{
    CWaypoint* pWaypoint = pLeg ? pLeg->GetWaypoint() : nullptr;
    if (!pWaypoint && ReportPointerAssertion(pWaypoint, pLeg, kRouteSourceFile, nLine))
        ExitCurrentThread(-1);
    return pWaypoint;
}

// The box can only grow here. Shrinking it after a removal takes ResetBounds and a pass over all
// the legs, which UpdateLegsFrom(0) does.
void CRoute::WidenBounds(const CWaypoint* pWaypoint)
{
    m_dMinLatitude = std::min(m_dMinLatitude, pWaypoint->GetLatitude());
    m_dMaxLatitude = std::max(m_dMaxLatitude, pWaypoint->GetLatitude());
    m_dMinLongitude = std::min(m_dMinLongitude, pWaypoint->GetLongitude());
    m_dMaxLongitude = std::max(m_dMaxLongitude, pWaypoint->GetLongitude());
}

// Relinks, renumbers and measures the legs. nFirst must be 0 for a full pass or the leg count
// before an append, because m_dLength is continued, not recomputed; an index in between would
// count the later stretches twice.
void CRoute::UpdateLegsFrom(int nFirst)
{
    m_dArea = 0.0;
    if (nFirst == 0) {
        m_dLength = 0.0;
        ResetBounds();
    }
    const int nCount = GetLegCount();
    // The leg's distance column, with the preference read once for the whole route rather than
    // once a leg: a long route's legs are measured together.
    const bool b3DDistance = Uses3DDistance();
    // Starts one leg early, since the former last leg now needs a next leg. With two legs and a
    // length of 10, appending a third 5 further on gives nFirst 2: the loop runs for i = 1 only,
    // stores 10 for that leg again and raises the length to 15, which the new last leg gets below.
    for (int i = std::max(nFirst - 1, 0); i <= nCount - 2; ++i) {
        CLeg* pLeg = m_legs[static_cast<size_t>(i)];
        pLeg->SetIndex(i);
        CWaypoint* pWaypoint = RequireWaypoint(pLeg, 1812);
        CLeg* pNextLeg = m_legs[static_cast<size_t>(i + 1)];
        pLeg->SetNextLeg(pNextLeg);
        // Stored before the stretch to the next leg is added, so a leg holds the distance from the
        // start to its own waypoint, and the first leg holds 0.
        pLeg->SetDouble(COLUMN_LEG_CUMULATIVE_DISTANCE, m_dLength);
        if (const CWaypoint* pNext = pNextLeg->GetWaypoint(); pWaypoint && pNext)
            m_dLength += Get3DDistance(pWaypoint->GetLatitude(), pWaypoint->GetLongitude(), pWaypoint->GetElevation(),
                                       pNext->GetLatitude(), pNext->GetLongitude(), pNext->GetElevation(), b3DDistance);
        WidenBounds(pWaypoint);
    }
    // The last leg has no stretch after it, so the loop leaves it out; its distance is the whole
    // length. A route of one leg is handled here alone.
    if (nCount > 0) {
        CLeg* pLast = m_legs.back();
        pLast->SetNextLeg(nullptr);
        pLast->SetIndex(nCount - 1);
        WidenBounds(RequireWaypoint(pLast, 1847));
        pLast->SetDouble(COLUMN_LEG_CUMULATIVE_DISTANCE, m_dLength);
    }
    // A marker or label beyond the new end no longer lies on the route and is dropped; one exactly
    // at the end stays.
    if (m_dMarkerDistance > m_dLength) {
        m_dMarkerDistance = -1.0;
        m_nMarkerIndex = -1;
    }
    if (m_dLabelDistance > m_dLength)
        m_dLabelDistance = -1.0;
}

// Removes only the last leg that visits the waypoint, compared by id. In a closed route the
// closing leg therefore goes first and the start stays.
void CRoute::RemoveWaypoint(CTerraDoc* pDoc, int nCommandHint, CWaypoint* pWaypoint)
{
    for (auto it = m_legs.rbegin(); it != m_legs.rend(); ++it) {
        if ((*it)->GetWaypointId() != pWaypoint->GetId())
            continue;
        CTypedPtrList<CPtrList, CLeg*> legs;
        legs.AddTail(*it);
        // RemoveLegs re-measures and tells the document.
        RemoveLegs(pDoc, nCommandHint, legs);
        // Must return here: RemoveLegs has resized m_legs, so the iterator is no longer valid.
        return;
    }
}

// Deletes the listed legs in two passes: the first marks them, the second compacts m_legs in one
// sweep. The caller's list comes back empty; the result is false when it was empty from the start.
bool CRoute::RemoveLegs(CTerraDoc* pDoc, int nCommandHint, CTypedPtrList<CPtrList, CLeg*>& legs)
{
    const bool bAny = !legs.IsEmpty();
    POSITION pos = legs.GetHeadPosition();
    while (pos) {
        CLeg* pLeg = legs.GetNext(pos);
        pLeg->SetMarkedForRemoval(true);
        const double dAt = pLeg->GetCumulativeDistance();
        // A marker at or behind a removed leg would point to another place once the distances
        // shift, so it is dropped; one before the leg keeps its place.
        if (m_dMarkerDistance >= dAt) {
            m_dMarkerDistance = -1.0;
            m_nMarkerIndex = -1;
        }
        if (m_dLabelDistance >= dAt)
            m_dLabelDistance = -1.0;
    }
    // Emptied before the legs are deleted, so that the caller does not keep pointers to deleted
    // legs.
    legs.RemoveAll();

    // k is the next slot to keep and never passes the leg being read, so writing into the list
    // during the loop overwrites nothing unread. For A, B, C, D without B, C moves to slot 1 and D
    // to slot 2, and the list is cut to 3.
    size_t k = 0;
    for (CLeg* pLeg : m_legs) {
        if (!pLeg->IsMarkedForRemoval()) {
            m_legs[k++] = pLeg;
            continue;
        }
        CWaypoint* pWaypoint = pLeg->GetWaypoint();
        // Recorded before Unlink, so that the undo point holds the waypoint as it was while the
        // leg still used it.
        if (nCommandHint != 0 && pWaypoint && pWaypoint->GetUndoMark() == 0)
            pWaypoint->UndoPointModify(pDoc, nCommandHint);
        pLeg->Unlink(pDoc, nCommandHint);
        delete pLeg;
    }
    m_legs.resize(k);

    if (!bAny)
        return false;
    // A full pass, because neither the length nor the bounds can be reduced by continuing from the
    // old values.
    UpdateLegsFrom(0);
    NotifyLegsChanged(pDoc, nCommandHint);
    return true;
}

// Drops all legs silently: no undo points, no new measuring and no message to the document.
void CRoute::StripLegs(CTerraDoc* pDoc)
{
    for (CLeg* pLeg : m_legs) {
        pLeg->Unlink(pDoc, 0);
        delete pLeg;
    }
    m_legs.clear();
}

// Detaches the waypoints from the legs but leaves the legs in m_legs. Gives the leg count, or 0
// after a reported failure; an empty route also gives 0.
int CRoute::UnlinkWaypoints(CTerraDoc* pDoc, int nCommandHint)
{
    DWORD dwStep = 1;
    // Declared outside the try block so that the error message can tell how far the loop came.
    int i = 0;
    try {
        for (; i < GetLegCount(); ++i) {
            dwStep = 2;
            CLeg* pLeg = m_legs[static_cast<size_t>(i)];
            if (!pLeg && ReportAssertion(i, GetLegCount(), kRouteSourceFile, 163))
                ExitCurrentThread(-1);
            dwStep = 3;
            CWaypoint* pWaypoint = RequireWaypoint(pLeg, 166);
            dwStep = 4;
            if (nCommandHint != 0 && pWaypoint->GetUndoMark() == 0)
                pWaypoint->UndoPointModify(pDoc, nCommandHint);
            dwStep = 5;
            pLeg->Unlink(pDoc, nCommandHint);
        }
        return GetLegCount();
    } catch (CException* e) {
        CString strMessage;
        CStringUtils::Format(
            strMessage,
            _T("An error occurred while deleting the waypoints from a route.\r\nLine %d, Waypoint %d of %d."),
            static_cast<int>(dwStep), i, GetLegCount());
        ReportException(dwStep, kRouteSourceFile, 184, strMessage, e);
        e->Delete();
    }
    return 0;
}

// Compares the end positions exactly, without tolerance, so two different waypoints at the same
// place also close a route. At least three legs are needed: A-B-A is closed, A-B is not.
bool CRoute::IsClosed()
{
    if (GetLegCount() <= 2)
        return false;
    CWaypoint* pFirst = m_legs.front()->GetWaypoint();
    CWaypoint* pLast = m_legs.back()->GetWaypoint();
    return pFirst && pLast && pFirst->GetLatitude() == pLast->GetLatitude() &&
           pFirst->GetLongitude() == pLast->GetLongitude();
}

// Closes the route by appending its first waypoint again. True means closed or already closed. On
// an empty route GetLeg throws, which ends in strError and false.
bool CRoute::Close(CTerraDoc* pDoc, int nCommandHint, CString& strError)
{
    DWORD dwStep = 1;
    try {
        if (IsClosed())
            return true;
        dwStep = 2;
        CLeg* pFirstLeg = GetLeg(0);
        CLeg* pLastLeg = GetLeg(GetLegCount() - 1);
        dwStep = 3;
        CWaypoint* pFirst = RequireWaypoint(pFirstLeg, 2211);
        CWaypoint* pLast = RequireWaypoint(pLastLeg, 2218);
        dwStep = 4;
        // IsClosed also refuses routes of one or two legs, so the ends can still coincide here;
        // then no leg is added.
        if (pFirst->GetLatitude() != pLast->GetLatitude() || pFirst->GetLongitude() != pLast->GetLongitude()) {
            pFirst->UndoPointModify(pDoc, nCommandHint);
            dwStep = 5;
            // AddWaypoint reports its own failures and answers null; closing then failed.
            if (!AddWaypoint(pDoc, nCommandHint, pFirst))
                AfxThrowNotSupportedException();
        }
        dwStep = 6;
        NotifyLegsChanged(pDoc, nCommandHint);
        return true;
    } catch (CException* e) {
        TCHAR szMessage[1001] = {};
        e->GetErrorMessage(szMessage, 1001);
        CString strMessage(szMessage);
        strMessage.Replace(_T('_'), _T(' '));
        CStringUtils::Format(strError,
                             _T("An error occurred while closing the route.\r\nLine: %d Number of Waypoints: %d\r\n%s"),
                             static_cast<int>(dwStep), GetLegCount(), strMessage);
        e->Delete();
    }
    return false;
}

// Labels the waypoints that have neither name nor label with a prefix of at most three characters
// and their place in the route. The prefix "Lake" gives the third waypoint "Lak003". Named
// waypoints are skipped but still counted, so the numbers can have gaps.
void CRoute::NameUnnamedWaypoints(CTerraDoc* pDoc, int nCommandHint)
{
    CString strPrefix;
    GetStr(pDoc, 3, strPrefix, true);
    if (strPrefix.IsEmpty())
        strPrefix = m_strLabel;
    if (strPrefix.IsEmpty())
        strPrefix = _T("RPT");
    strPrefix = strPrefix.Left(3);
    for (int i = 0; i < GetLegCount(); ++i) {
        CWaypoint* pWaypoint = m_legs[static_cast<size_t>(i)]->GetWaypoint();
        if (!pWaypoint)
            continue;
        CString strName, strLabel;
        pWaypoint->GetRawStr(pDoc, COLUMN_NAME, strName, 0.0, 0.0, true);
        pWaypoint->GetRawStr(pDoc, COLUMN_LABEL, strLabel, 0.0, 0.0, true);
        // A waypoint visited twice is labelled at its first visit and passed over at the second.
        if (!strName.IsEmpty() || !strLabel.IsEmpty())
            continue;
        if (nCommandHint != 0 && pWaypoint->GetUndoMark() == 0)
            pWaypoint->UndoPointModify(pDoc, nCommandHint);
        CString strNew;
        CStringUtils::Format(strNew, _T("%s%03d"), strPrefix, i + 1);
        pWaypoint->SetStr(pDoc, nCommandHint, COLUMN_LABEL, strNew);
    }
}

// Makes up a name for a route without one. Without a label it joins the first and last waypoint
// texts, as in "A-B", and stays empty if either is empty. With a label the current GPS converts
// it; without a GPS the text stays empty.
void CRoute::ComputedName(CTerraDoc* pDoc, CString& strText)
{
    strText.Empty();
    if (m_strLabel.IsEmpty()) {
        if (m_legs.empty())
            return;
        CString strFirst, strLast;
        m_legs.front()->GetStr(pDoc, COLUMN_LEG_WAYPOINT, strFirst, true);
        m_legs.back()->GetStr(pDoc, COLUMN_LEG_WAYPOINT, strLast, true);
        if (!strFirst.IsEmpty() && !strLast.IsEmpty())
            CStringUtils::Format(strText, _T("%s-%s"), strFirst, strLast);
        return;
    }
    if (CGPS* pGPS = GetCurrentGPS())
        pGPS->ConvertTrackName(strText, m_strLabel);
}

// Formats one column as text. A column not handled here throws; one without a value, such as an
// unset modified time, gives an empty text.
void CRoute::GetStr(CTerraDoc* pDoc, int nColumn, CString& strText, bool bWithUnits)
{
    strText.Empty();
    switch (nColumn) {
    case COLUMN_LABEL:
        strText = m_strLabel;
        break;
    case COLUMN_TYPE:
        strText = m_strType;
        break;
    case COLUMN_DESCRIPTION:
        strText = m_strDescription;
        break;
    case COLUMN_NAME:
        if (m_strName.IsEmpty())
            ComputedName(pDoc, strText);
        else
            strText = m_strName;
        break;
    case COLUMN_ROUTE_DISTANCE:
        FormatDistance(strText, m_dLength, bWithUnits, -1);
        break;
    case COLUMN_AREA:
        FormatArea(strText, GetArea(), bWithUnits, GetPrecisionPreference(_T("Area")));
        break;
    case COLUMN_MODIFIED:
        if (!IsNoValue(m_dModifiedTime))
            FormatDateTime(strText, m_dModifiedTime, 0, false, true, GetPrecisionPreference(_T("Timestamp")));
        break;
    case COLUMN_ROUTE_NUM_LEGS:
        // Without units the count is padded to eight places, so that 12 becomes six spaces and
        // "12" and columns of counts line up.
        CStringUtils::Format(strText, bWithUnits ? _T("%d") : _T("%8d"), GetLegCount());
        break;
    case COLUMN_TRACK_ASCENT:
    case COLUMN_TRACK_DESCENT: {
        double dTotal = 0.0, dAscent = 0.0, dDescent = 0.0;
        GetElevationStats(dTotal, dAscent, dDescent);
        const double dValue = nColumn == COLUMN_TRACK_ASCENT ? dAscent : dDescent;
        FormatElevation(strText, dValue, bWithUnits, -1);
        break;
    }
    default:
        AfxThrowNotSupportedException();
    }
}

// Differs from GetStr only in the name: it gives the stored one, empty if there is none, and never
// a computed one.
void CRoute::GetRawStr(CTerraDoc* pDoc, int nColumn, CString& strText, bool bWithUnits)
{
    if (nColumn == COLUMN_NAME) {
        strText = m_strName;
        return;
    }
    GetStr(pDoc, nColumn, strText, bWithUnits);
}

int32_t CRoute::GetInt(CTerraDoc*, int nColumn)
{
    if (nColumn != COLUMN_ROUTE_NUM_LEGS)
        AfxThrowNotSupportedException();
    return GetLegCount();
}

double CRoute::GetDouble(int nColumn)
{
    double dTotal = 0.0, dAscent = 0.0, dDescent = 0.0;
    switch (nColumn) {
    case COLUMN_ROUTE_DISTANCE:
        return m_dLength;
    case COLUMN_AREA:
        return GetArea();
    case COLUMN_TRACK_ASCENT:
        GetElevationStats(dTotal, dAscent, dDescent);
        return dAscent;
    case COLUMN_TRACK_DESCENT:
        GetElevationStats(dTotal, dAscent, dDescent);
        return dDescent;
    default:
        AfxThrowNotSupportedException();
    }
}

// Stores a text column and announces the change; a column that StoreTextColumn refuses throws
// before anything is announced. No undo point is taken here, so the caller must have set one.
void CRoute::SetStr(CTerraDoc* pDoc, int nCommandHint, int nColumn, const CString& strText)
{
    if (!StoreTextColumn(nColumn, strText, m_strDescription, &m_strName))
        AfxThrowNotSupportedException();
    SetModified(pDoc, nCommandHint);
}

// Relies on the text columns having consecutive numbers from label to name.
bool CRoute::IsTextColumn(int nColumn)
{
    return nColumn >= COLUMN_LABEL && nColumn <= COLUMN_NAME;
}

// When the chosen identifier is empty, falls back to the label on one line, then the name, which
// may be computed, then the description.
void CRoute::GetIdentifierText(CString& strText, int nChoice)
{
    PickIdentifierText(strText, nChoice, _T("Route"), m_strLabel, m_strDescription, m_strName);
    if (!strText.IsEmpty())
        return;
    strText = CStringUtils::ReplaceLineBreaks(m_strLabel);
    if (strText.IsEmpty())
        GetStr(m_pDocument, COLUMN_NAME, strText, true);
    if (strText.IsEmpty())
        strText = m_strDescription;
}

CRouteStyle* CRoute::FindStyle(CTerraDoc* pDoc) const
{
    return pDoc ? pDoc->GetRouteStyle(m_strType, true) : nullptr;
}

CRouteStyle* CRoute::FindStyleOrDefault(CTerraDoc* pDoc) const
{
    CRouteStyle* pStyle = FindStyle(pDoc);
    // The default style replaces a missing one only when there is a document to ask; without a
    // document the result is null.
    return pStyle || !pDoc ? pStyle : pDoc->GetDefaultRouteStyle();
}

// Only a closed route can be filled, and only if its style, or the default one, has a fill pattern
// other than 0.
bool CRoute::IsFilled(CTerraDoc* pDoc)
{
    if (!IsClosed())
        return false;
    CRouteStyle* pStyle = FindStyleOrDefault(pDoc);
    return pStyle && pStyle->GetFillPattern() != 0;
}

// The route takes over the link and deletes it in its destructor, so the caller must not delete
// it.
void CRoute::AddWebLink(CTerraDoc* pDoc, int nCommandHint, CWebLink* pLink)
{
    m_links.AddTail(pLink);
    SetModified(pDoc, nCommandHint);
}

// Opens the first link only. The result tells whether the route has a link, not whether it was
// opened: without shell services it is still true.
bool CRoute::ViewOnline(CTerraDoc* pDoc)
{
    if (m_links.IsEmpty())
        return false;
    if (CShellServices* pServices = GetShellServices())
        pServices->LaunchLink(m_links.GetHead()->m_strHref, pDoc);
    return true;
}

bool CRoute::Edit(CTerraDoc* pDoc, int nCommandHint)
{
    return RunLineEditDialog(pDoc, nCommandHint, _T("cmd-edit-route.asp"), IDS_EDIT_ROUTE);
}
