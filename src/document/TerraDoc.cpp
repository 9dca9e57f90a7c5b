// The document object: its lists and settings, creation and emptying, opening a file, the
// counts and the modified state.

#include "document/TerraDoc.h"

#include "afx/AfxDocTemplate.h"
#include "afx/AfxFile.h"
#include "document/TerraDocPrivate.h"
#include "document/UndoState.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "geocaches/Geocache.h"
#include "geodesy/PositionValidation.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "shell/SolvantricApp.h"

// Builds the document's object lists and settings, empties them for a new or opened file, and
// answers counts from them. The list objects live from constructor to destructor; emptying deletes
// what they hold but keeps the lists for reuse. Beside its list each kind has a row array and a
// row count, which borrow the same objects and so must be reset whenever the list is emptied.
// Opening a file checks the type, lets the base class load it, probes the file's access and then
// closes untouched documents.
IMPLEMENT_DYNCREATE(CTerraDoc, CDocument)

BEGIN_MESSAGE_MAP(CTerraDoc, CDocument)
    ON_COMMAND(57643, OnUndo)
    ON_UPDATE_COMMAND_UI(57643, OnUpdateUndo)
    ON_COMMAND(57644, OnRedo)
    ON_UPDATE_COMMAND_UI(57644, OnUpdateRedo)
    ON_COMMAND(4014, DoClearActivePoint)
    ON_UPDATE_COMMAND_UI(4014, OnUpdateClearActivePoint)
    ON_COMMAND(4036, OnEditFileInfo)
    ON_UPDATE_COMMAND_UI(57603, OnUpdateFileSave)
    ON_COMMAND(5719, OnShowPhotoViewer)
    ON_COMMAND(5721, OnAddPhotos)
    ON_COMMAND(5797, OnImportGeocaches)
END_MESSAGE_MAP()

CSolvantricApp* GetDocumentApp()
{
    return g_pApp;
}

// Asks the application's preferences when the application object exists and the profile directly
// otherwise. strValue starts as the default, so a call that leaves it untouched still returns the
// default.
CString GetDocumentSettingString(LPCTSTR lpszSection, LPCTSTR lpszKey, LPCTSTR lpszDefault)
{
    CString strValue = lpszDefault;
    if (g_pApp != nullptr)
        g_pApp->GetPreferences().GetSettingString(lpszSection, lpszKey, strValue);
    else
        strValue = GetPreferenceProfile()->GetProfileString(lpszSection, lpszKey, lpszDefault);
    return strValue;
}

void SetDocumentSettingString(LPCTSTR lpszSection, LPCTSTR lpszKey, LPCTSTR lpszValue)
{
    if (g_pApp != nullptr)
        g_pApp->GetPreferences().SetSettingString(lpszSection, lpszKey, lpszValue);
    else
        GetPreferenceProfile()->WriteProfileString(lpszSection, lpszKey, lpszValue);
}

namespace {

// The sort column is stored by key name rather than by number; nDefault goes along to the lookup.
int ReadSortColumn(CColumn* pColumns, LPCTSTR lpszKey, int nDefault)
{
    const CString strKeyName = GetDocumentSettingString(_T("Sort"), lpszKey, _T(""));
    return pColumns->FindColumnByKeyName(strKeyName, nDefault);
}

} // namespace

