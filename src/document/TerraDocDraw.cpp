// Objects made on the map: new waypoints with or without their dialog, and the routes,
// tracks and shapes that the map's tools draw or extend, each drawing one command.
#include "document/TerraDoc.h"

#include "document/TerraDocPrivate.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "shell/ShellServices.h"
#include "shell/SolvantricApp.h"

#include <memory>
#include <optional>

namespace {
constexpr int kCommandNewWaypoint = 4994;
constexpr int kCommandDrawTrack = 5013;
constexpr int kCommandDrawShape = 5014;
constexpr int kCommandDrawRoute = 5016;
constexpr int kCommandExtendRoute = 5017;
constexpr int kCommandExtendTrack = 5018;
constexpr int kCommandExtendShape = 5019;
// Column numbers passed to GetStr and SetStr for the label and the type.
constexpr int kColumnLabel = 0;
constexpr int kColumnType = 1;

// What a newly drawn object takes from the settings of its kind.
template <class TObject>
void ApplyDrawingDefaults(CTerraDoc* pDoc, TObject* pObject, LPCTSTR lpszSection)
{
    CString strType;
    pObject->GetStr(pDoc, kColumnType, strType, false);
    // The remembered type fills in only an object that has none, and an empty setting leaves the
    // type empty.
    if (strType.IsEmpty()) {
        strType = GetDocumentSettingString(lpszSection, _T("Last Type"), _T(""));
        if (!strType.IsEmpty())
            pObject->SetStr(pDoc, 0, kColumnType, strType);
    }
    // Only the low byte of the setting is kept: 3 stays 3, and 259 also gives 3. The token is 0
    // because the drawing's command is not open yet when the defaults are applied.
    pObject->SetImportance(pDoc, 0, static_cast<int8_t>(GetSettingInt(lpszSection, _T("Text Size"), 3) & 0xFF));
}

// Runs the first step of a drawing in the command it opened; a failure there closes the
// command again, since no map view will hold its token.
template <class Step>
void RunInDrawing(CTerraDoc* pDoc, int nToken, Step step)
{
    try {
        step();
    } catch (...) {
        // Ends the command only if it is still the open one; the step may have closed it before it
        // failed.
        if (pDoc->GetOpenCommand() == nToken)
            pDoc->UndoPointEnd(nToken);
        // Passing the exception on keeps the Begin method from returning a token for a command
        // that has ended.
        throw;
    }
}
} // namespace

void CTerraDoc::DoWaypointNew(double dLatitude, double dLongitude, double dElevation)
{
    // Tracks the progress through the method, so that the exception report can tell which part
    // failed.
    DWORD dwStep = 0;
    try {
        dwStep = 1;
        if (CSolvantricApp* pApp = GetDocumentApp())
            pApp->GetMessageLog().AddLastCommandHelp(_T("The New Waypoint command"), _T("cmd-new-waypoint.asp"));
        dwStep = 2;
        // Held by the smart pointer until the document takes over, so cancelling the dialog or an
        // exception frees it.
        std::unique_ptr<CWaypoint> pWaypoint(CreateNewWaypoint(CString(), dLatitude, dLongitude, dElevation, kNoValue));
        dwStep = 3;
        if (!pWaypoint->Edit(this, 0, true))
            return;
        dwStep = 4;
        // Read back after the dialog instead of using the parameters, because the user may have
        // changed the position there.
        const double dShownLatitude = pWaypoint->GetLatitude();
        const double dShownLongitude = pWaypoint->GetLongitude();
        if (CShellServices* pShell = GetShellServices()) {
            CString strMessage;
            CString strText;
            pShell->ZoomMap(this, 0, dShownLatitude, dShownLongitude, dShownLatitude, dShownLongitude, strMessage,
                            strText, TRUE);
        }
        dwStep = 5;
        // Opened only after the dialog has been accepted, so a cancelled dialog creates no
        // command.
        CCommandTransaction transaction(this, kCommandNewWaypoint, true);
        CWaypointList added;
        // The document owns the waypoint from here on.
        added.AddTail(pWaypoint.release());
        WaypointAddList(__LINE__, &added, transaction.GetToken());
        WaypointCreateFilteredArray(m_waypointArray);
    } catch (CException* e) {
        ReportExceptionA(dwStep, "src/document/TerraDoc", __LINE__, "DoWaypointNew", e);
        // An MFC exception caught by pointer has to be released with its own Delete method.
        e->Delete();
    }
}

