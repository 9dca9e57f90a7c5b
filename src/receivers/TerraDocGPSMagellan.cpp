// The Magellan steps of the document's transfers.
#include "receivers/TerraDocGPSMagellan.h"

#include "afx/AfxDDX.h"
#include "controls/DlgProgress.h"
#include "foundation/Errors.h"
#include "foundation/StringUtils.h"
#include "objects/Route.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"
#include "receivers/Magellan.h"
#include "receivers/TerraDocGPS.h"

namespace {

// Runs the transfers with a Magellan unit through the general driver interface, one object per
// call. Receiving has no count to go by: the loops ask for the next object until the driver
// reports a failure or hands back none. Sending walks the list and reports progress against its
// known size. Routes arrive without legs in the document; AddMagellanRouteLegs has the driver add
// them afterwards, so it must run while the received routes still exist and the same receiver is
// current.
constexpr LPCSTR kSourceFile = "TerraDocGPSMagellan";
// The unit announces no count: the bar assumes this many waypoints.
constexpr int kAssumedWaypoints = 500;

// The steps need nothing beyond the CGPS interface; only AddMagellanRouteLegs has to cast to the
// Magellan class.
CGPS* Driver()
{
    return GetCurrentGPS();
}

void ShowCount(CDlgProgress* pProgress, UINT nTextId, const CString& strCount, int nPercent)
{
    if (!pProgress)
        return;
    CString strStatus;
    AfxFormatString1(strStatus, nTextId, strCount);
    pProgress->SetStatusText(strStatus);
    // Capped because the receive step can pass its assumed total: waypoint 600 of an assumed 500
    // comes in as 120.
    pProgress->SetProgress(nPercent > 100 ? 100 : nPercent);
}

int Percent(long long nDone, long long nTotal)
{
    // An empty total counts as finished, which also avoids dividing by zero. With 500 assumed,
    // waypoint 4 gives 0 and waypoint 250 gives 50.
    return nTotal > 0 ? static_cast<int>(nDone * 100 / nTotal) : 100;
}

} // namespace

int OnGPSReceiveWaypointsMagellan(CTerraDocGPS*, int* pWarnings, CDlgProgress* pProgress, CPtrList* pList, double dNow)
{
    CGPS* pGPS = Driver();
    int nResult = GPS_ERROR_PROGRAM;
    try {
        nResult = pGPS->GPSBeginReceiveWaypoints();
        // Success is asked of the driver rather than compared with GPS_OK, so the driver decides
        // which codes count as success.
        if (!pGPS->IsSuccess(nResult))
            return nResult;
        for (int n = 0;; ++n) {
            CWaypoint* pWaypoint = nullptr;
            nResult = pGPS->GPSReceiveWaypoint(&pWaypoint, pWarnings, n, dNow);
            // The only way out of the loop besides an exception. A success without a waypoint is
            // the normal end, and its code becomes the step's result; a failure is returned
            // likewise, with the waypoints received so far left in the list.
            if (!pGPS->IsSuccess(nResult) || !pWaypoint) {
                // Frees an object that came along with a failure; deleting null does nothing.
                delete pWaypoint;
                break;
            }
            pList->AddTail(pWaypoint);
            CString strCount;
            strCount.Format(_T("%d"), n + 1);
            ShowCount(pProgress, 1926, strCount, Percent(n + 1, kAssumedWaypoints));
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, 56, "OnGPSReceiveWaypointsMagellan", e);
        e->Delete();
        // The waypoints already appended stay in pList after an exception too, so the caller has
        // to deal with them whatever the result is.
        return GPS_ERROR_RECEIVE;
    }
    return nResult;
}

int OnGPSReceiveRoutesMagellan(CTerraDocGPS* pDoc, int* pWarnings, CDlgProgress* pProgress, CPtrList* pList, double,
                               int nToken)
{
    CGPS* pGPS = Driver();
    int nResult = GPS_ERROR_PROGRAM;
    try {
        nResult = pGPS->GPSBeginReceiveRoutes();
        if (!pGPS->IsSuccess(nResult))
            return nResult;
        for (;;) {
            CRoute* pRoute = nullptr;
            // The driver gets the progress dialog itself, which is why this loop shows no count of
            // its own.
            nResult = pGPS->GPSReceiveRoutes(pDoc, &pRoute, pWarnings, pProgress, nToken);
            if (!pGPS->IsSuccess(nResult) || !pRoute) {
                delete pRoute;
                break;
            }
            pList->AddTail(pRoute);
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, 97, "OnGPSReceiveRoutesMagellan", e);
        e->Delete();
        return GPS_ERROR_RECEIVE;
    }
    return nResult;
}

