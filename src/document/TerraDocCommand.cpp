// Command transactions: opening and closing them, the change notices, the update hints at
// the end of a command, the bounded undo history, the progress bar and the reports the
// document's commands share.

#include "afx/AfxView.h"
#include "controls/ProgressBar.h"
#include "document/TerraDoc.h"
#include "document/TerraDocPrivate.h"
#include "document/UndoState.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "geocaches/Geocache.h"
#include "geodesy/TimeUtils.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "shell/ShellServices.h"
#include "shell/SolvantricApp.h"
#include "win/WinTime.h"

namespace {

// The string-table text of a command without '&' and its key after the TAB; empty when
// it has none. Reports name commands through it without reporting a missing text.
CString CommandNameOrEmpty(int nCommandId)
{
    // "&Undo\tCtrl+Z" first loses the '&' and is then cut at the TAB, leaving "Undo". Text without
    // a TAB is returned whole.
    CString strText;
    // The test for positive ids also keeps out -1, the value for no open command, which the cast
    // to UINT would turn into a huge string id.
    if (nCommandId <= 0 || !strText.LoadString(static_cast<UINT>(nCommandId)))
        return CString();
    strText.Remove(u'&');
    const int nTab = strText.Find(u'\t');
    if (nTab >= 0)
        strText.Truncate(nTab);
    return strText;
}

} // namespace

// Can be called more than once: only the first call on an open transaction reaches the document.
void CCommandTransaction::End()
{
    if (!m_bOpen)
        return;
    // Cleared before the work starts, so a failing UndoPointEnd isn't tried again by a later call.
    m_bOpen = false;
    try {
        // The document may already have closed this command through CloseOpenTransaction, or have
        // another one open. Ending it here would then close a command that isn't ours.
        if (m_pDoc->GetOpenCommand() == m_nToken)
            m_pDoc->UndoPointEnd(m_nToken);
    } catch (...) {
        // UndoPointEnd reports its own failures; a scope guard must not throw.
    }
}

// Opens a command and returns its id, which serves as the token for the change notices and for
// UndoPointEnd. One command can be open at a time, and m_nOpenCommand is -1 between commands.
int CTerraDoc::UndoPointBegin(int nCommandId, bool bShowWaitCursor)
{
    // A command left open is reported and then ended in full, so its marks, hints and undo state
    // are settled before m_pUndoState moves on to the new command.
    if (m_nOpenCommand != -1) {
        CString strMessage;
        CStringUtils::Format(
            strMessage, _T("The %s command failed to complete. Cannot start the %s command.\r\nError %d.%d"),
            CommandNameOrEmpty(m_nOpenCommand), CommandNameOrEmpty(nCommandId), m_nOpenCommand, nCommandId);
        ReportFatalError(0, __FILE__, __LINE__, strMessage);
        // Only a drawing that was never ended can still be open here.
        CloseOpenTransaction();
    }
    CSolvantricApp* pApp = GetDocumentApp();
    if (pApp != nullptr)
        pApp->CountCommand();
    // This raises the wait cursor count by one. m_bWaitCursor tells UndoPointEnd to take that one
    // back.
    if (bShowWaitCursor) {
        m_bWaitCursor = true;
        if (CWinApp* pWinApp = AfxGetApp())
            pWinApp->DoWaitCursor(1);
    }
    if (GetSettingInt(_T("Toolbar"), _T("Command Help"), 0) != 0) {
        // Reset before the viewer is shown, so the setting works once and the next command doesn't
        // show it again.
        SetSettingInt(_T("Toolbar"), _T("Command Help"), 0);
        if (pApp != nullptr)
            pApp->ShowPhotoViewer(true);
    }
    IncrementUsageCounter(_T("Modify"));
    if (nCommandId == 0)
        ReportAssertion(0, 0, __FILE__, __LINE__);
    if (pApp != nullptr) {
        pApp->GetMessageLog().LogEvent('U', static_cast<uint64_t>(nCommandId), 0, 0);
        const CString strName = CommandNameOrEmpty(nCommandId);
        if (!strName.IsEmpty())
            pApp->GetMessageLog().AddLastCommand('u', strName);
        pApp->m_nCurrentCommandId = static_cast<UINT>(nCommandId);
    }
    // A command whose menu text is not in the string table gets an empty name, not a report
    // in the middle of its work.
    m_strCommandName = CommandNameOrEmpty(nCommandId);

    // The undo list owns the state. m_pUndoState only points to the entry at its head and must not
    // be deleted on its own.
    m_pUndoState = new CUndoState();
    m_pUndoState->m_strCommandName = m_strCommandName;
    // Has to be read before the command time replaces it further down, as the state keeps the time
    // from before the command.
    m_pUndoState->m_dModificationTime = m_fileInfo.m_dModificationTime;
    m_undoList.AddHead(m_pUndoState);

    m_bWaypointsChanged = m_bRoutesChanged = m_bTracksChanged = m_bShapesChanged = false;
    m_bNotesChanged = m_bPhotosChanged = m_bGeocachesChanged = false;
    m_changedRoutes.RemoveAll();
    // From here on the token checks accept this id. The undo state and the cleared flags are
    // already in place by then.
    m_nOpenCommand = nCommandId;
    SetCurrentCommand(static_cast<UINT>(nCommandId), m_strCommandName);
    // Taken once, so everything that asks GetCommandTime during this command gets the same time.
    m_dCommandTime = GetCurrentUnixTime();
    // Reading a file changes nothing of it, so a file opened and saved again stays the same.
    if (nCommandId != kCommandOpenGPXFile && nCommandId != kCommandOpenLOCFile)
        m_fileInfo.m_dModificationTime = m_dCommandTime;
    return nCommandId;
}