CTerraDoc::CTerraDoc()
    : m_bMapCenterValid(false), m_dMapCenterLat(0), m_dMapCenterLon(0), m_dMapCenterMetersPerPixel(1.0),
      m_bGeocacheAscending(true), m_bGeocacheRankAscending(true), m_nGeocacheSortColumn(98), m_bWaypointAscending(true),
      m_bRouteAscending(true), m_bTrackAscending(true), m_bShapeAscending(true), m_bPhotoAscending(true),
      m_bWaypointRankAscending(true), m_bPhotoRankAscending(true), m_nWaypointSortColumn(0), m_nRouteSortColumn(0),
      m_nTrackSortColumn(0), m_nShapeSortColumn(0), m_nPhotoSortColumn(59), m_pWaypointList(nullptr),
      m_pGeocacheList(nullptr), m_dCommandTime(0), m_nWaypointArrayCount(0), m_pRouteList(nullptr),
      m_nRouteArrayCount(0), m_pTrackList(nullptr), m_nTrackArrayCount(0), m_pShapeList(nullptr), m_nShapeArrayCount(0),
      m_pNoteList(nullptr), m_nNoteArrayCount(0), m_pPhotoList(nullptr), m_nPhotoArrayCount(0),
      m_nGeocacheArrayCount(0), m_pGeocacheLogList(nullptr), m_nGeocacheLogArrayCount(0), m_pTravelBugList(nullptr),
      m_nTravelBugArrayCount(0), m_nOpenCommand(-1), m_pProgressBar(nullptr), m_nProgressTick(0), m_pUndoState(nullptr),
      m_undoList(10), m_redoList(10), m_bWaypointsChanged(false), m_bRoutesChanged(false), m_bTracksChanged(false),
      m_bShapesChanged(false), m_bNotesChanged(false), m_bPhotosChanged(false), m_bGeocachesChanged(false),
      m_bGeocacheLogsChanged(false), m_bTravelBugsChanged(false), m_changedRoutes(10), m_bModifiedState(false),
      m_bUpdateFrameTitle(false), m_bViewLastCommandInList(false), m_bWaitCursor(false)
{
    // The lists are made before anything that may fail on settings, because the count methods use
    // them without a null check.
    m_pWaypointList = new CWaypointList(10);
    m_pRouteList = new CRouteList(10);
    m_pTrackList = new CTrackList(10);
    m_pShapeList = new CShapeList(10);
    m_pNoteList = new CNoteList(10);
    m_pPhotoList = new CPhotoList(10);
    m_pGeocacheList = new CGeocacheList(10);
    m_pGeocacheLogList = new CDocGeocacheLogList(10);
    m_pTravelBugList = new CDocTravelBugList(10);
    m_fileInfo.m_dActivePointLatitude = 0;
    m_fileInfo.m_dActivePointLongitude = 0;
    m_fileInfo.m_dActivePointElevation = 1e25;
    // A failure here is reported and swallowed: whatever was not reached keeps its initial value.
    // An exception leaving the constructor would mean the destructor never runs, and the lists
    // would leak.
    try {
        m_waypointColumns.LoadVisibleColumns();
        m_routeColumns.LoadVisibleColumns();
        m_trackColumns.LoadVisibleColumns();
        m_photoColumns.LoadVisibleColumns();
        m_geocacheColumns.LoadVisibleColumns();

        m_nWaypointSortColumn = ReadSortColumn(GetColumnSet(1), _T("Waypoint Column"), 0);
        m_bWaypointAscending = GetSettingInt(_T("Sort"), _T("Waypoint Ascending"), 1) != 0;
        m_bWaypointRankAscending = GetSettingInt(_T("Sort"), _T("Waypoint Rank Ascending"), 1) != 0;

        m_defaultTrackStyle.SetName(_T("Default"));
        m_defaultRouteStyle.SetName(_T("Default"));
        m_defaultWaypointStyle.SetName(_T("Default"));

        // The default 98 repeats the initializer's value; change both together.
        m_nGeocacheSortColumn = ReadSortColumn(GetColumnSet(7), _T("Geocache Column"), 98);
        m_bGeocacheAscending = GetSettingInt(_T("Sort"), _T("Geocache Ascending"), 1) != 0;
        m_bGeocacheRankAscending = GetSettingInt(_T("Sort"), _T("Geocache Rank Ascending"), 1) != 0;
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "An error occurred while initializing the document.", e);
        e->Delete();
    }
}

CTerraDoc::~CTerraDoc()
{
    // The viewer is given a null photo before the photos are freed below.
    if (CSolvantricApp* pApp = GetDocumentApp())
        pApp->ShowPhotoInViewer(nullptr, 0);
    CTerraDoc::DeleteDocumentContents();
    while (!m_undoList.IsEmpty())
        delete m_undoList.RemoveHead();
    while (!m_redoList.IsEmpty())
        delete m_redoList.RemoveHead();
    m_pUndoState = nullptr;
    // The list objects go last, since the emptying above still works through these pointers.
    delete m_pGeocacheList;
    delete m_pGeocacheLogList;
    delete m_pTravelBugList;
    delete m_pWaypointList;
    delete m_pRouteList;
    delete m_pTrackList;
    delete m_pShapeList;
    delete m_pNoteList;
    delete m_pPhotoList;
}

