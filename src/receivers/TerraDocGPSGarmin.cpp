// The Garmin transfer steps: what the document sends as records and what it receives from
// them, with their progress.
#include "receivers/TerraDocGPSGarmin.h"

#include "controls/DlgProgress.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "objects/Leg.h"
#include "objects/Route.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"
#include "receivers/Garmin.h"
#include "receivers/TerraDocGPS.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Runs the record-by-record transfers between the document and the current Garmin unit. Each step
// fetches the driver, sends or reads a record count, moves the records in order and closes with
// the transfer-complete packet; a thrown CException becomes an error code. Received waypoints go
// straight into the caller's list. Received route points are parked in a shared list under a
// mutex: OnGPSReceiveRoutesGarmin fills it, and then either AddGarminRoutePoints moves the points
// into the document or DiscardGarminRoutePoints frees them.
constexpr char kSourceFile[] = "TerraDocGPSGarmin";
constexpr int kColumnGPSName = 3;
constexpr int kColumnGPSComment = 32;

std::mutex g_pendingLock;
// The list owns the waypoints but not the routes, which sit in the list the route step filled, so
// those routes must still exist when the points are added. Touch it only with g_pendingLock held.
std::vector<std::pair<CRoute*, CWaypoint*>> g_pendingPoints;

CGarmin* CurrentGarmin()
{
    // The cast gives null without a receiver and also when the current one is of another family;
    // the steps answer both with GPS_ERROR_PROGRAM.
    return dynamic_cast<CGarmin*>(GetCurrentGPS());
}

void ShowProgress(CDlgProgress* pProgress, UINT nTextId, int n, int nTotal)
{
    // The test on the total also keeps the division below from dividing by zero.
    if (!pProgress || nTotal <= 0)
        return;
    CString strCount, strText;
    strCount.Format(_T("%d/%d"), n, nTotal);
    AfxFormatString1(strText, nTextId, strCount);
    pProgress->SetStatusText(strText);
    // Whole percent, rounded down: record 3 of 8 gives 300 / 8 = 37. The product is taken in 64
    // bits so that a large n cannot overflow it.
    pProgress->SetProgress(static_cast<int>(static_cast<long long>(n) * 100 / nTotal));
}

// A count, its records and the closing packet, appending the waypoints.
int ReceiveWaypointRecords(CGarmin* pGarmin, int* pWarnings, CDlgProgress* pProgress, CPtrList* pList, double dNow)
{
    uint16_t nCount = 0;
    int nResult = pGarmin->GPSReceiveNumRecords(nCount);
    if (nResult != GPS_OK)
        return nResult;
    for (int i = 0; i < nCount; ++i) {
        ShowProgress(pProgress, 1926, i + 1, nCount);
        CWaypoint* pWaypoint = nullptr;
        // A failure in the middle returns at once; the waypoints appended so far stay in the list
        // and remain the caller's to free.
        if ((nResult = pGarmin->GPSReceiveWaypoint(&pWaypoint, pWarnings, i, dNow)) != GPS_OK)
            return nResult;
        // A record may succeed without yielding a waypoint; it still counts as one of the nCount
        // records.
        if (pWaypoint)
            pList->AddTail(pWaypoint);
    }
    return pGarmin->GPSReceiveXferCmplt();
}

void DeleteWaypoints(CPtrList& list)
{
    while (!list.IsEmpty())
        delete static_cast<CWaypoint*>(list.RemoveHead());
}

// The unit lists its proximity waypoints among its waypoints as well: each comes once, as
// the waypoint, with the proximity distance its proximity record gives. Proximity records
// of no listed waypoint are taken as they are. Empties the proximity list.
void MergeProximityWaypoints(CPtrList& proximity, CPtrList* pList)
{
    while (!proximity.IsEmpty()) {
        // The record is owned here until it is handed to pList, so one that merely repeats a
        // listed waypoint is freed at the end of the turn.
        std::unique_ptr<CWaypoint> pNear(static_cast<CWaypoint*>(proximity.RemoveHead()));
        CWaypoint* pSame = nullptr;
        for (POSITION pos = pList->GetHeadPosition(); pos && !pSame;) {
            auto* pWaypoint = static_cast<CWaypoint*>(pList->GetNext(pos));
            // Coordinates are compared exactly, with no tolerance: the same name at a slightly
            // different position counts as another waypoint.
            if (pWaypoint->m_strGPSName == pNear->m_strGPSName && pWaypoint->GetLatitude() == pNear->GetLatitude() &&
                pWaypoint->GetLongitude() == pNear->GetLongitude())
                pSame = pWaypoint;
        }
        if (!pSame)
            pList->AddTail(pNear.release());
        else if (!IsNoValue(pNear->m_dProximity))
            pSame->SetProximity(nullptr, 0, pNear->m_dProximity);
    }
}

} // namespace