// Passes the open command's own id as the token, so the mismatch check in UndoPointEnd can't fire.
// Does nothing between commands.
void CTerraDoc::CloseOpenTransaction()
{
    if (m_nOpenCommand != -1)
        UndoPointEnd(m_nOpenCommand);
}

namespace {

// Sets the mark of each listed object back to 0, the value CheckNoticeMark reports during a
// command. Null entries are skipped.
template <class TList>
void ClearUndoMarks(TList& list)
{
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        if (auto* pObject = list.GetNext(pos))
            pObject->SetUndoMark(0);
}

} // namespace

// Closes the command in stages. nLine holds the line where the latest stage began, so the report
// in the catch block can tell which stage failed. An exception skips the stages after it.
void CTerraDoc::UndoPointEnd(int nToken)
{
    int nLine = __LINE__;
    try {
        // A wrong token is only logged. The open command is closed all the same.
        if (nToken != m_nOpenCommand)
            LogUndoError(m_nOpenCommand, nToken, __FILE__, __LINE__);
        nLine = __LINE__;
        // Done before the stages that can throw, so a failure later on doesn't leave the command
        // open and block the next one. It also means that views updated below see no open command.
        m_nOpenCommand = -1;
        nLine = __LINE__;
        // A finished command starts a new line of history, so the undone states can no longer be
        // applied and are freed here.
        while (!m_redoList.IsEmpty())
            delete m_redoList.RemoveHead();

        nLine = __LINE__;
        if (m_pUndoState == nullptr)
            ReportAssertion(0, 0, __FILE__, __LINE__);
        CUndoState& state = *m_pUndoState;
        // The four lists on modified routes are filled in parallel and must have equal lengths; a
        // difference is reported.
        const int nCopies = static_cast<int>(state.m_listModifiedRouteCopies.GetCount());
        if (nCopies != state.m_listModifiedRouteGUIDs.GetCount())
            ReportAssertion(nCopies, static_cast<int>(state.m_listModifiedRouteGUIDs.GetCount()), __FILE__, __LINE__);
        if (nCopies != state.m_listModifiedRoutes.GetCount())
            ReportAssertion(nCopies, static_cast<int>(state.m_listModifiedRoutes.GetCount()), __FILE__, __LINE__);
        if (nCopies != state.m_listModifiedRouteLegGUIDs.GetCount())
            ReportAssertion(nCopies, static_cast<int>(state.m_listModifiedRouteLegGUIDs.GetCount()), __FILE__,
                            __LINE__);

        nLine = __LINE__;
        // Covers added objects, copies of deleted ones and modified ones for each of the seven
        // kinds. A list left out here would carry its marks into the next command.
        ClearUndoMarks(state.m_listAddedWaypoints);
        ClearUndoMarks(state.m_listDeletedWaypointCopies);
        ClearUndoMarks(state.m_listModifiedWaypoints);
        ClearUndoMarks(state.m_listAddedRoutes);
        ClearUndoMarks(state.m_listDeletedRouteCopies);
        ClearUndoMarks(state.m_listModifiedRoutes);
        ClearUndoMarks(state.m_listAddedTracks);
        ClearUndoMarks(state.m_listDeletedTrackCopies);
        ClearUndoMarks(state.m_listModifiedTracks);
        ClearUndoMarks(state.m_listAddedShapes);
        ClearUndoMarks(state.m_listDeletedShapeCopies);
        ClearUndoMarks(state.m_listModifiedShapes);
        ClearUndoMarks(state.m_listAddedNotes);
        ClearUndoMarks(state.m_listDeletedNoteCopies);
        ClearUndoMarks(state.m_listModifiedNotes);
        ClearUndoMarks(state.m_listAddedPhotos);
        ClearUndoMarks(state.m_listDeletedPhotoCopies);
        ClearUndoMarks(state.m_listModifiedPhotos);
        ClearUndoMarks(state.m_listAddedGeocaches);
        ClearUndoMarks(state.m_listDeletedGeocacheCopies);
        ClearUndoMarks(state.m_listModifiedGeocaches);

        nLine = __LINE__;
        // Pairs each change flag with its view hint. However many notices a kind received, its
        // views are updated once: 500 changed waypoints give a single HINT_WAYPOINTS_CHANGED.
        const struct
        {
            bool CTerraDoc::*pmFlag;
            LPARAM lHint;
        } kindHints[] = {
            {&CTerraDoc::m_bWaypointsChanged, HINT_WAYPOINTS_CHANGED},
            {&CTerraDoc::m_bRoutesChanged, HINT_ROUTES_CHANGED},
            {&CTerraDoc::m_bTracksChanged, HINT_TRACKS_CHANGED},
            {&CTerraDoc::m_bShapesChanged, HINT_SHAPES_CHANGED},
            {&CTerraDoc::m_bNotesChanged, HINT_NOTES_CHANGED},
            {&CTerraDoc::m_bPhotosChanged, HINT_PHOTOS_CHANGED},
            {&CTerraDoc::m_bGeocachesChanged, HINT_GEOCACHES_CHANGED},
            {&CTerraDoc::m_bGeocacheLogsChanged, HINT_GEOCACHE_LOGS_CHANGED},
            {&CTerraDoc::m_bTravelBugsChanged, HINT_TRAVEL_BUGS_CHANGED},
        };
        for (const auto& kind : kindHints)
            if (this->*kind.pmFlag)
                UpdateViews(kind.lHint);
        // A loop of its own, so the flags stay set until the last hint has gone out.
        for (const auto& kind : kindHints)
            this->*kind.pmFlag = false;

        nLine = __LINE__;
        while (!m_changedRoutes.IsEmpty()) {
            CRoute* pRoute = m_changedRoutes.RemoveHead();
            if (pRoute == nullptr)
                ReportAssertion(0, 0, __FILE__, __LINE__);
            // A route may have left the document after it was noted, so membership is checked
            // before GetId touches the object. The hint pointer carries the route's id as a
            // number; a view must cast it back and not dereference it.
            if (RouteIsInDocument(pRoute))
                UpdateViews(HINT_ONE_ROUTE_CHANGED, reinterpret_cast<CObject*>(static_cast<intptr_t>(pRoute->GetId())));
        }

        nLine = __LINE__;
        if (m_bUpdateFrameTitle) {
            m_bUpdateFrameTitle = false;
            if (CShellServices* pServices = GetShellServices())
                pServices->PostToMainFrame(0x8002, 5765, 0);
        }
        nLine = __LINE__;
        // Balances the single DoWaitCursor(1) made by UndoPointBegin or BeginCommandWaitCursor.
        if (m_bWaitCursor) {
            CWinApp* pWinApp = AfxGetApp();
            if (pWinApp != nullptr)
                pWinApp->DoWaitCursor(-1);
            m_bWaitCursor = false;
            // The normal cursor shows at once over the document's view, not at the next move.
            CShellServices* pServices = GetShellServices();
            if (pWinApp != nullptr && pWinApp->m_pMainWnd != nullptr && pServices != nullptr)
                if (CView* pView = pServices->ActivateChildOfKind(this, FALSE))
                    pView->SendMessage(WM_SETCURSOR, 0, 0);
        }
        nLine = __LINE__;
        ReportUndoError();
        nLine = __LINE__;
        SetSettingInt(_T("Stats"), _T("Num Waypoints"), WaypointGetCount());
        SetSettingInt(_T("Stats"), _T("Num Tracks"), TrackGetCount());
        SetSettingInt(_T("Stats"), _T("Num Shapes"), ShapeGetCount());
        nLine = __LINE__;
        // The document owns the bar. Setting the pointer to null lets ShowCommandProgress create a
        // fresh one for the next command.
        if (m_pProgressBar != nullptr) {
            m_pProgressBar->SetPos(100);
            delete m_pProgressBar;
            m_pProgressBar = nullptr;
        }
        nLine = __LINE__;
        // Each term is 0 or 1, so this counts kinds and not objects. Three added waypoints give 1
        // and raise the flag; one waypoint and one track give 2 and leave it as it is.
        const int nAddedKinds = !state.m_listAddedWaypoints.IsEmpty() + !state.m_listAddedRoutes.IsEmpty() +
                                !state.m_listAddedTracks.IsEmpty() + !state.m_listAddedShapes.IsEmpty() +
                                !state.m_listAddedNotes.IsEmpty() + !state.m_listAddedPhotos.IsEmpty() +
                                !state.m_listAddedGeocaches.IsEmpty();
        if (nAddedKinds == 1)
            m_bViewLastCommandInList = true;
        nLine = __LINE__;
        // Comes last because it deletes old undo states, and nothing after it reads the history.
        TrimUndoHistory();
    } catch (CException* e) {
        // The name comes from nToken, since m_nOpenCommand is already -1 by now.
        CString strName = CommandNameOrEmpty(nToken);
        CString strFunction;
        CStringUtils::Format(strFunction, _T("An error occurred while finishing the %s command.  Line %d"), strName,
                             nLine);
        ReportException(static_cast<DWORD>(nToken), __FILE__, __LINE__, strFunction, e);
        e->Delete();
    }
}