BOOL CTerraDoc::OnNewDocument()
{
    DeleteDocumentContents();
    return CDocument::OnNewDocument();
}

BOOL CTerraDoc::OnOpenDocument(LPCTSTR lpszPathName)
{
    const CString strPath = lpszPathName;
    LogValueA("Opening File", 0);
    LogValue(strPath, 1);
    CString strExtension = CStringUtils::GetFileExtension(strPath);
    strExtension.MakeLower();
    // The extension was lowered first, so "Trip.GPX" passes as ".gpx". A refusal returns before
    // the base class is called, so the document is left as it was.
    if (strExtension != _T(".gpx") && strExtension != _T(".loc") && strExtension != _T(".xml") &&
        strExtension != _T(".gpz") && strExtension != _T(".zip")) {
        // An empty document in place of a file of another type would look like a success.
        CString strMessage;
        CStringUtils::Format(strMessage, _T("%s cannot be opened: only GPX, LOC, XML and ZIP files can be read."),
                             strPath);
        ReportCommandError(2214, strMessage, CString());
        LogMessage(strMessage);
        return FALSE;
    }
    if (!CDocument::OnOpenDocument(lpszPathName))
        return FALSE;

    CFile file;
    // These opens only probe access; the document is already loaded, so neither failure changes
    // the TRUE result. An unreadable file is reported to the user, a read-only one is only logged.
    if (!file.Open(lpszPathName, CFile::modeRead)) {
        CString strMessage;
        CStringUtils::Format(strMessage, _T("A read error occurred after opening %s.  Error %d."), strPath,
                             static_cast<int>(GetLastErrorCode()));
        ReportCommandError(2214, strMessage, CString());
        LogMessage(strMessage);
    } else {
        // The same CFile is opened again below, so the first handle has to be closed first.
        file.Close();
        if (!file.Open(lpszPathName, CFile::modeReadWrite)) {
            CString strMessage;
            CStringUtils::Format(strMessage, _T("%s appears to be read-only.  Error %d."), strPath,
                                 static_cast<int>(GetLastErrorCode()));
            LogMessage(strMessage);
        } else {
            file.Close();
        }
    }
    CloseUntouchedDocuments();
    return TRUE;
}

void CTerraDoc::DeleteContents()
{
    DeleteDocumentContents();
}