int OnSendWaypointsMagellan(CTerraDocGPS* pDoc, int*, CPtrList* pList, CDlgProgress* pProgress)
{
    CGPS* pGPS = Driver();
    int nResult = GPS_OK;
    try {
        const int nTotal = static_cast<int>(pList->GetCount());
        int n = 0;
        for (POSITION pos = pList->GetHeadPosition(); pos; ++n) {
            auto* pWaypoint = static_cast<CWaypoint*>(pList->GetNext(pos));
            CString strCount;
            strCount.Format(_T("%d/%d"), n + 1, nTotal);
            ShowCount(pProgress, 1930, strCount, Percent(n + 1, nTotal));
            nResult = pGPS->GPSSendWaypoint(pWaypoint, pDoc, n, 0);
            // Unlike the route and track steps, the first waypoint that fails ends the whole step.
            if (!pGPS->IsSuccess(nResult))
                break;
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, 141, "OnSendWaypointsMagellan", e);
        e->Delete();
        return GPS_ERROR_PROGRAM;
    }
    return nResult;
}

// Every route is sent whatever became of the one before; the step fails when any did.
int OnSendRouteMagellan(CTerraDocGPS* pDoc, int*, CPtrList* pList, CDlgProgress* pProgress)
{
    CGPS* pGPS = Driver();
    int nResult = GPS_OK;
    int nFailure = GPS_OK;
    try {
        int nTotal = 0;
        for (POSITION pos = pList->GetHeadPosition(); pos;)
            nTotal += static_cast<CRoute*>(pList->GetNext(pos))->GetLegCount();
        int nBefore = 0;
        for (POSITION pos = pList->GetHeadPosition(); pos;) {
            auto* pRoute = static_cast<CRoute*>(pList->GetNext(pos));
            // nBefore is the number of legs in the routes before this one, so the driver can show
            // progress over the whole list: routes of 3 and 5 legs are sent with 0 and 3, both
            // with a total of 8.
            nResult = pGPS->GPSSendRoute(pRoute, pDoc, nBefore, nTotal, pProgress);
            // The first failure is the one kept, since a later success overwrites nResult.
            if (!pGPS->IsSuccess(nResult) && nFailure == GPS_OK)
                nFailure = nResult;
            nBefore += pRoute->GetLegCount();
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, 179, "OnSendRouteMagellan", e);
        e->Delete();
        return GPS_ERROR_PROGRAM;
    }
    // Without a failure the last driver code is returned, or GPS_OK for an empty list.
    return nFailure != GPS_OK ? nFailure : nResult;
}

// A failed point leaves its track for the next one; the step fails when any point did.
int OnSendTrackMagellan(CTerraDocGPS*, int*, CPtrList* pList, CDlgProgress* pProgress)
{
    CGPS* pGPS = Driver();
    int nResult = GPS_OK;
    int nFailure = GPS_OK;
    try {
        int nTotal = 0;
        for (POSITION pos = pList->GetHeadPosition(); pos;)
            nTotal += static_cast<CTrack*>(pList->GetNext(pos))->GetPointCount();
        int n = 0;
        for (POSITION pos = pList->GetHeadPosition(); pos;) {
            auto* pTrack = static_cast<CTrack*>(pList->GetNext(pos));
            for (int i = 0; i < pTrack->GetPointCount(); ++i) {
                CTrackpointBase* pPoint = pTrack->GetPoint(__LINE__, i);
                if (!pPoint) {
                    ReportAssertion(i, pTrack->GetPointCount(), kSourceFile, __LINE__);
                    return GPS_ERROR_PROGRAM;
                }
                // Counts points over all tracks. Points skipped after a failure are not counted,
                // so n can stay below nTotal.
                ++n;
                CString strCount;
                strCount.Format(_T("%d/%d"), n, nTotal);
                ShowCount(pProgress, 1929, strCount, Percent(n, nTotal));
                nResult = pGPS->GPSSendTracks(static_cast<CTrackpoint*>(pPoint), false);
                if (!pGPS->IsSuccess(nResult)) {
                    if (nFailure == GPS_OK)
                        nFailure = nResult;
                    // Leaves the inner loop only; the outer one goes on with the next track.
                    break;
                }
            }
        }
        // Sets the bar to full at the end in any case, since after skipped points or with no
        // points at all the loop would not have got there.
        if (pProgress) {
            CString strDone;
            strDone.LoadString(1994);
            pProgress->SetStatusText(strDone);
            pProgress->SetProgress(100);
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, 247, "OnSendTrackMagellan", e);
        e->Delete();
        return GPS_ERROR_PROGRAM;
    }
    return nFailure != GPS_OK ? nFailure : nResult;
}

void AddMagellanRouteLegs(CTerraDocGPS* pDoc, CPtrList* pRoutes, int* pWarnings, int nToken)
{
    // The legs are kept in the driver object between the two phases, so a receiver of another
    // family has nothing to add.
    auto* pMagellan = dynamic_cast<CMagellan*>(GetCurrentGPS());
    if (!pMagellan)
        return;
    for (POSITION pos = pRoutes->GetHeadPosition(); pos;)
        pMagellan->AddReceivedRouteLegs(pDoc, static_cast<CRoute*>(pRoutes->GetNext(pos)), pWarnings, nToken);
    // Done after the loop, because each route's lookup needs what the driver remembers.
    pMagellan->ForgetReceivedRoutes();
}