// Walks from the newest state, adding up sizes, and deletes what lies beyond the one that passes
// the limit. With a limit of 100 and sizes 60, 30, 20 and 10, the sum reaches 110 at the third, so
// only the fourth goes. The two newest stay whatever their size.
void CTerraDoc::TrimUndoHistory()
{
    int nCount = 0;
    int64_t nSum = 0;
    POSITION pos = m_undoList.GetHeadPosition();
    while (pos != nullptr) {
        const CUndoState* pState = m_undoList.GetNext(pos);
        ++nCount;
        // Counting at least 1 for each state bounds the number of states too, even if they report
        // a size of 0. The 64-bit sum can't overflow from adding 32-bit sizes.
        nSum += std::max<int32_t>(1, pState->GetSize());
        if (nCount >= 2 && nSum > kUndoHistoryLimit)
            break;
    }
    while (pos != nullptr) {
        // GetNext must move pos on before RemoveAt makes the old position invalid.
        POSITION posRemove = pos;
        delete m_undoList.GetNext(pos);
        m_undoList.RemoveAt(posRemove);
    }
}

// Call it between commands: UndoPointEnd needs the state that an open command has in the list.
void CTerraDoc::ForgetUndoHistory()
{
    while (!m_undoList.IsEmpty())
        delete m_undoList.RemoveHead();
    while (!m_redoList.IsEmpty())
        delete m_redoList.RemoveHead();
    // The state was owned by the undo list and is gone now, so the pointer would dangle.
    m_pUndoState = nullptr;
}