int OnGPSReceiveWaypointsGarmin(CTerraDocGPS*, int* pWarnings, CDlgProgress* pProgress, CPtrList* pList, double dNow)
{
    CGarmin* pGarmin = CurrentGarmin();
    if (!pGarmin || !pList)
        return GPS_ERROR_PROGRAM;
    int nResult = 0;
    CPtrList proximity;
    try {
        // A unit that keeps no proximity waypoints still has its waypoints read.
        if (pGarmin->GPSBeginReceiveProximityWaypoints() == GPS_OK) {
            // Proximity records are collected apart, because they can be matched only after the
            // ordinary waypoints have arrived.
            nResult = ReceiveWaypointRecords(pGarmin, pWarnings, pProgress, &proximity, dNow);
            if (nResult != GPS_OK) {
                DeleteWaypoints(proximity);
                return nResult;
            }
        }
        nResult = pGarmin->GPSBeginReceiveWaypoints();
        if (nResult == GPS_OK)
            nResult = ReceiveWaypointRecords(pGarmin, pWarnings, pProgress, pList, dNow);
        if (nResult == GPS_OK)
            MergeProximityWaypoints(proximity, pList);
        // The merge leaves this list empty, so there is something to free here only when the
        // waypoint transfer failed.
        DeleteWaypoints(proximity);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, 98, "OnGPSReceiveWaypointsGarmin", e);
        e->Delete();
        DeleteWaypoints(proximity);
        // An error code obtained before the exception is kept; only a result that still says OK is
        // replaced.
        if (nResult == GPS_OK)
            nResult = GPS_ERROR_PROGRAM;
    }
    return nResult;
}

int OnGPSReceiveRoutesGarmin(CTerraDocGPS* pDoc, int* pWarnings, CDlgProgress* pProgress, CPtrList* pList, double dNow,
                             int)
{
    CGarmin* pGarmin = CurrentGarmin();
    if (!pGarmin || !pList)
        return GPS_ERROR_PROGRAM;
    // Frees points an earlier step left behind. Without this, the assignment at the end would
    // overwrite their raw pointers and leak them.
    DiscardGarminRoutePoints();
    std::vector<std::pair<CRoute*, CWaypoint*>> points;
    int nResult = 0;
    try {
        if ((nResult = pGarmin->GPSBeginReceiveRoutes()) != GPS_OK)
            return nResult;
        uint16_t nCount = 0;
        if ((nResult = pGarmin->GPSReceiveNumRecords(nCount)) != GPS_OK)
            return nResult;
        CRoute* pLastRoute = nullptr;
        // The count covers all records of the transfer, not the routes: headers, points and other
        // packets each use up one turn.
        for (int i = 0; i < nCount && nResult == GPS_OK; ++i) {
            ShowProgress(pProgress, 1924, i + 1, nCount);
            void* pObject = nullptr;
            int nPacketId = 0;
            nResult = pGarmin->GPSReceiveRouteHeaderWaypointOrLink(pDoc, &pObject, pWarnings, nPacketId, dNow);
            if (nResult != GPS_OK)
                break;
            if (nPacketId == kGarminPidRteHdr && pObject) {
                // A header starts a new route, and the points that follow belong to it until the
                // next header arrives.
                pLastRoute = static_cast<CRoute*>(pObject);
                pList->AddTail(pLastRoute);
            } else if (nPacketId == kGarminPidRteWptData && pObject) {
                // Owned at once, so that the early exit for a misplaced point frees it.
                std::unique_ptr<CWaypoint> pWaypoint(static_cast<CWaypoint*>(pObject));
                if (!pLastRoute) {
                    // Device data: a point before any header is a packet this driver cannot place.
                    LogValueA("OnGPSReceiveRoutesGarmin - route waypoint before a header", static_cast<DWORD>(i));
                    nResult = GPS_ERROR_BAD_PACKET;
                    break;
                }
                points.emplace_back(pLastRoute, pWaypoint.release());
            }
        }
        if (nResult == GPS_OK)
            nResult = pGarmin->GPSReceiveXferCmplt();
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, 186, "OnGPSReceiveRoutesGarmin", e);
        e->Delete();
        if (nResult == GPS_OK)
            nResult = GPS_ERROR_PROGRAM;
    }
    // On failure the points are freed here and nothing is published, while routes already appended
    // stay in pList without points.
    if (nResult != GPS_OK) {
        for (auto& point : points)
            delete point.second;
        return nResult;
    }
    // Published only when the whole transfer succeeded, so AddGarminRoutePoints never sees half a
    // transfer.
    std::lock_guard<std::mutex> guard(g_pendingLock);
    g_pendingPoints = std::move(points);
    return nResult;
}