void CTerraDoc::DeleteDocumentContents()
{
    // Names the stage in the error report. A failure while geocaches are deleted reports 5, while
    // 3 covers waypoints, tracks, shapes, notes and photos alike. An exception skips all later
    // stages.
    int nStep = 1;
    try {
        m_bUpdateFrameTitle = false;
        m_fileInfo.m_dActivePointLatitude = 0;
        m_fileInfo.m_dActivePointLongitude = 0;
        nStep = 2;
        // Routes go first: their legs refer to waypoints.
        DeleteRouteList(m_pRouteList);
        // The array holds plain pointers to the routes just freed, so it is cleared at once. The
        // count is a separate field: left at 5, RouteGetFilteredCount would go on answering 5 for
        // an empty array. The other kinds follow the same pattern.
        m_routeArray.RemoveAll();
        m_nRouteArrayCount = 0;
        nStep = 3;
        DeleteWaypointList(m_pWaypointList);
        m_waypointArray.RemoveAll();
        m_nWaypointArrayCount = 0;
        DeleteTrackList(m_pTrackList);
        m_trackArray.RemoveAll();
        m_nTrackArrayCount = 0;
        DeleteShapeList(m_pShapeList);
        m_shapeArray.RemoveAll();
        m_nShapeArrayCount = 0;
        DeleteNoteList(m_pNoteList);
        m_noteArray.RemoveAll();
        m_nNoteArrayCount = 0;
        DeletePhotoList(m_pPhotoList);
        m_photoArray.RemoveAll();
        m_nPhotoArrayCount = 0;
        nStep = 4;
        while (!m_listWaypointStyles.IsEmpty())
            delete m_listWaypointStyles.RemoveHead();
        while (!m_listRouteStyles.IsEmpty())
            delete m_listRouteStyles.RemoveHead();
        while (!m_listTrackStyles.IsEmpty())
            delete m_listTrackStyles.RemoveHead();
        nStep = 5;
        DeleteGeocacheList(m_pGeocacheList);
        m_geocacheArray.RemoveAll();
        m_nGeocacheArrayCount = 0;
        m_bGeocachesChanged = false;
        nStep = 6;
        // Only the pointers are dropped: the logs and travel bugs were freed with their geocaches
        // in the stage before, and deleting them here would free them twice.
        if (m_pGeocacheLogList != nullptr)
            m_pGeocacheLogList->RemoveAll();
        m_geocacheLogArray.RemoveAll();
        m_nGeocacheLogArrayCount = 0;
        if (m_pTravelBugList != nullptr)
            m_pTravelBugList->RemoveAll();
        m_travelBugArray.RemoveAll();
        m_nTravelBugArrayCount = 0;
        m_bGeocacheLogsChanged = false;
        m_bTravelBugsChanged = false;
        nStep = 7;
        // The base version is named explicitly; this class's DeleteContents leads back into this
        // method and would recurse without end.
        CDocument::DeleteContents();
        nStep = 8;
        m_bWaypointsChanged = m_bRoutesChanged = m_bTracksChanged = m_bShapesChanged = false;
        m_bNotesChanged = m_bPhotosChanged = false;
        // Its entries point to routes freed in stage 2, so none may remain for a later change
        // hint.
        m_changedRoutes.RemoveAll();
    } catch (CException* e) {
        ReportExceptionA(nStep, __FILE__, __LINE__, "DeleteContents", e);
        e->Delete();
    }
}

void CTerraDoc::SetTitle(LPCTSTR lpszTitle)
{
    CDocument::SetTitle(lpszTitle);
}

// Each pointer leaves the list before its object is deleted, so the list never holds a freed
// object. A null list is ignored, a null entry is harmless to delete, and the list itself stays
// with its owner.
void CTerraDoc::DeleteWaypointList(CWaypointList* pList)
{
    if (pList == nullptr)
        return;
    while (!pList->IsEmpty())
        delete pList->RemoveHead();
}

void CTerraDoc::DeleteRouteList(CRouteList* pList)
{
    if (pList == nullptr)
        return;
    while (!pList->IsEmpty()) {
        CRoute* pRoute = pList->RemoveHead();
        // Unlike the other kinds, a route is used before it is deleted, so a null entry is
        // reported and skipped.
        if (pRoute == nullptr) {
            ReportAssertion(0, 0, __FILE__, __LINE__);
            continue;
        }
        // Token 0 stands for no transaction, so the unlinking leaves no undo record.
        pRoute->UnlinkWaypoints(this, 0);
        delete pRoute;
    }
}

void CTerraDoc::DeleteTrackList(CTrackList* pList)
{
    if (pList == nullptr)
        return;
    while (!pList->IsEmpty())
        delete pList->RemoveHead();
}

void CTerraDoc::DeleteShapeList(CShapeList* pList)
{
    if (pList == nullptr)
        return;
    while (!pList->IsEmpty())
        delete pList->RemoveHead();
}

void CTerraDoc::DeleteNoteList(CNoteList* pList)
{
    if (pList == nullptr)
        return;
    while (!pList->IsEmpty())
        delete pList->RemoveHead();
}

void CTerraDoc::DeletePhotoList(CPhotoList* pList)
{
    if (pList == nullptr)
        return;
    while (!pList->IsEmpty())
        delete pList->RemoveHead();
}