void CTerraDoc::UpdateViews(LPARAM lHint, CObject* pHint)
{
    // The null sender means that no view is left out, not even the one where the change began.
    UpdateAllViews(nullptr, lHint, pHint);
}

// For a command that turns out to be slow after it was opened without a wait cursor. UndoPointEnd
// takes back one count only, so use this once per command and not together with bShowWaitCursor.
void CTerraDoc::BeginCommandWaitCursor(int nToken)
{
    if (nToken != m_nOpenCommand)
        ReportAssertion(m_nOpenCommand, nToken, __FILE__, __LINE__);
    m_bWaitCursor = true;
    if (CWinApp* pWinApp = AfxGetApp())
        pWinApp->DoWaitCursor(1);
}

// A wrong token is reported, but the time of the latest command is returned anyway.
double CTerraDoc::GetCommandTime(int nToken)
{
    if (nToken != m_nOpenCommand)
        ReportAssertion(m_nOpenCommand, nToken, __FILE__, __LINE__);
    return m_dCommandTime;
}

// The first call creates the bar; later ones update it at most once in about 30 ms. After an
// update at 0 ms, a call at 20 ms is dropped and one at 35 ms is shown. Dropped values aren't
// kept, and UndoPointEnd sets the final 100.
void CTerraDoc::ShowCommandProgress(int /*nUnused*/, int nPercent, const CString& strText)
{
    if (m_pProgressBar == nullptr) {
        m_pProgressBar = new CProgressBar(strText, 100, 100, FALSE, 0);
        m_pProgressBar->SetPos(nPercent);
        m_nProgressTick = GetTickCount64();
        return;
    }
    const uint64_t nNow = GetTickCount64();
    if (nNow - m_nProgressTick <= 30)
        return;
    m_nProgressTick = nNow;
    m_pProgressBar->SetText(strText);
    m_pProgressBar->SetPos(nPercent);
}