void AddGarminRoutePoints(CTerraDocGPS* pDoc, int nToken)
{
    std::vector<std::pair<CRoute*, CWaypoint*>> points;
    {
        std::lock_guard<std::mutex> guard(g_pendingLock);
        // Swapping the list out keeps the lock short: the document is changed without holding it,
        // and a second call finds nothing to add twice.
        points.swap(g_pendingPoints);
    }
    for (auto& point : points) {
        CWaypoint* pExisting = nullptr;
        CWaypoint* pUse = point.second;
        // True means the document already has such a waypoint: the received one is deleted and the
        // route uses the existing one. Otherwise the received waypoint itself becomes the leg's
        // and must not be freed here.
        if (pDoc->WaypointFindOrAdd(point.second, &pExisting, nToken)) {
            delete point.second;
            pUse = pExisting;
        }
        pDoc->RouteAddWaypoint(point.first, pUse, 0);
    }
}

void DiscardGarminRoutePoints()
{
    std::vector<std::pair<CRoute*, CWaypoint*>> points;
    {
        std::lock_guard<std::mutex> guard(g_pendingLock);
        // As in AddGarminRoutePoints, the list is emptied under the lock and the waypoints are
        // deleted outside it.
        points.swap(g_pendingPoints);
    }
    for (auto& point : points)
        delete point.second;
}

int OnSendWaypoints(CTerraDocGPS* pDoc, int*, CPtrList* pList, CDlgProgress* pProgress)
{
    CGarmin* pGarmin = CurrentGarmin();
    if (!pGarmin || !pList)
        return GPS_ERROR_PROGRAM;
    int nResult = 0;
    try {
        const int nTotal = static_cast<int>(pList->GetCount());
        // The unit is told the number of records first; the loop then has to send exactly that
        // many before the closing packet.
        if ((nResult = pGarmin->GPSSendNumRecords(static_cast<uint16_t>(nTotal))) != GPS_OK)
            return nResult;
        int i = 0;
        for (POSITION pos = pList->GetHeadPosition(); pos; ++i) {
            auto* pWaypoint = static_cast<CWaypoint*>(pList->GetNext(pos));
            if ((nResult = pGarmin->GPSSendWaypoint(pWaypoint, pDoc, i, 0)) != GPS_OK)
                return nResult;
            ShowProgress(pProgress, 1930, i + 1, nTotal);
        }
        nResult = pGarmin->GPSSendXferCmplt(kGarminCommandTransferWpt);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, 233, "OnSendWaypoints", e);
        e->Delete();
        if (nResult == GPS_OK)
            nResult = GPS_ERROR_PROGRAM;
    }
    return nResult;
}

