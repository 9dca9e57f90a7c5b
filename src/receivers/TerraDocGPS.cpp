// The document's GPS commands: sending, receiving, the transfer steps and their dispatch.
#include "receivers/TerraDocGPS.h"

#include "afx/AfxBeep.h"
#include "afx/AfxMsgBox.h"
#include "controls/DlgGenericMessage.h"
#include "controls/DlgProgress.h"
#include "controls/ProgressRunner.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "geocaches/Geocache.h"
#include "geodesy/TimeUtils.h"
#include "geodesy/Units.h"
#include "objects/Leg.h"
#include "objects/Route.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "receivers/DlgGPSReceive.h"
#include "receivers/DlgGPSSend.h"
#include "receivers/GPS.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "receivers/LowranceFile.h"
#include "receivers/TerraDocGPSGarmin.h"
#include "receivers/TerraDocGPSMagellan.h"
#include "shell/SolvantricApp.h"
#include "shell/SolvantricMDIFrameWnd.h"

#include <utility>
#include <vector>

// Carries out the GPS commands, moving waypoints, routes, tracks and geocaches between the
// document and the selected receiver. Units reached by file or MTP are served by a single read or
// write call of the driver. The others go through steps: connect, one for each kind of data,
// disconnect; each runs in a worker under a progress window and is dispatched by model family. A
// failed step is reported where it is run, the remaining data steps are skipped, and an opened
// connection is still closed. Dialogs, clock and beep can be replaced by hooks kept in globals.
IMPLEMENT_DYNCREATE(CTerraDocGPS, CTerraDoc)

BEGIN_MESSAGE_MAP(CTerraDocGPS, CTerraDoc)
    ON_COMMAND(4058, OnSendToGPS)
    ON_COMMAND(4050, OnReceiveFromGPS)
    ON_COMMAND(4056, OnReceiveWaypointsFromGPS)
    ON_COMMAND(4052, OnReceiveRoutesFromGPS)
    ON_COMMAND(4054, OnReceiveTracksFromGPS)
    ON_COMMAND(4057, OnReceiveGeocachesFromGPS)
    ON_UPDATE_COMMAND_UI(4058, OnUpdateGPSCommand)
    ON_UPDATE_COMMAND_UI(4050, OnUpdateGPSCommand)
    ON_UPDATE_COMMAND_UI(4056, OnUpdateGPSCommand)
    ON_UPDATE_COMMAND_UI(4052, OnUpdateGPSCommand)
    ON_UPDATE_COMMAND_UI(4054, OnUpdateGPSCommand)
    ON_UPDATE_COMMAND_UI(4057, OnUpdateGPSCommand)
END_MESSAGE_MAP()

namespace {

constexpr LPCSTR kSourceFile = "src\\gps\\TerraDocGPS";
// The column whose text is an object's name on the unit. The route check and the matching of
// received waypoints with geocaches both read it through GetStr.
constexpr int kColumnGPSName = 3;

GPSBeepHook g_pBeepHook = nullptr;
GPSTransferClock g_transferClock;

// Whole seconds, as the timer counts them.
time_t TransferClockNow()
{
    return static_cast<time_t>(g_transferClock ? g_transferClock() : GetCurrentUnixTime());
}

CString LoadText(UINT nId)
{
    CString str;
    str.LoadString(nId);
    return str;
}

// Null when no GPS is selected. The two text helpers below turn that into an empty string, so that
// an error message can be built even then.
CGPSReceiver* CurrentReceiver()
{
    CGPS* pGPS = GetCurrentGPS();
    return pGPS ? pGPS->GetGPSReceiver() : nullptr;
}

CString ReceiverName()
{
    CGPSReceiver* pReceiver = CurrentReceiver();
    return pReceiver ? pReceiver->GetDisplayName() : CString();
}

CString ConnectionText()
{
    CGPSReceiver* pReceiver = CurrentReceiver();
    return pReceiver ? pReceiver->GetConnectionSettingsText() : CString();
}

void AddCommandHelp(LPCTSTR lpszTitle, LPCTSTR lpszPage)
{
    if (g_pApp)
        g_pApp->GetMessageLog().AddLastCommandHelp(lpszTitle, lpszPage);
}

// The text is cut to what the buffer holds, and underscores become blanks. The exception stays the
// caller's, who still has to delete it.
CString ExceptionMessage(CException* e)
{
    TCHAR szText[1024] = {0};
    e->GetErrorMessage(szText, 1024);
    CString strText(szText);
    strText.Replace(_T("_"), _T(" "));
    return strText;
}

// For lists that still own their objects, which holds only until these are handed on: deleting
// them later would leave the document with dangling pointers.
template <class TList>
void DeleteReceived(TList& list)
{
    while (!list.IsEmpty())
        delete list.RemoveHead();
}

// A route none of whose points could be taken (each left out for its values, or naming a
// waypoint the document lacks) is not added: a route without legs is no route.
void DeleteRoutesWithoutLegs(CRouteList& routes)
{
    for (POSITION pos = routes.GetHeadPosition(); pos;) {
        // GetNext moves pos on before the route is judged, so removing the entry at the kept
        // position does not disturb the walk.
        const POSITION at = pos;
        CRoute* pRoute = routes.GetNext(pos);
        if (pRoute->GetLegCount() == 0) {
            routes.RemoveAt(at);
            delete pRoute;
        }
    }
}

// What RunGPSOperation hands to the worker and gets back from it. The pointers lead to variables
// of the callers, which have to outlive the step; nResult and bReported are written by the worker
// and read once it has ended.
struct GPSOperationInfo
{
    CTerraDocGPS* pDoc = nullptr;
    int* pOperation = nullptr;
    CPtrList* pList = nullptr;
    int* pWarnings = nullptr;
    int nToken = 0;
    int nResult = 0;
    // A failed internal check already told the user; the step fails without a second box.
    bool bReported = false;
};

// Runs one step inside RunWithProgress and turns the exceptions it catches into GPS_ERROR_PROGRAM,
// so that they do not pass through the progress code. Both handlers set bReported, which keeps
// RunGPSOperation from reporting the same failure again.
int GPSTransferThreadProc(void* pUserData, CDlgProgress* pProgress)
{
    auto* pInfo = static_cast<GPSOperationInfo*>(pUserData);
    try {
        pInfo->nResult =
            DoGPSOperation(pInfo->pDoc, *pInfo->pOperation, pProgress, pInfo->pList, pInfo->pWarnings, pInfo->nToken);
    } catch (CInternalErrorException* e) {
        e->Delete();
        pInfo->nResult = GPS_ERROR_PROGRAM;
        pInfo->bReported = true;
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "GPSTransferThreadProc", e);
        e->Delete();
        pInfo->nResult = GPS_ERROR_PROGRAM;
        pInfo->bReported = true;
    }
    return pInfo->nResult;
}