namespace {

// An object must get its undo mark before its change notice. UndoPointEnd resets the marks, so a 0
// here means it wasn't marked in this command.
void CheckNoticeMark(int8_t nUndoMark)
{
    if (nUndoMark == 0)
        LogUndoError(0, 0, __FILE__, __LINE__);
}

} // namespace

// The notices only raise a flag; the views hear of it in UndoPointEnd. The object must not be
// null, as its mark is read first.
void CTerraDoc::WaypointsChanged(CWaypoint* pWaypoint, int nToken)
{
    CheckNoticeMark(pWaypoint->GetUndoMark());
    m_bWaypointsChanged = true;
    ObjectsChanged(nToken);
}

// Leads to one hint for routes as a whole. AddChangedRoute is the separate way to have a single
// route named to the views.
void CTerraDoc::RoutesChanged(CRoute* pRoute, int nToken)
{
    CheckNoticeMark(pRoute->GetUndoMark());
    m_bRoutesChanged = true;
    ObjectsChanged(nToken);
}

void CTerraDoc::TracksChanged(CTrack* pTrack, int nToken)
{
    CheckNoticeMark(pTrack->GetUndoMark());
    m_bTracksChanged = true;
    ObjectsChanged(nToken);
}

void CTerraDoc::ShapesChanged(CShape* pShape, int nToken)
{
    CheckNoticeMark(pShape->GetUndoMark());
    m_bShapesChanged = true;
    ObjectsChanged(nToken);
}