int OnSendRouteGarmin(CTerraDocGPS* pDoc, int*, CPtrList* pList, CDlgProgress* pProgress)
{
    CGarmin* pGarmin = CurrentGarmin();
    if (!pGarmin || !pList)
        return GPS_ERROR_PROGRAM;
    int nResult = 0;
    // A refused Records packet skips its route, and stays the step's result.
    int nRefused = 0;
    try {
        int nTotal = 0;
        for (POSITION pos = pList->GetHeadPosition(); pos;)
            nTotal += static_cast<CRoute*>(pList->GetNext(pos))->GetLegCount();
        int nSent = 0;
        for (POSITION pos = pList->GetHeadPosition(); pos;) {
            auto* pRoute = static_cast<CRoute*>(pList->GetNext(pos));
            const int nLegs = pRoute->GetLegCount();
            // The route header is a record too: a route with 5 legs announces 6.
            const int nCountResult = pGarmin->GPSSendNumRecords(static_cast<uint16_t>(nLegs + 1));
            if (nCountResult != GPS_OK) {
                nRefused = nCountResult;
                continue;
            }
            if ((nResult = pGarmin->GPSSendRouteHeader(pDoc, pRoute)) != GPS_OK)
                return nResult;
            for (int j = 0; j < nLegs; ++j) {
                CLeg* pLeg = pRoute->GetLeg(j);
                CWaypoint* pWaypoint = pLeg ? pLeg->GetWaypoint() : nullptr;
                if (!pWaypoint) {
                    ReportAssertion(j, nLegs, kSourceFile, __LINE__);
                    return GPS_ERROR_PROGRAM;
                }
                CString strName, strComment;
                pLeg->GetStr(pDoc, 80, strName, false);
                pLeg->GetStr(pDoc, 81, strComment, false);
                // A leg can have its own name and comment. They are written into a temporary copy,
                // so the document's waypoint, which other routes may share, stays unchanged.
                CWaypoint copy(*pWaypoint);
                copy.SetStr(nullptr, 0, kColumnGPSName, strName);
                copy.SetStr(nullptr, 0, kColumnGPSComment, strComment);
                ShowProgress(pProgress, 1928, ++nSent, nTotal);
                if ((nResult = pGarmin->GPSSendWaypoint(&copy, pDoc, j, 1)) != GPS_OK)
                    return nResult;
            }
            nResult = pGarmin->GPSSendXferCmplt(kGarminCommandTransferWpt);
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, 329, "OnSendRouteGarmin", e);
        e->Delete();
        if (nResult == GPS_OK)
            nResult = GPS_ERROR_PROGRAM;
    }
    // A hard error takes precedence; otherwise the refusal of the last refused route is returned,
    // although the other routes were sent.
    return nResult != GPS_OK ? nResult : nRefused;
}

int OnSendTrackGarmin(CTerraDocGPS* pDoc, int*, CPtrList* pList, CDlgProgress* pProgress)
{
    CGarmin* pGarmin = CurrentGarmin();
    if (!pGarmin || !pList)
        return GPS_ERROR_PROGRAM;
    int nResult = 0;
    int nRefused = 0;
    try {
        int nTotal = 0;
        for (POSITION pos = pList->GetHeadPosition(); pos;)
            nTotal += static_cast<CTrack*>(pList->GetNext(pos))->GetPointCount();
        int nSent = 0;
        for (POSITION pos = pList->GetHeadPosition(); pos;) {
            auto* pTrack = static_cast<CTrack*>(pList->GetNext(pos));
            const int nPoints = pTrack->GetPointCount();
            // A unit without track headers is told the points alone.
            const bool bHeader = pGarmin->GetTrackHeaderType() != GARMIN_TRACK_NO_HEADER;
            // 100 points are announced as 101 records with a header and as 100 without.
            const int nCountResult = pGarmin->GPSSendNumRecords(static_cast<uint16_t>(nPoints + (bHeader ? 1 : 0)));
            if (nCountResult != GPS_OK) {
                nRefused = nCountResult;
                continue;
            }
            if ((nResult = pGarmin->GPSSendTrackHeader(pTrack, pDoc)) != GPS_OK)
                return nResult;
            for (int i = 0; i < nPoints; ++i) {
                CTrackpointBase* pPoint = pTrack->GetPoint(__LINE__, i);
                if (!pPoint) {
                    ReportAssertion(i, nPoints, kSourceFile, __LINE__);
                    return GPS_ERROR_PROGRAM;
                }
                // The flag is true for the first point of each track only.
                if ((nResult = pGarmin->GPSSendTracks(static_cast<CTrackpoint*>(pPoint), i == 0)) != GPS_OK)
                    return nResult;
                ShowProgress(pProgress, 1929, ++nSent, nTotal);
            }
            if ((nResult = pGarmin->GPSSendXferCmplt(kGarminCommandTransferWpt)) != GPS_OK)
                return nResult;
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, 411, "OnSendTrackGarmin", e);
        e->Delete();
        if (nResult == GPS_OK)
            nResult = GPS_ERROR_PROGRAM;
    }
    // As for routes, an error that ended the step outranks a track the unit refused.
    return nResult != GPS_OK ? nResult : nRefused;
}