// Returns the new waypoint, which belongs to the document once it has been added, or nullptr when
// the dialog is cancelled. A command id other than 0 gives the waypoint a command of its own; 0
// adds it to the command that is already open.
CWaypoint* CTerraDoc::WaypointNewAtLocation(int nCallerLine, double dLatitude, double dLongitude, double dElevation,
                                            double dTime, const CString& strLabel, bool bNoDialog, int nCommandId)
{
    CWaypoint* pResult = nullptr;
    try {
        // Optional because only the first case needs a transaction. It is declared at this level
        // so that it lives until the waypoint has been added.
        std::optional<CCommandTransaction> transaction;
        int nToken = 0;
        if (nCommandId != 0) {
            transaction.emplace(this, nCommandId, true);
            nToken = transaction->GetToken();
        } else {
            if (m_nOpenCommand == -1)
                ReportAssertion(m_nOpenCommand, nCommandId, __FILE__, __LINE__);
            nToken = m_nOpenCommand;
        }
        std::unique_ptr<CWaypoint> pWaypoint(CreateNewWaypoint(CString(), dLatitude, dLongitude, dElevation, dTime));
        pWaypoint->SetStr(this, 0, kColumnLabel, strLabel);
        // With bNoDialog set the waypoint is added as it is, without asking the user.
        if (!bNoDialog && !pWaypoint->Edit(this, 0, true))
            return nullptr;
        // A new waypoint should carry no undo mark yet, and the token must be that of the open
        // command; a mismatch is reported, but the waypoint is still added.
        if (pWaypoint->GetUndoMark() != 0 || nToken != m_nOpenCommand)
            ReportUndoRecordError(__LINE__, nCallerLine, pWaypoint->GetUndoMark(), m_nOpenCommand, nToken);
        pResult = pWaypoint.release();
        WaypointAdd(nCallerLine, pResult, nToken);
        WaypointCreateFilteredArray(m_waypointArray);
    } catch (CInternalErrorException*) {
        // Internal errors go on to the caller; the other MFC exceptions are reported below and end
        // here.
        throw;
    } catch (CException* e) {
        ReportExceptionA(0, "src/document/TerraDoc", __LINE__, "WaypointNewAtLocation", e);
        e->Delete();
    }
    return pResult;
}

// Starts a drawing and leaves its command open. The caller passes the returned token to
// RouteDrawEnd when the drawing is finished and gets the route itself through ppRoute.
int CTerraDoc::RouteDrawBegin(CRoute** ppRoute)
{
    auto* pRoute = new CRoute(this, CString(), CString(), CString(), CString());
    *ppRoute = pRoute;
    if (pRoute->GetDocument() != this)
        ReportPointerAssertion(pRoute->GetDocument(), this, __FILE__, __LINE__);
    ApplyDrawingDefaults(this, pRoute, _T("Route"));
    const int nToken = UndoPointBegin(kCommandDrawRoute, false);
    // The still empty route is added first, so that the stops drawn later belong to a route the
    // command already knows as its own.
    RunInDrawing(this, nToken, [&] { RouteAdd(__LINE__, pRoute, nToken, TRUE); });
    return nToken;
}

// Works like RouteDrawBegin; TrackDrawEnd closes the command.
int CTerraDoc::TrackDrawBegin(CTrack** ppTrack)
{
    auto* pTrack = new CTrack(CString(), CString(), CString(), CString(), kNoOwnColor);
    *ppTrack = pTrack;
    ApplyDrawingDefaults(this, pTrack, _T("Track"));
    const int nToken = UndoPointBegin(kCommandDrawTrack, false);
    RunInDrawing(this, nToken, [&] { TrackAdd(__LINE__, pTrack, nToken, TRUE); });
    return nToken;
}

// Works like RouteDrawBegin; ShapeDrawEnd closes the command.
int CTerraDoc::ShapeDrawBegin(CShape** ppShape)
{
    auto* pShape = new CShape(CString(), CString(), CString(), kNoOwnColor);
    *ppShape = pShape;
    ApplyDrawingDefaults(this, pShape, _T("Shape"));
    const int nToken = UndoPointBegin(kCommandDrawShape, false);
    RunInDrawing(this, nToken, [&] { ShapeAdd(__LINE__, pShape, nToken, TRUE); });
    return nToken;
}

// Extends an existing route within one command. The route is recorded before the token is
// returned, so the record holds it as it was before the first new stop. RouteDrawEnd can close
// this command too, as it needs only the token.
int CTerraDoc::RouteExtendBegin(CRoute* pRoute)
{
    const int nToken = UndoPointBegin(kCommandExtendRoute, false);
    RunInDrawing(this, nToken, [&] { UndoPointModifyRoute(__LINE__, pRoute, nToken); });
    return nToken;
}

int CTerraDoc::TrackExtendBegin(CTrack* pTrack)
{
    const int nToken = UndoPointBegin(kCommandExtendTrack, false);
    // Recorded before the map tool gets the token and can add points.
    RunInDrawing(this, nToken, [&] { UndoPointModifyTrack(__LINE__, pTrack, nToken); });
    return nToken;
}

int CTerraDoc::ShapeExtendBegin(CShape* pShape)
{
    const int nToken = UndoPointBegin(kCommandExtendShape, false);
    // As with tracks, the record must come before the first added point.
    RunInDrawing(this, nToken, [&] { UndoPointModifyShape(__LINE__, pShape, nToken); });
    return nToken;
}

void CTerraDoc::RouteDrawEnd(int nToken)
{
    // Takes the token from the matching Begin method; the steps made under it form one command.
    UndoPointEnd(nToken);
}

void CTerraDoc::TrackDrawEnd(int nToken)
{
    UndoPointEnd(nToken);
    // Counted after the command has been closed; the route and shape versions count nothing.
    IncrementUsageCounter(_T("Draw Track"));
}

void CTerraDoc::ShapeDrawEnd(int nToken)
{
    UndoPointEnd(nToken);
}

void CTerraDoc::RouteAddWaypoint(CRoute* pRoute, CWaypoint* pWaypoint, int nToken)
{
    // The token should be the one of the drawing in progress, so that the added stop falls into
    // the same command as the start of the drawing.
    pRoute->AddWaypoint(this, nToken, pWaypoint);
}