void CTerraDoc::NotesChanged(CNote* pNote, int nToken)
{
    CheckNoticeMark(pNote->GetUndoMark());
    m_bNotesChanged = true;
    ObjectsChanged(nToken);
}

void CTerraDoc::PhotosChanged(CPhoto* pPhoto, int nToken)
{
    CheckNoticeMark(pPhoto->GetUndoMark());
    m_bPhotosChanged = true;
    ObjectsChanged(nToken);
}

void CTerraDoc::GeocachesChanged(CGeocache* pGeocache, int nToken)
{
    CheckNoticeMark(pGeocache->GetUndoMark());
    m_bGeocachesChanged = true;
    ObjectsChanged(nToken);
}

// The log itself isn't looked at, so unlike the notices above this one makes no mark check.
void CTerraDoc::GeocacheLogsChanged(CGeocacheLog* /*pLog*/, int nToken)
{
    m_bGeocacheLogsChanged = true;
    ObjectsChanged(nToken);
}

void CTerraDoc::TravelBugsChanged(CTravelBug* /*pTravelBug*/, int nToken)
{
    m_bTravelBugsChanged = true;
    ObjectsChanged(nToken);
}

// Shared end of the notices. With no command open and a token of -1 the first check passes, so the
// second is needed to catch a change made outside a command.
void CTerraDoc::ObjectsChanged(int nToken)
{
    if (nToken != m_nOpenCommand)
        LogUndoError(m_nOpenCommand, nToken, __FILE__, __LINE__);
    if (m_nOpenCommand == -1)
        LogUndoError(-1, -1, __FILE__, __LINE__);
    // Matches UndoPointBegin, which leaves the modification time alone for the same two commands.
    if (nToken != kCommandOpenGPXFile && nToken != kCommandOpenLOCFile)
        SetModified(true);
}

// Keeps each route once, in order of first change, so several changes to one route give one hint
// at the end of the command.
void CTerraDoc::AddChangedRoute(CRoute* pRoute, int /*nToken*/)
{
    if (m_changedRoutes.Find(pRoute) == nullptr)
        m_changedRoutes.AddTail(pRoute);
}

// Compares addresses only and never reads through pRoute, so it can be asked about a route that
// may have been deleted. The search is linear in the number of routes.
bool CTerraDoc::RouteIsInDocument(const CRoute* pRoute) const
{
    if (pRoute == nullptr)
        ReportAssertion(0, 0, __FILE__, __LINE__);
    for (POSITION pos = m_pRouteList->GetHeadPosition(); pos != nullptr;) {
        const CRoute* pElement = m_pRouteList->GetNext(pos);
        if (pElement == nullptr)
            ReportAssertion(0, 0, __FILE__, __LINE__);
        if (pElement == pRoute)
            return true;
    }
    return false;
}

// Works on the state of the latest command, which stays reachable after UndoPointEnd. The flag is
// cleared in either case, so a second call shows nothing until another command raises it.
void CTerraDoc::ViewLastCommandInList(int /*nUnused*/)
{
    if (m_bViewLastCommandInList && m_pUndoState != nullptr)
        ViewInList(&m_pUndoState->m_listAddedWaypoints, &m_pUndoState->m_listAddedRoutes,
                   &m_pUndoState->m_listAddedTracks, &m_pUndoState->m_listAddedShapes, &m_pUndoState->m_listAddedNotes,
                   &m_pUndoState->m_listAddedPhotos, &m_pUndoState->m_listAddedGeocaches, false);
    m_bViewLastCommandInList = false;
}