// What the unit sent that was left out for its values, told once the step has ended, on this
// thread: a fault of the unit's data, not of the program.
void ReportStepPositions()
{
    CGPS* pGPS = GetCurrentGPS();
    const CString strReport = pGPS ? pGPS->TakePositionReport() : CString();
    if (strReport.IsEmpty())
        return;
    GPSReport report;
    report.nKind = GPS_REPORT_WARNING;
    report.nTitleId = 1474;
    report.strMessage = strReport;
    CStringUtils::Format(report.strHelpQuery, _T("err-gps-error.asp?type=err&gps=%s&msg=%s"),
                         EncodeQueryText(GetGPSHelpName()), EncodeQueryText(strReport));
    ShowGPSReport(report);
}

bool IsGarminFamily(uint32_t nFamily)
{
    // The families are bits and are tested with one mask. The upper bound keeps out larger family
    // values that share one of these bits.
    return (nFamily & (GPS_FAMILY_GARMIN_AUTOMOTIVE | GPS_FAMILY_GARMIN_MARINE | GPS_FAMILY_GARMIN_AVIATION |
                       GPS_FAMILY_GARMIN_OUTDOORS | GPS_FAMILY_GARMIN_OTHER)) != 0 &&
           nFamily <= GPS_FAMILY_GARMIN_OTHER;
}

} // namespace

// ---- Receivers, help names, the beep -------------------------------------------------------

bool EnsureGPSReceiver()
{
    if (GetCurrentGPS())
        return true;
    // The user may leave the preferences without choosing a receiver, so the selection is looked
    // at again afterwards. On false the callers stop without a message of their own.
    if (g_pApp)
        g_pApp->OnAppPrefsSelectGPSReceiver();
    return GetCurrentGPS() != nullptr;
}

CString GetGPSHelpName()
{
    // Makes the name fit for a help address: "Trail ü 60" becomes "Trail-u-60". The callers here
    // still pass the result through EncodeQueryText.
    CGPSReceiver* pReceiver = GetCurrentGPSReceiver();
    CString strName = pReceiver ? pReceiver->GetDisplayName() : CString(_T("Unknown GPS"));
    strName.Replace(_T(" "), _T("-"));
    strName.Replace(_T("ü"), _T("u"));
    strName.Replace(_T("ū"), _T("u"));
    strName.Replace(_T("ē"), _T("e"));
    return strName;
}

void GPSMessageBeep()
{
    if (g_pBeepHook)
        g_pBeepHook();
    else
        MessageBeep(MB_OK);
}

GPSBeepHook SetGPSBeepHook(GPSBeepHook hook)
{
    // The previous hook is returned so that the caller can put it back. With a null hook the
    // system beep sounds.
    GPSBeepHook previous = g_pBeepHook;
    g_pBeepHook = hook;
    return previous;
}

GPSTransferClock SetGPSTransferClock(GPSTransferClock clock)
{
    // An empty clock brings back the system time. Exchange the clock between transfers only: a
    // start time from one clock and an end time from another give a meaningless duration.
    GPSTransferClock previous = std::move(g_transferClock);
    g_transferClock = std::move(clock);
    return previous;
}

// ---- Sending --------------------------------------------------------------------------------