void CTerraDoc::CloseUntouchedDocuments()
{
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr)
        return;
    CPtrList untouched;
    for (POSITION posTemplate = pApp->GetFirstDocTemplatePosition(); posTemplate != nullptr;) {
        CDocTemplate* pTemplate = pApp->GetNextDocTemplate(posTemplate);
        for (POSITION posDoc = pTemplate->GetFirstDocPosition(); posDoc != nullptr;) {
            CDocument* pDoc = pTemplate->GetNextDoc(posDoc);
            // Untouched means no path and no changes: a blank untitled document goes, an untitled
            // one with edits stays. This document is excluded explicitly, as it may not have its
            // path yet.
            if (pDoc != this && pDoc->GetPathName().IsEmpty() && !pDoc->IsModified())
                untouched.AddTail(pDoc);
        }
    }
    // Closing changes the template's list, so the documents are collected first.
    while (!untouched.IsEmpty())
        static_cast<CDocument*>(untouched.RemoveHead())->OnCloseDocument();
}

// Counts every waypoint, including those without a row; WaypointGetFilteredCount gives the rows
// alone. The other kinds work alike.
int CTerraDoc::WaypointGetCount() const
{
    return static_cast<int>(m_pWaypointList->GetCount());
}

int CTerraDoc::RouteGetCount() const
{
    return static_cast<int>(m_pRouteList->GetCount());
}

int CTerraDoc::TrackGetCount() const
{
    return static_cast<int>(m_pTrackList->GetCount());
}

int CTerraDoc::ShapeGetCount() const
{
    return static_cast<int>(m_pShapeList->GetCount());
}

int CTerraDoc::NoteGetCount() const
{
    return static_cast<int>(m_pNoteList->GetCount());
}

int CTerraDoc::PhotoGetCount() const
{
    return static_cast<int>(m_pPhotoList->GetCount());
}

int CTerraDoc::GeocacheGetCount() const
{
    return static_cast<int>(m_pGeocacheList->GetCount());
}

// The result points into the document and must not be deleted. Kinds such as 4 and 5 have no set
// here: they are reported and give null, which a caller must expect.
CColumn* CTerraDoc::GetColumnSet(int nKind)
{
    switch (nKind) {
    case 1:
        return &m_waypointColumns;
    case 2:
        return &m_routeColumns;
    case 3:
        return &m_trackColumns;
    case 6:
        return &m_photoColumns;
    case 7:
        return &m_geocacheColumns;
    case 8:
        return &m_geocacheLogColumns;
    case 9:
        return &m_travelBugColumns;
    default:
        ReportAssertion(0, nKind, __FILE__, __LINE__);
        return nullptr;
    }
}

bool CTerraDoc::GetActivePoint(double& dLatitude, double& dLongitude, double* pElevation)
{
    // The outputs are written even when the answer is false, so callers must test the result
    // before using them.
    dLatitude = m_fileInfo.m_dActivePointLatitude;
    dLongitude = m_fileInfo.m_dActivePointLongitude;
    if (pElevation != nullptr)
        *pElevation = m_fileInfo.m_dActivePointElevation;
    CString strMessage;
    if (!ValidateLatLon(dLatitude, dLongitude, strMessage, __FILE__, __LINE__))
        ReportFatalError(0, __FILE__, __LINE__, strMessage);
    // Only 0, 0 together means no active point; latitude 0 with longitude 10 counts as set.
    return dLatitude != 0.0 || dLongitude != 0.0;
}

// Compares rows with objects for each kind: 7 rows for 10 waypoints gives true. Logs and travel
// bugs are not looked at. The answer depends on the row counts being kept in step with the arrays.
bool CTerraDoc::IsAnyObjectHidden() const
{
    return m_nWaypointArrayCount < WaypointGetCount() || m_nRouteArrayCount < RouteGetCount() ||
           m_nTrackArrayCount < TrackGetCount() || m_nShapeArrayCount < ShapeGetCount() ||
           m_nNoteArrayCount < NoteGetCount() || m_nPhotoArrayCount < PhotoGetCount() ||
           m_nGeocacheArrayCount < GeocacheGetCount();
}

void CTerraDoc::SetModified(bool bModified)
{
    // Only the step from unmodified to modified asks for a new title; repeated calls with true do
    // not, and a call with false leaves a pending request standing.
    if (bModified && !m_bModifiedState)
        m_bUpdateFrameTitle = true;
    m_bModifiedState = bModified;
    // The base class keeps its own flag, which CloseUntouchedDocuments reads through IsModified,
    // while GetModifiedState reads m_bModifiedState; both have to be set together.
    SetModifiedFlag(bModified ? TRUE : FALSE);
}