bool CTerraDoc::ViewInList(CWaypointList*, CRouteList*, CTrackList*, CShapeList*, CNoteList*, CPhotoList*,
                           CGeocacheList*, bool)
{
    if (CSolvantricApp* pApp = GetDocumentApp())
        pApp->GetMessageLog().AddLastCommandHelp(_T("The View in List command"), _T("cmd-view-in-list.asp"));
    return true;
}

void CTerraDoc::ReportCommandError(int nCommandId, const CString& strMessage, const CString& strHelpPage)
{
    if (CSolvantricApp* pApp = GetDocumentApp())
        pApp->ReportCommandError(nCommandId, strMessage, strHelpPage);
    else
        ShowErrorReport(strMessage, strHelpPage);
}

// A token of -1 skips the check, for callers that have none. The result is the open command's id
// whether or not the token matched, and -1 if no command is open.
int CTerraDoc::CheckUndoToken(int nCallerLine, int nToken)
{
    if (nToken != -1 && nToken != m_nOpenCommand)
        ReportUndoRecordError(__LINE__, nCallerLine, 0, m_nOpenCommand, nToken);
    return m_nOpenCommand;
}

// An id of -1 means that no command was open, which gets the wording for undoing. Otherwise the
// command is named, and one without menu text reads "in the last command".
void CTerraDoc::ReportUndoRecordError(int nCheckLine, int nCallerLine, int nStatus, int nCommandId, int nToken)
{
    CString strMessage;
    if (nCommandId == -1) {
        CStringUtils::Format(
            strMessage,
            _T("An error occurred while undoing the last command.\r\nCommand: %d, Line: %d.%d, Status: %d, Token: %d"),
            nCommandId, nCheckLine, nCallerLine, nStatus, nToken);
    } else {
        CString strName = CommandNameOrEmpty(nCommandId);
        if (strName.IsEmpty())
            strName = _T("last");
        CStringUtils::Format(
            strMessage,
            _T("An undo error occurred in the %s command.\r\nCommand: %d, Line: %d.%d, Status: %d, Token: %d"), strName,
            nCommandId, nCheckLine, nCallerLine, nStatus, nToken);
    }
    ReportFatalError(static_cast<DWORD>(nCheckLine), __FILE__, __LINE__, strMessage);
}

// Logs the kind of exception, then leaves the usual message to the base class, which is also
// called when e is null.
void CTerraDoc::ReportSaveLoadException(LPCTSTR lpszPathName, CException* e, BOOL bSaving, UINT nIDPDefault)
{
    LogValueA(bSaving ? "ReportSaveException" : "ReportLoadException", nIDPDefault);
    if (e != nullptr) {
        if (e->IsKindOf(RUNTIME_CLASS(CUserException))) {
            LogValueA("CUserException", 0);
        } else if (e->IsKindOf(RUNTIME_CLASS(CMemoryException))) {
            // Comes before the string is loaded and the report is built, since both need memory.
            FreeMemoryReserve();
            LogValueA("CMemoryException", 0);
            CString strMessage;
            strMessage.LoadString(1343);
            ShowErrorReport(strMessage, _T("err_memory.asp"));
        } else if (e->IsKindOf(RUNTIME_CLASS(CArchiveException))) {
            LogValueA("CArchiveException", static_cast<DWORD>(static_cast<CArchiveException*>(e)->m_cause));
        } else if (e->IsKindOf(RUNTIME_CLASS(CFileException))) {
            auto* pFileException = static_cast<CFileException*>(e);
            // A missing file or denied access is not logged in detail; other causes are logged
            // together with the system's error code.
            if (pFileException->m_cause != CFileException::fileNotFound &&
                pFileException->m_cause != CFileException::accessDenied) {
                LogValueA("CFileException: cause", static_cast<DWORD>(pFileException->m_cause));
                LogValueA("CFileException: OSerr", static_cast<DWORD>(pFileException->m_lOsError));
            }
        } else {
            LogValueA("CException", 0);
        }
    }
    CDocument::ReportSaveLoadException(lpszPathName, e, bSaving, nIDPDefault);
}