void CTerraDocGPS::OnUpdateGPSCommand(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

void CTerraDocGPS::ShowStatus(const CString& strText)
{
    // The text is kept even when there is no main frame to show it in.
    m_strLastStatusText = strText;
    if (auto* pFrame = dynamic_cast<CSolvantricMDIFrameWnd*>(AfxGetMainWnd()))
        pFrame->SetStatusText(strText);
}

void CTerraDocGPS::ShowCheckError(const CString& strMessage)
{
    GPSReport report;
    report.nTitleId = 1474;
    report.strMessage = strMessage;
    CStringUtils::Format(report.strHelpQuery, _T("err-gps-error.asp?type=err&gps=%s&msg=%s"),
                         EncodeQueryText(GetGPSHelpName()), EncodeQueryText(strMessage));
    ShowGPSReport(report);
}

bool CTerraDocGPS::CheckGeocachesForGPS(CGeocacheList*)
{
    return true;
}

bool CTerraDocGPS::CheckWaypointsForGPS(CWaypointList*)
{
    return true;
}

// Stops with a message at the first route that cannot go: one with more legs than the unit holds,
// or with a leg whose waypoint has no name for the unit. With a limit of 50, a route of 50 legs
// passes and one of 51 does not. Without routes or a receiver there is nothing to check.
bool CTerraDocGPS::CheckRoutesForGPS(CRouteList* pList)
{
    CGPSReceiver* pReceiver = CurrentReceiver();
    if (!pList || pList->IsEmpty() || !pReceiver)
        return true;
    const int nLimit = pReceiver->GetMaxRouteWaypoints();
    for (POSITION pos = pList->GetHeadPosition(); pos;) {
        CRoute* pRoute = pList->GetNext(pos);
        CString strIdentifier;
        pRoute->GetIdentifierText(strIdentifier, -1);
        CString strMessage;
        if (pRoute->GetLegCount() > nLimit) {
            CStringUtils::Format(strMessage, LoadText(1344), strIdentifier, pRoute->GetLegCount(),
                                 pReceiver->GetDisplayName(), nLimit);
            ShowCheckError(strMessage);
            return false;
        }
        for (int i = 0; i < pRoute->GetLegCount(); ++i) {
            CLeg* pLeg = pRoute->GetLeg(i);
            CWaypoint* pWaypoint = pLeg ? pLeg->GetWaypoint() : nullptr;
            CString strName;
            if (pWaypoint)
                pWaypoint->GetStr(this, kColumnGPSName, strName, 0, 0, false);
            // A leg whose waypoint is gone cannot be sent either.
            if (strName.IsEmpty()) {
                CStringUtils::Format(strMessage, LoadText(1362), strIdentifier);
                ShowCheckError(strMessage);
                return false;
            }
        }
    }
    return true;
}

// Holds each saved track to its limit by itself, but the active tracks to theirs by their sum. If
// both limits are 1000, two tracks of 600 points pass as saved and fail as active with 1200. A
// track without points is refused in either group.
bool CTerraDocGPS::CheckTracksForGPS(CTrackList* pList)
{
    CGPSReceiver* pReceiver = CurrentReceiver();
    CGPS* pGPS = GetCurrentGPS();
    if (!pList || pList->IsEmpty() || !pReceiver)
        return true;
    const int nSavedLimit = pReceiver->GetMaxSavedTrackPoints();
    const int nActiveLimit = pReceiver->GetMaxActiveTrackPoints();
    // These lists only sort the pointers into two groups; the tracks remain the caller's.
    CTrackList saved, active;
    for (POSITION pos = pList->GetHeadPosition(); pos;) {
        CTrack* pTrack = pList->GetNext(pos);
        (pGPS->IsSavedTrack(pTrack) ? saved : active).AddTail(pTrack);
    }
    // Returns false, so that a check can give the message and the refusal in one statement.
    auto noPoints = [this](CTrack* pTrack) {
        CString strIdentifier, strMessage;
        pTrack->GetIdentifierText(strIdentifier, -1);
        CStringUtils::Format(strMessage, _T("The track %s doesn't have any trackpoints. Delete it."), strIdentifier);
        ShowCheckError(strMessage);
        return false;
    };
    for (POSITION pos = saved.GetHeadPosition(); pos;) {
        CTrack* pTrack = saved.GetNext(pos);
        const int nPoints = pTrack->GetPointCount();
        if (nPoints > nSavedLimit) {
            CString strIdentifier, strMessage;
            pTrack->GetIdentifierText(strIdentifier, -1);
            CStringUtils::Format(strMessage, LoadText(1347), strIdentifier, nPoints, pReceiver->GetDisplayName(),
                                 nSavedLimit);
            ShowCheckError(strMessage);
            return false;
        }
        if (nPoints < 1)
            return noPoints(pTrack);
    }
    int nSum = 0;
    for (POSITION pos = active.GetHeadPosition(); pos;) {
        CTrack* pTrack = active.GetNext(pos);
        if (pTrack->GetPointCount() < 1)
            return noPoints(pTrack);
        nSum += pTrack->GetPointCount();
    }
    if (nSum > nActiveLimit) {
        CString strMessage;
        CStringUtils::Format(strMessage, LoadText(1348), nSum, pReceiver->GetDisplayName(), nActiveLimit);
        ShowCheckError(strMessage);
        return false;
    }
    return true;
}

// Sets the pointer of a refused kind to null in the caller, so that the later checks, the steps
// and the final counts of SendToGPS pass over it; the list itself is not changed. The user is told
// once for all refused kinds. The result is false only when kinds were refused and nothing else is
// left to send.
bool CTerraDocGPS::LeaveOutRefusedKinds(CWaypointList*& pWaypoints, CRouteList*& pRoutes, CTrackList*& pTracks,
                                        CGeocacheList*& pGeocaches)
{
    CGPSReceiver* pReceiver = CurrentReceiver();
    if (!pReceiver)
        return true;
    auto asked = [](const auto* pList) { return pList && !pList->IsEmpty(); };
    std::vector<LPCTSTR> refused;
    auto refuse = [&](auto*& pList, uint32_t nCapability, LPCTSTR lpszName) {
        if (asked(pList) && !pReceiver->HasCapability(nCapability)) {
            refused.push_back(lpszName);
            pList = nullptr;
        }
    };
    // Geocaches travel as waypoints and need the same capability.
    refuse(pGeocaches, GPS_CAN_SEND_WAYPOINTS, _T("geocaches"));
    refuse(pWaypoints, GPS_CAN_SEND_WAYPOINTS, _T("waypoints"));
    refuse(pRoutes, GPS_CAN_SEND_ROUTES, _T("routes"));
    refuse(pTracks, GPS_CAN_SEND_TRACKS, _T("tracks"));
    if (refused.empty())
        return true;
    CString strKinds;
    for (size_t i = 0; i < refused.size(); ++i) {
        // One kind stands alone, two read "geocaches and waypoints", and three read "geocaches,
        // waypoints and routes".
        if (i > 0)
            strKinds += i + 1 == refused.size() ? _T(" and ") : _T(", ");
        strKinds += refused[i];
    }
    // Refused lists are null by now, so what is found here is data the unit accepts.
    const bool bLeft = asked(pGeocaches) || asked(pWaypoints) || asked(pRoutes) || asked(pTracks);
    CString strMessage;
    CStringUtils::Format(strMessage, _T("Your %s cannot be sent %s from a computer. %s"), pReceiver->GetDisplayName(),
                         strKinds, bLeft ? _T("Only the other data will be sent.") : _T("Nothing was sent."));
    ShowCheckError(strMessage);
    return bLeft;
}

// Collects the objects in the document's filtered arrays, asks which kinds are to go and passes
// the lists to SendToGPS. The lists hold pointers only and the objects stay with the document, so
// emptying the list of a kind not chosen deletes nothing.
void CTerraDocGPS::OnSendToGPS()
{
    AddCommandHelp(_T("Sending Data to your GPS"), _T("cmd-send-to-gps.asp"));
    CWaypointList waypoints;
    CRouteList routes;
    CTrackList tracks;
    CGeocacheList geocaches;
    try {
        if (!EnsureGPSReceiver())
            return;
        for (int i = 0; i < WaypointGetFilteredCount(); ++i)
            if (CWaypoint* p = WaypointGetInFilteredArray(i))
                waypoints.AddTail(p);
        for (int i = 0; i < GeocacheGetFilteredCount(); ++i)
            if (CGeocache* p = GeocacheGetInFilteredArray(i))
                geocaches.AddTail(p);
        for (int i = 0; i < RouteGetFilteredCount(); ++i)
            if (CRoute* p = GetRouteInFilteredArray(i))
                routes.AddTail(p);
        for (int i = 0; i < TrackGetFilteredCount(); ++i)
            if (CTrack* p = GetTrackInFilteredArray(i))
                tracks.AddTail(p);
        GPSSendChoices choices;
        if (!AskGPSSendChoices(static_cast<int>(waypoints.GetCount()), static_cast<int>(routes.GetCount()),
                               static_cast<int>(tracks.GetCount()), static_cast<int>(geocaches.GetCount()), choices))
            return;
        if (!choices.bWaypoints)
            waypoints.RemoveAll();
        if (!choices.bGeocaches)
            geocaches.RemoveAll();
        if (!choices.bRoutes)
            routes.RemoveAll();
        if (!choices.bTracks)
            tracks.RemoveAll();
        SendToGPS(2318, &waypoints, &routes, &tracks, &geocaches);
    } catch (CException* e) {
        CString strMessage;
        CStringUtils::Format(strMessage, _T("An error occurred while sending data to your %s.\r\n%s\r\n%s\r\n%s"),
                             ReceiverName(), CString(), ConnectionText(), ExceptionMessage(e));
        e->Delete();
        ReportCommandError(2318, strMessage, CString());
    }
}

// The checks come before the connection, so a refused list leaves the unit untouched. Failures end
// in two ways: bSuccess turned false leads to one message at the end, while bStepFailed means that
// RunGPSOperation has dealt with the report and the method just leaves.
void CTerraDocGPS::SendToGPS(int nCommandId, CWaypointList* pWaypoints, CRouteList* pRoutes, CTrackList* pTracks,
                             CGeocacheList* pGeocaches)
{
    AddCommandHelp(_T("Sending Data to your GPS"), _T("cmd-send-to-gps.asp"));
    bool bSuccess = true;
    bool bStepFailed = false;
    bool bCancelled = false;
    CString strError, strHelpPage;
    int nWarnings = 0;
    // Marks how far the work has come. It is printed at the end of the error message, so a new
    // stage needs a value of its own to be told apart.
    int nStep = 325;
    CWaypointList geocacheWaypoints;
    try {
        if (!EnsureGPSReceiver())
            return;
        nStep = 333;
        if (!CheckGeocachesForGPS(pGeocaches))
            return;
        nStep = 341;
        if (!CheckWaypointsForGPS(pWaypoints))
            return;
        // A kind the model cannot take is left out before any limit is read: such models
        // give -1 for the limits of what they do not hold.
        if (!LeaveOutRefusedKinds(pWaypoints, pRoutes, pTracks, pGeocaches))
            return;
        nStep = 345;
        if (!CheckRoutesForGPS(pRoutes))
            return;
        nStep = 349;
        if (!CheckTracksForGPS(pTracks))
            return;
        nStep = 353;
        CGPS* pGPS = GetCurrentGPS();
        CGPSReceiver* pReceiver = pGPS->GetGPSReceiver();
        // Here the driver writes all kinds in one call and hands back its error text, so there are
        // no steps, no transfer timer and no beep.
        if (pReceiver->ConnectsViaFile() || pReceiver->ConnectsViaMTP()) {
            nStep = 357;
            CString strLine = _T("Sending file-based GPS data (");
            if (pWaypoints && !pWaypoints->IsEmpty())
                strLine += _T("waypoints, ");
            if (pRoutes && !pRoutes->IsEmpty())
                strLine += _T("routes, ");
            if (pTracks && !pTracks->IsEmpty())
                strLine += _T("tracks, ");
            strLine += _T(") to ") + pReceiver->GetDisplayName();
            LogMessage(strLine);
            nStep = 365;
            if (!pGPS->GPSWriteToFile(this, pWaypoints, pRoutes, pTracks, pGeocaches, strError, strHelpPage))
                bSuccess = false;
            // A cancelled write is neither an error nor a success: no message follows, and neither
            // the usage counter nor the status text changes.
            bCancelled = bSuccess && pGPS->WasCancelled();
            nStep = 373;
        } else {
            nStep = 378;
            // Geocaches are sent as waypoints made for this transfer only. Unlike the objects in
            // the other lists these belong to this method, which has to delete them on each way
            // out.
            if (pGeocaches)
                for (POSITION pos = pGeocaches->GetHeadPosition(); pos;)
                    if (CWaypoint* pWaypoint = pGeocaches->GetNext(pos)->MakeGPSWaypoint())
                        geocacheWaypoints.AddTail(pWaypoint);
            nStep = 396;
            StartTransferTimer();
            nStep = 402;
            int nResult = RunGPSOperation(GPS_OP_CONNECT, 1516, &nWarnings, nullptr, 0);
            // Kept apart from nResult, which the steps overwrite: a connection that was opened has
            // to be closed even after a step has failed.
            const bool bConnected = nResult == 0;
            struct Step
            {
                int nOperation;
                int nTextId;
                CPtrList* pList;
                int nStep;
            };
            // The order matters: waypoints, those made from geocaches included, go before the
            // routes whose legs refer to them. A step whose list is null or empty is passed over
            // without a progress window.
            const Step steps[] = {
                {GPS_OP_SEND_GEOCACHES, 2325, &geocacheWaypoints, 408},
                {GPS_OP_SEND_WAYPOINTS, 2324, pWaypoints, 412},
                {GPS_OP_SEND_ROUTES, 2320, pRoutes, 416},
                {GPS_OP_SEND_TRACKS, 2322, pTracks, 420},
            };
            for (const Step& step : steps) {
                // After the first failure the remaining steps are skipped, and nResult keeps the
                // code of the step that failed. A failed connection skips them all in the same
                // way.
                if (nResult != 0 || !step.pList || step.pList->IsEmpty())
                    continue;
                nStep = step.nStep;
                nResult = RunGPSOperation(step.nOperation, step.nTextId, &nWarnings, step.pList, 0);
            }
            bStepFailed = nResult != 0;
            int nLastResult = nResult;
            if (bConnected) {
                nStep = 424;
                nLastResult = RunGPSOperation(GPS_OP_DISCONNECT, 2594, &nWarnings, nullptr, 0);
                // A failed disconnect makes the whole transfer count as failed, even when all the
                // data steps went well.
                bStepFailed = bStepFailed || nLastResult != 0;
            }
            BeepIfTransferWasLong(nLastResult);
            nStep = 433;
            DeleteWaypointList(&geocacheWaypoints);
        }
        // The steps all add to one warning value, which is told once after the connection is
        // closed. It is told even when a step failed.
        if (nWarnings != 0)
            pGPS->ReportGPSWarning(nWarnings);
    } catch (const _com_error& e) {
        // _com_error does not derive from CException and needs a handler of its own. Both handlers
        // only fill strError; the message is built below, after the cleanup.
        bool bOk = true;
        FormatComExceptionText(e, bOk, strError, kSourceFile, 447);
        bSuccess = false;
    } catch (CException* e) {
        bool bOk = true;
        FormatExceptionText(e, bOk, strError, kSourceFile, 447);
        e->Delete();
        bSuccess = false;
    }
    // Also reached after an exception, when the deletion inside the try was skipped.
    DeleteWaypointList(&geocacheWaypoints);
    if (!bSuccess) {
        CString strMessage;
        CStringUtils::Format(strMessage, _T("An error occurred while sending data to your %s.\r\n%s\r\n%s %d"),
                             ReceiverName(), strError, ConnectionText(), nStep);
        ReportCommandError(nCommandId, strMessage, strHelpPage);
        return;
    }
    if (bStepFailed || bCancelled)
        return;
    IncrementUsageCounter(_T("Send to GPS"));
    CString strCounts;
    // Adds a part only for a count above zero. Each part ends in ", ", and the cut of two
    // characters further down takes the last one off: "3 waypoints, 2 tracks, " becomes "3
    // waypoints, 2 tracks".
    auto add = [&strCounts](LPCTSTR lpszFormat, INT_PTR nCount) {
        if (nCount > 0) {
            CString strPart;
            CStringUtils::Format(strPart, lpszFormat, static_cast<int>(nCount));
            strCounts += strPart;
        }
    };
    add(_T("%d geocaches, "), pGeocaches ? pGeocaches->GetCount() : 0);
    add(_T("%d waypoints, "), pWaypoints ? pWaypoints->GetCount() : 0);
    INT_PTR nRoutesSent = pRoutes ? pRoutes->GetCount() : 0;
    // This driver can leave routes out of its file, and the status should count only those that
    // went. With another driver the cast gives null and the count stands.
    if (auto* pUSR = dynamic_cast<CLowranceFileUSR*>(GetCurrentGPS()))
        nRoutesSent -= pUSR->GetRoutesNotSent();
    add(_T("%d routes, "), nRoutesSent);
    add(_T("%d tracks, "), pTracks ? pTracks->GetCount() : 0);
    if (strCounts.IsEmpty()) {
        ShowStatus(_T("Transfer complete: Nothing was sent to your ") + ReceiverName());
        return;
    }
    strCounts = strCounts.Left(strCounts.GetLength() - 2);
    ShowStatus(_T("Transfer complete: Successfully sent ") + strCounts + _T(" to your ") + ReceiverName());
}

// ---- Receiving ------------------------------------------------------------------------------

void CTerraDocGPS::OnReceiveFromGPS()
{
    // The choices are asked for before the undo point is opened, so a cancelled dialog leaves no
    // undo point behind. Everything received then runs under this one token.
    AddCommandHelp(_T("Receiving Data from your GPS"), _T("cmd-receive-from-gps.asp"));
    int nToken = 0;
    try {
        if (!EnsureGPSReceiver())
            return;
        GPSReceiveChoices choices;
        if (!AskGPSReceiveChoices(choices))
            return;
        nToken = UndoPointBegin(4730, true);
        ReceiveFromGPS(choices.bWaypoints, choices.bRoutes, choices.bTracks, choices.bSavedTracks, choices.bGeocaches,
                       choices.bOnlyNew, nToken);
        UndoPointEnd(nToken);
        AskToLogFoundGeocaches();
    } catch (CException* e) {
        CString strMessage;
        CStringUtils::Format(strMessage, _T("An error occurred while receiving data from your %s.\r\n%s\r\n%s\r\n%s"),
                             ReceiverName(), CString(), ConnectionText(), ExceptionMessage(e));
        e->Delete();
        ReportCommandError(nToken, strMessage, CString());
    }
}

// Receives without asking for choices, under an undo point of its own. bOnlyNew is passed as
// false, so a unit read by file is not limited to data since the last receive.
void CTerraDocGPS::ReceiveOneKind(int nTransaction, bool bWaypoints, bool bRoutes, bool bTracks, bool bSaved,
                                  bool bGeocaches)
{
    AddCommandHelp(_T("Receiving Data from your GPS"), _T("cmd-receive-from-gps.asp"));
    const int nToken = UndoPointBegin(nTransaction, true);
    ReceiveFromGPS(bWaypoints, bRoutes, bTracks, bSaved, bGeocaches, false, nToken);
    UndoPointEnd(nToken);
}

void CTerraDocGPS::OnReceiveWaypointsFromGPS()
{
    ReceiveOneKind(4734, true, false, false, false, false);
}

void CTerraDocGPS::OnReceiveRoutesFromGPS()
{
    ReceiveOneKind(4731, false, true, false, false, false);
}

// Saved tracks are asked for as well; without that flag ReceiveFromGPS deletes the tracks that
// IsSavedTrack recognises.
void CTerraDocGPS::OnReceiveTracksFromGPS()
{
    ReceiveOneKind(4732, false, false, true, true, false);
}

void CTerraDocGPS::OnReceiveGeocachesFromGPS()
{
    ReceiveOneKind(4735, false, false, false, false, true);
}

// Fetches the kinds asked for and merges them into the document. The flags also say what is still
// to be done: a failed step clears its own and the later ones, which drops their steps, merges and
// no-data messages, while data merged before stays. The result is that of connecting or
// disconnecting; a failed data step or file read is reported on the spot and does not show in it.
int CTerraDocGPS::ReceiveFromGPS(bool bWaypoints, bool bRoutes, bool bTracks, bool bSavedTracks, bool bGeocaches,
                                 bool bOnlyNew, int nToken)
{
    if (!EnsureGPSReceiver())
        return GPS_ERROR_NO_RECEIVER;
    int nResult = 0;
    bool bFailed = false;
    bool bCancelled = false;
    int nWarnings = 0;
    CGPS* pGPS = GetCurrentGPS();
    CGPSReceiver* pReceiver = pGPS->GetGPSReceiver();
    CWaypointList waypointsToMerge;
    // These two lists own their objects until the document takes them over; the catch below
    // deletes whatever is still in them.
    CRouteList routes;
    CTrackList tracks;
    try {
        if (pReceiver->ConnectsViaFile() || pReceiver->ConnectsViaMTP()) {
            CString strLine = _T("Reading file-based GPS data (");
            if (bGeocaches)
                strLine += _T("geocaches, ");
            if (bWaypoints)
                strLine += _T("waypoints, ");
            if (bRoutes)
                strLine += _T("routes, ");
            if (bTracks)
                strLine += _T("tracks, ");
            if (bSavedTracks)
                strLine += _T("saved tracks, ");
            strLine += _T(") from ") + pReceiver->GetDisplayName();
            LogMessage(strLine);
            GPSReadOptions options;
            options.bGeocaches = bGeocaches;
            options.bWaypoints = bWaypoints;
            options.bRoutes = bRoutes;
            options.bTracks = bTracks;
            options.bSavedTracks = bSavedTracks;
            options.nToken = nToken;
            CString strStamp;
            // The time of the last receive is kept under the receiver's display name, so each
            // model has its own. When none is stored, dNewerThan keeps its default.
            if (bOnlyNew && GetCommonSettingString(_T("GPS Receivers"), pReceiver->GetDisplayName(),
                                                   _T("Last Receive Timestamp"), strStamp))
                options.dNewerThan = ParseLocaleDouble(strStamp);
            CString strError, strHelpPage;
            const bool bRead = pGPS->GPSReadFromFile(this, options, strError, strHelpPage);
            // Comes before the result is looked at, so positions left out are told for a failed
            // read too.
            ReportStepPositions();
            if (bRead) {
                bCancelled = pGPS->WasCancelled();
                // The time moves on only after a completed read. If a cancelled read moved it, the
                // next read for new data only would pass over what was never fetched.
                if (!bCancelled) {
                    CString strNow;
                    strNow.Format(_T("%f"), GetCurrentUnixTime());
                    SetCommonSettingString(_T("GPS Receivers"), pReceiver->GetDisplayName(),
                                           _T("Last Receive Timestamp"), strNow);
                }
            } else {
                bFailed = true;
                CString strMessage;
                CStringUtils::Format(strMessage, _T("An error occurred while receiving data from your %s.\r\n%s\r\n%s"),
                                     pReceiver->GetDisplayName(), strError, pReceiver->GetConnectionSettingsText());
                ReportCommandError(nToken, strMessage, strHelpPage);
            }
        } else {
            StartTransferTimer();
            nResult = RunGPSOperation(GPS_OP_CONNECT, 1516, &nWarnings, nullptr, 0);
            if (nResult == 0) {
                // Geocaches arrive among the waypoints, so either wish runs this one step and only
                // its text differs. When the unit lacks the capability, the step is skipped and
                // the flags stay set, which leads to the message further down.
                if ((bWaypoints || bGeocaches) && pReceiver->HasCapability(GPS_CAN_RECEIVE_WAYPOINTS)) {
                    CWaypointList received;
                    const int nText = bWaypoints && bGeocaches ? 2275 : (bGeocaches ? 2273 : 2272);
                    const int nStepResult =
                        RunGPSOperation(GPS_OP_RECEIVE_WAYPOINTS, nText, &nWarnings, &received, nToken);
                    if (nStepResult != 0) {
                        bFailed = true;
                        // Clears the later kinds as well, so that no further data step runs on a
                        // connection that has just failed.
                        bWaypoints = bRoutes = bTracks = bSavedTracks = false;
                        DeleteReceived(received);
                    } else {
                        while (!received.IsEmpty()) {
                            CWaypoint* pWaypoint = received.RemoveHead();
                            CString strName;
                            pWaypoint->GetStr(this, kColumnGPSName, strName, 0, 0, false);
                            // A waypoint that bears the unit name of one of the document's
                            // geocaches, in upper or lower case, is taken for that geocache and
                            // deleted. It would otherwise show up a second time as a plain
                            // waypoint.
                            bool bIsGeocache = false;
                            for (POSITION pos = m_pGeocacheList->GetHeadPosition(); pos && !bIsGeocache;) {
                                CString strCache;
                                m_pGeocacheList->GetNext(pos)->GetStr(this, kColumnGPSName, strCache, 0, 0, false);
                                bIsGeocache = strCache.CompareNoCase(strName) == 0;
                            }
                            if (bIsGeocache)
                                delete pWaypoint;
                            else
                                waypointsToMerge.AddTail(pWaypoint);
                        }
                        if (!waypointsToMerge.IsEmpty()) {
                            // Only what the merge puts into newWaypoints is added. This happens
                            // before the routes are fetched, because their legs refer to waypoints
                            // of the document.
                            CWaypointList newWaypoints;
                            WaypointMerge(&waypointsToMerge, nullptr, &newWaypoints, nToken);
                            WaypointAddList(__LINE__, &newWaypoints, nToken);
                        }
                    }
                }
                if (bRoutes && pReceiver->HasCapability(GPS_CAN_RECEIVE_ROUTES)) {
                    if (RunGPSOperation(GPS_OP_RECEIVE_ROUTES, 2268, &nWarnings, &routes, nToken) != 0) {
                        bFailed = true;
                        bRoutes = bTracks = bSavedTracks = false;
                        // Points set aside during the failed step must go, or a later successful
                        // receive could add them.
                        DiscardGarminRoutePoints();
                        DeleteReceived(routes);
                    } else {
                        // Both calls complete what the route step brought in. They have to come
                        // before DeleteRoutesWithoutLegs, which would take a route still waiting
                        // for its legs for an empty one.
                        AddGarminRoutePoints(this, nToken);
                        AddMagellanRouteLegs(this, &routes, &nWarnings, nToken);
                    }
                }
                if (bTracks && pReceiver->HasCapability(GPS_CAN_RECEIVE_TRACKS)) {
                    if (RunGPSOperation(GPS_OP_RECEIVE_TRACKS, 2270, &nWarnings, &tracks, nToken) != 0) {
                        bFailed = true;
                        bTracks = bSavedTracks = false;
                        DeleteReceived(tracks);
                    }
                }
                // Runs after failed data steps too, since the connection is open. Its result
                // replaces that of connecting and becomes the method's own.
                nResult = RunGPSOperation(GPS_OP_DISCONNECT, 2594, &nWarnings, nullptr, 0);
            } else {
                bFailed = true;
            }
            BeepIfTransferWasLong(nResult);
            // Used only when one of waypoints, routes and tracks was asked for without the other
            // two and the connection closed without an error. A unit that lacks the capability
            // skipped its step, so its empty list ends here as well and gets the second text.
            auto noData = [&](bool bCapable, UINT nNoneId, LPCTSTR lpszKind, LPCTSTR lpszData, LPCTSTR lpszMsg) {
                GPSReport report;
                report.nKind = GPS_REPORT_INFORMATION;
                report.nTitleId = 1474;
                if (bCapable)
                    report.strMessage = LoadText(nNoneId);
                else
                    CStringUtils::Format(report.strMessage,
                                         _T("The Receive %s from GPS command does not work with your %s because it is ")
                                         _T("not capable of sending %s data to your computer."),
                                         lpszKind, pReceiver->GetDisplayName(), lpszData);
                report.strHelpQuery = CString(_T("err-gps-error.asp?type=info&msg=")) + lpszMsg;
                ShowGPSReport(report);
            };
            if (bWaypoints && waypointsToMerge.IsEmpty() && !bRoutes && !bTracks && nResult == 0)
                noData(pReceiver->HasCapability(GPS_CAN_RECEIVE_WAYPOINTS), 2186, _T("Waypoints"), _T("waypoint"),
                       _T("no-waypoints"));
            if (bRoutes) {
                if (!routes.IsEmpty()) {
                    DeleteRoutesWithoutLegs(routes);
                    CRouteList newRoutes;
                    RouteMerge(&routes, nullptr, &newRoutes, nToken);
                    RouteAddList(&newRoutes, nToken);
                    // The document has the routes now, so the list has to let go of them; an
                    // exception further on would otherwise make the catch delete them.
                    routes.RemoveAll();
                } else if (!bWaypoints && !bTracks && nResult == 0) {
                    noData(pReceiver->HasCapability(GPS_CAN_RECEIVE_ROUTES), 2176, _T("Routes"), _T("route"),
                           _T("no-routes"));
                }
            }
            if (bTracks) {
                if (!tracks.IsEmpty()) {
                    // Tracks are moved out of the received list one by one, which leaves nothing
                    // in it for the catch to delete once the document has taken them over.
                    CTrackList keep;
                    while (!tracks.IsEmpty()) {
                        CTrack* pTrack = tracks.RemoveHead();
                        // Left out are saved tracks when they were not asked for, and tracks
                        // without length, such as one whose points all lie on the same spot.
                        if ((!bSavedTracks && pGPS->IsSavedTrack(pTrack)) || pTrack->GetLength() < 1e-9)
                            delete pTrack;
                        else
                            keep.AddTail(pTrack);
                    }
                    CTrackList newTracks;
                    TrackMerge(&keep, nullptr, &newTracks, nToken);
                    TrackAddList(&newTracks, nToken);
                } else if (!bWaypoints && !bRoutes && nResult == 0) {
                    noData(pReceiver->HasCapability(GPS_CAN_RECEIVE_TRACKS), 2184, _T("Tracks"), _T("track"),
                           _T("no-tracks"));
                }
            }
        }
        // Done after failures as well, because kinds received before the failed step are already
        // in the document.
        UpdateAllViews(nullptr, 8, nullptr);
        if (nWarnings != 0)
            pGPS->ReportGPSWarning(nWarnings);
    } catch (CException* e) {
        bFailed = true;
        CString strMessage;
        CStringUtils::Format(strMessage, _T("An error occurred while receiving data from your %s.\r\n%s\r\n%s\r\n%s"),
                             ReceiverName(), CString(), ConnectionText(), ExceptionMessage(e));
        e->Delete();
        ReportCommandError(nToken, strMessage, CString());
        // An exception can come between the route step and the merge, so the points set aside are
        // dropped together with the lists.
        DiscardGarminRoutePoints();
        DeleteReceived(routes);
        DeleteReceived(tracks);
    }
    if (nResult != 0)
        return nResult;
    // A failure or a cancelled read does not count as use of the command, though the result is 0.
    if (bFailed || bCancelled)
        return 0;
    IncrementUsageCounter(_T("Receive from GPS"));
    CString strFirstTask;
    if (g_pApp)
        g_pApp->GetPreferences().GetSettingString(_T("Stats"), _T("First Task"), strFirstTask);
    if (strFirstTask == _T("receive_gps"))
        IncrementUsageCounter(_T("First Task Complete"));
    return 0;
}

// Counts the geocaches of the whole document with status 1 or 2, not just those received now, and
// asks nothing when there are none. The follow-up message is posted rather than sent, so it is
// handled only after the running command has returned to the message loop.
void CTerraDocGPS::AskToLogFoundGeocaches()
{
    int nFound = 0, nNotFound = 0;
    for (POSITION pos = m_pGeocacheList->GetHeadPosition(); pos;) {
        const int nStatus = m_pGeocacheList->GetNext(pos)->GetStatus();
        nFound += nStatus == 1;
        nNotFound += nStatus == 2;
    }
    if (nFound == 0 && nNotFound == 0)
        return;
    CString strText;
    CStringUtils::Format(strText, LoadText(2906), nFound, nNotFound);
    if (AskGPSQuestion(strText) && AfxGetMainWnd())
        AfxGetMainWnd()->PostMessage(0x8002, 5796, 0);
}

// ---- Steps ----------------------------------------------------------------------------------

int CTerraDocGPS::RunGPSOperation(int nOperation, int nTextId, int* pWarnings, CPtrList* pList, int nToken)
{
    // Runs one step to its end and reports its outcome. nTextId names the step in the log, in the
    // progress window and in the error report, so it has to fit the operation passed with it.
    if (!EnsureGPSReceiver())
        return GPS_ERROR_NO_RECEIVER;
    CWaitCursor wait;
    LogValue(LoadText(static_cast<UINT>(nTextId)), 0);
    // Lives on this stack frame, as does nOperation, to which it points. The worker therefore has
    // to be finished when RunWithProgress returns, and the result is read only after that.
    GPSOperationInfo info;
    info.pDoc = this;
    info.pOperation = &nOperation;
    info.pList = pList;
    info.pWarnings = pWarnings;
    info.nToken = nToken;
    RunWithProgress(GPSTransferThreadProc, nTextId, &info, 0, LoadText(2210), THREAD_PRIORITY_NORMAL, AfxGetMainWnd());
    ReportStepPositions();
    // The left-out positions were told above whatever the result; an error follows here unless the
    // worker has already reported it.
    if (info.nResult != 0 && !info.bReported)
        if (CGPS* pGPS = GetCurrentGPS())
            pGPS->ReportGPSError(info.nResult, static_cast<UINT>(nTextId));
    return info.nResult;
}

void CTerraDocGPS::StartTransferTimer()
{
    // Has to be called before the connect step: BeepIfTransferWasLong does nothing while the timer
    // was never armed, and it measures from the latest start.
    m_bBeepArmed = true;
    m_timeTransferStart = TransferClockNow();
}

void CTerraDocGPS::BeepIfTransferWasLong(int nResult)
{
    if (nResult != 0 || !m_bBeepArmed)
        return;
    // Both times are cut to whole seconds, so the limit is not exact: from 10.9 to 12.0 the
    // difference is 2 and it beeps after 1.1 seconds, while from 10.0 to 11.9 it is 1 and it stays
    // silent.
    if (TransferClockNow() - m_timeTransferStart >= 2)
        GPSMessageBeep();
}

// Passes one step to the functions for the receiver's family. Opening and closing are shared by
// several groups of families, while the data steps exist for two groups only. A pairing that is
// not provided for is asserted and fails with GPS_ERROR_PROGRAM, which RunGPSOperation then
// reports.
int DoGPSOperation(CTerraDocGPS* pDoc, int nOperation, CDlgProgress* pProgress, CPtrList* pList, int* pWarnings,
                   int nToken)
{
    CGPS* pGPS = GetCurrentGPS();
    CGPSReceiver* pReceiver = pGPS ? pGPS->GetGPSReceiver() : nullptr;
    const uint32_t nFamily = pReceiver ? pReceiver->GetModelFamily() : 0;
    // Read once, so that a whole receive step works with the same time.
    const double dNow = GetCurrentUnixTime();
    const bool bGarmin = IsGarminFamily(nFamily);
    const bool bMagellan = nFamily == GPS_FAMILY_MAGELLAN || nFamily == 64;
    const bool bFileFamilies = nFamily == GPS_FAMILY_LOWRANCE || nFamily == GPS_FAMILY_EAGLE ||
                               nFamily == GPS_FAMILY_SIMRAD || nFamily == GPS_FAMILY_BANDG ||
                               nFamily == GPS_FAMILY_BRYTON;
    const bool bPhones = nFamily == GPS_FAMILY_APPLE || nFamily == GPS_FAMILY_ANDROID || nFamily == GPS_FAMILY_WINDOWS;
    if (nOperation == GPS_OP_CONNECT || nOperation == GPS_OP_DISCONNECT) {
        // These families have no connection to open or close, which counts as success.
        if (bPhones)
            return 0;
        if (bGarmin || bMagellan || bFileFamilies)
            return nOperation == GPS_OP_CONNECT ? OnGPSBeginTransaction(pDoc, pProgress)
                                                : OnGPSEndTransaction(pDoc, pProgress);
        ReportAssertion(static_cast<int>(nFamily), nOperation, kSourceFile, __LINE__);
        return GPS_ERROR_PROGRAM;
    }
    // From here on the family is in one of two groups, so each case below can choose by bGarmin
    // alone. Families that may only connect end here when asked for data.
    if (!bGarmin && !bMagellan) {
        ReportAssertion(static_cast<int>(nFamily), nOperation, kSourceFile, __LINE__);
        return GPS_ERROR_PROGRAM;
    }
    switch (nOperation) {
    // SendToGPS has already turned the geocaches into waypoints, so both operations take the same
    // way.
    case GPS_OP_SEND_WAYPOINTS:
    case GPS_OP_SEND_GEOCACHES:
        return bGarmin ? OnSendWaypoints(pDoc, pWarnings, pList, pProgress)
                       : OnSendWaypointsMagellan(pDoc, pWarnings, pList, pProgress);
    case GPS_OP_RECEIVE_WAYPOINTS:
    case GPS_OP_RECEIVE_GEOCACHES:
        return bGarmin ? OnGPSReceiveWaypointsGarmin(pDoc, pWarnings, pProgress, pList, dNow)
                       : OnGPSReceiveWaypointsMagellan(pDoc, pWarnings, pProgress, pList, dNow);
    case GPS_OP_SEND_ROUTES:
        return bGarmin ? OnSendRouteGarmin(pDoc, pWarnings, pList, pProgress)
                       : OnSendRouteMagellan(pDoc, pWarnings, pList, pProgress);
    case GPS_OP_RECEIVE_ROUTES:
        return bGarmin ? OnGPSReceiveRoutesGarmin(pDoc, pWarnings, pProgress, pList, dNow, nToken)
                       : OnGPSReceiveRoutesMagellan(pDoc, pWarnings, pProgress, pList, dNow, nToken);
    case GPS_OP_SEND_TRACKS:
        return bGarmin ? OnSendTrackGarmin(pDoc, pWarnings, pList, pProgress)
                       : OnSendTrackMagellan(pDoc, pWarnings, pList, pProgress);
    case GPS_OP_RECEIVE_TRACKS:
        // The driver receives tracks itself for both groups, so there is no choice by family here,
        // and nToken is not passed on.
        return pGPS->ReceiveTracks(pList, pWarnings, pProgress);
    default:
        ReportAssertion(nOperation, static_cast<int>(nFamily), kSourceFile, __LINE__);
        return GPS_ERROR_PROGRAM;
    }
}

// An exception leaves the callbacks for the worker's frame, which reports it once and fails
// the step.
int OnGPSBeginTransaction(CTerraDocGPS*, CDlgProgress* pProgress)
{
    // Units reached by file or MTP have no line to open; SendToGPS and ReceiveFromGPS branch off
    // before this step, so arriving here with one is a program error. The text is shown before the
    // driver is called, so the user can see which port is being tried while it connects.
    CGPS* pGPS = GetCurrentGPS();
    CGPSReceiver* pReceiver = pGPS->GetGPSReceiver();
    CString strText;
    if (pReceiver->ConnectsViaUSB())
        CStringUtils::Format(strText, _T("Connecting to %s on USB."), pReceiver->GetDisplayName());
    else if (pReceiver->ConnectsViaFile() || pReceiver->ConnectsViaMTP())
        return GPS_ERROR_PROGRAM;
    else
        CStringUtils::Format(strText, _T("Connecting to %s on COM%d at %d baud."), pReceiver->GetDisplayName(),
                             pReceiver->GetCOMPort(), pReceiver->GetBaudRate());
    if (pProgress)
        pProgress->SetStatusText(strText);
    // The baud rate goes into the log as the entry's value, also for USB units, whose text does
    // not name it.
    LogValue(strText, static_cast<DWORD>(pReceiver->GetBaudRate()));
    return pGPS->GPSBeginTransaction();
}

int OnGPSEndTransaction(CTerraDocGPS*, CDlgProgress* pProgress)
{
    if (pProgress)
        pProgress->SetStatusText(LoadText(2594));
    return GetCurrentGPS()->GPSEndTransaction();
}

// ---- Choices ------------------------------------------------------------------------------

namespace {
// Functions asked in place of the dialogs. An empty one leaves its dialog in use, so each can be
// set by itself.
GPSChoiceHooks g_choiceHooks;
} // namespace

GPSChoiceHooks SetGPSChoiceHooks(const GPSChoiceHooks& hooks)
{
    // Hands back the previous set as a whole, so that a caller can restore all the hooks with one
    // more call.
    GPSChoiceHooks previous = g_choiceHooks;
    g_choiceHooks = hooks;
    return previous;
}

bool AskGPSSendChoices(int nWaypoints, int nRoutes, int nTracks, int nGeocaches, GPSSendChoices& choices)
{
    // A hook decides alone, its result included, and no window opens. When the dialog is used and
    // cancelled, the choices stay as the caller passed them.
    if (g_choiceHooks.send)
        return g_choiceHooks.send(nWaypoints, nRoutes, nTracks, nGeocaches, choices);
    CDlgGPSSend dlg(nWaypoints, nRoutes, nTracks, nGeocaches, nullptr);
    if (dlg.DoModal() == IDCANCEL)
        return false;
    choices.bWaypoints = dlg.m_nWaypoints != 0;
    choices.bGeocaches = dlg.m_nGeocaches != 0;
    choices.bRoutes = dlg.m_nRoutes != 0;
    choices.bTracks = dlg.m_nTracks != 0;
    return true;
}

bool AskGPSReceiveChoices(GPSReceiveChoices& choices)
{
    // Works like AskGPSSendChoices: the hook first, else the dialog, and a cancelled dialog leaves
    // the choices unchanged. The dialog's members are numbers, and any value but 0 counts as
    // chosen.
    if (g_choiceHooks.receive)
        return g_choiceHooks.receive(choices);
    CDlgGPSReceive dlg(nullptr);
    if (dlg.DoModal() == IDCANCEL)
        return false;
    choices.bGeocaches = dlg.m_nGeocaches != 0;
    choices.bWaypoints = dlg.m_nWaypoints != 0;
    choices.bRoutes = dlg.m_nRoutes != 0;
    choices.bTracks = dlg.m_nTracks != 0;
    choices.bSavedTracks = dlg.m_nSavedTracks != 0;
    choices.bOnlyNew = dlg.m_nOnlyNew != 0;
    return true;
}

bool AskGPSQuestion(const CString& strQuestion)
{
    if (g_choiceHooks.question)
        return g_choiceHooks.question(strQuestion);
    CDlgGenericQuestion dlg(79, 2905, strQuestion, 2718, 1104, _T("geocaching.asp"), nullptr);
    // Every way of closing the question other than Cancel counts as yes.
    return dlg.DoModal() != IDCANCEL;
}
