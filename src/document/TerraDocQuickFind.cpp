// Quick Find, Show All and Hide All: which objects of a kind stand in its rows. None of them
// changes an object, so none opens a command.
#include "document/TerraDoc.h"

#include "foundation/Errors.h"
#include "geocaches/Geocache.h"
#include "objects/Route.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"

namespace {
// Chooses which objects of five kinds stand in the document's rows. Show All and Hide All go
// through ShowObjects, which hands the kind's whole list, or nothing, to that kind's
// CreateFilteredArray method. Quick Find goes through QuickFindObjects, which tests the present
// rows column by column and hands the survivors to the same method. Either way the views get the
// kind's rows hint only after the rows are rebuilt. Show All, Hide All and the waypoint and photo
// searches report failures here; the other searches let exceptions pass to the caller.
constexpr int kCommandShowAll = 5569;
constexpr int kCommandHideAll = 5735;
// The kind numbers go to GetColumnSet, which answers with the columns whose visible ones a search
// looks through.
constexpr int kListKindWaypoint = 1;
constexpr int kListKindRoute = 2;
constexpr int kListKindTrack = 3;
constexpr int kListKindPhoto = 6;
constexpr int kListKindGeocache = 7;

// Holds the wait cursor for a scope. The destructor undoes the constructor's count, so the cursor
// is also given back when an exception leaves the scope.
class CWaitCursorScope
{
public:
    // m_bShown remembers whether the count was really raised; with bShow false or no application
    // neither call is made, and the two stay balanced.
    explicit CWaitCursorScope(bool bShow) : m_bShown(bShow && AfxGetApp() != nullptr)
    {
        if (m_bShown)
            AfxGetApp()->DoWaitCursor(1);
    }
    // A copy would run a second DoWaitCursor(-1) against a single DoWaitCursor(1), so copying is
    // ruled out.
    CWaitCursorScope(const CWaitCursorScope&) = delete;
    CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;
    ~CWaitCursorScope()
    {
        if (m_bShown && AfxGetApp() != nullptr)
            AfxGetApp()->DoWaitCursor(-1);
    }

private:
    bool m_bShown;
};

// Appends the list's pointers in list order; the objects themselves are not copied. The array is
// not emptied first, so callers pass a new one.
template <class TList, class TArray>
void CopyToArray(const TList& list, TArray& array)
{
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        array.Add(list.GetNext(pos));
}

// Show All (every object of the list) or Hide All (no list): the rows rebuilt from it and
// the rows hint sent. A failure is reported under the command and answers false.
template <class TArray, class TList, class Rebuild>
bool ShowObjects(CTerraDoc* pDoc, const TList* pAll, bool bWaitCursor, LPARAM lHint, int nCommandId,
                 LPCSTR pszSourceFile, Rebuild rebuild)
{
    // Nothing in this function clears bOk itself. The handlers pass it to the formatters, and both
    // the report and the answer below depend on what it holds afterwards.
    bool bOk = true;
    CString strError;
    try {
        // Stands inside the try block so that unwinding gives the cursor back before a handler
        // runs, and the error is reported without the wait cursor of this scope.
        const CWaitCursorScope waitCursor(bWaitCursor);
        TArray source;
        // Without a list the source stays empty, but the rebuild still runs: rebuilding from zero
        // objects is how Hide All clears the rows.
        if (pAll != nullptr)
            CopyToArray(*pAll, source);
        rebuild(source);
        pDoc->UpdateAllViews(nullptr, lHint, nullptr);
    } catch (const _com_error& e) {
        FormatComExceptionText(e, bOk, strError, pszSourceFile, __LINE__);
    } catch (CException* e) {
        // MFC exceptions arrive as pointers, so the handler must delete this one, and only after
        // its text has been taken.
        FormatExceptionText(e, bOk, strError, pszSourceFile, __LINE__);
        e->Delete();
    }
    if (!bOk)
        pDoc->ReportCommandError(nCommandId, strError, CString());
    return bOk;
}

// The step codes that a kind's failures are reported with.
struct QuickFindSteps
{
    int nCollect;
    int nRebuildAll;
    int nColumns;
    int nRow;
    int nColumn;
    int nKeep;
    int nCopy;
    int nRebuild;
    int nViews;
};
// The codes follow the order of the work: an exception thrown by a match is reported as step 5 for
// waypoints.
constexpr QuickFindSteps kWaypointSteps{1, 2, 3, 4, 5, 6, 7, 8, 9};
// Collecting and the first rebuild share code 1, so each later code is one lower than for
// waypoints: an exception thrown by a match is step 4 here.
constexpr QuickFindSteps kPhotoSteps{1, 1, 2, 3, 4, 5, 6, 7, 8};
// Routes, tracks and geocaches report nothing themselves.
constexpr QuickFindSteps kUnreportedSteps{};

// Keeps the rows of which a visible column matches; the row set rebuilt, sorted again, and
// the hint sent. nStep follows the work for the failure report.
template <class TArray, class TList, class Rebuild, class Match>
void QuickFindObjects(CTerraDoc* pDoc, int nKind, const TList& all, const TArray& rows, const int32_t& nRowCount,
                      bool bFromAll, LPARAM lHint, const QuickFindSteps& steps, DWORD& dwStep, Rebuild rebuild,
                      Match match)
{
    const CWaitCursorScope waitCursor(true);
    // With bFromAll the rows are first reset to the whole list; otherwise the search narrows the
    // rows already standing. If one search left 3 rows of 10, the next one without bFromAll tests
    // just those 3. rows and nRowCount are references to the document's members, so the loop below
    // works on the rebuilt rows and their new count.
    if (bFromAll) {
        dwStep = steps.nCollect;
        TArray source;
        CopyToArray(all, source);
        dwStep = steps.nRebuildAll;
        rebuild(source);
    }
    dwStep = steps.nColumns;
    CColumn* pColumns = pDoc->GetColumnSet(nKind);
    double dActiveLatitude = 0;
    double dActiveLongitude = 0;
    // Asked for once, so that every row is matched against the same point.
    pDoc->GetActivePoint(dActiveLatitude, dActiveLongitude);
    // Survivors are gathered apart from the rows, which must stay unchanged until the loop has
    // finished reading them.
    TList found;
    for (int i = 0; i < nRowCount; ++i) {
        dwStep = steps.nRow;
        auto* pObject = rows.GetAt(i);
        for (int n = 0; n < pColumns->GetVisibleCount(); ++n) {
            dwStep = steps.nColumn;
            const int nColumn = pColumns->GetVisibleColumnId(n);
            if (nColumn == COLUMN_NONE)
                ReportAssertion(nColumn, n, __FILE__, __LINE__);
            // One matching column is enough. Leaving the inner loop at once keeps an object from
            // being listed twice when several of its columns match.
            if (match(pObject, nColumn, dActiveLatitude, dActiveLongitude)) {
                dwStep = steps.nKeep;
                found.AddTail(pObject);
                break;
            }
        }
    }
    dwStep = steps.nCopy;
    // The rebuild takes an array, so the list is copied over in row order. With no match it is
    // empty and the rebuild leaves no rows.
    TArray kept;
    CopyToArray(found, kept);
    dwStep = steps.nRebuild;
    rebuild(kept);
    dwStep = steps.nViews;
    pDoc->UpdateAllViews(nullptr, lHint, nullptr);
}

// The matcher holds strFind by reference, so it must not outlive the string. The searches below
// use it only within the call it is made for.
template <class TPoint>
auto PointMatch(CTerraDoc* pDoc, const CString& strFind)
{
    return [pDoc, &strFind](TPoint* pPoint, int nColumn, double dLatitude, double dLongitude) {
        return pPoint->QuickFindMatch(pDoc, nColumn, strFind, dLatitude, dLongitude);
    };
}

// Takes the same four arguments as the point matcher, so that QuickFindObjects can call either
// one, and drops the coordinates because the QuickFindMatch of routes and tracks has no use for
// them.
template <class TLine>
auto LineMatch(CTerraDoc* pDoc, const CString& strFind)
{
    return [pDoc, &strFind](TLine* pLine, int nColumn, double, double) {
        return pLine->QuickFindMatch(pDoc, nColumn, strFind);
    };
}
} // namespace

bool CTerraDoc::WaypointShowAll()
{
    return ShowObjects<CWaypointArray>(this, m_pWaypointList, true, HINT_WAYPOINT_ROWS, kCommandShowAll,
                                       "src/document/TerraDoc",
                                       [this](const CWaypointArray& a) { WaypointCreateFilteredArray(a); });
}

bool CTerraDoc::WaypointHideAll()
{
    // The cast gives the null pointer a list type, from which the template deduces TList. This is
    // the one Show or Hide command that asks for no wait cursor.
    return ShowObjects<CWaypointArray>(this, static_cast<CWaypointList*>(nullptr), false, HINT_WAYPOINT_ROWS,
                                       kCommandHideAll, "src/document/TerraDoc",
                                       [this](const CWaypointArray& a) { WaypointCreateFilteredArray(a); });
}

bool CTerraDoc::RouteShowAll()
{
    return ShowObjects<CRouteArray>(this, m_pRouteList, true, HINT_ROUTE_ROWS, kCommandShowAll, "src/document/TerraDoc",
                                    [this](const CRouteArray& a) { RouteCreateFilteredArray(a); });
}

bool CTerraDoc::RouteHideAll()
{
    return ShowObjects<CRouteArray>(this, static_cast<CRouteList*>(nullptr), true, HINT_ROUTE_ROWS, kCommandHideAll,
                                    "src/document/TerraDoc",
                                    [this](const CRouteArray& a) { RouteCreateFilteredArray(a); });
}

bool CTerraDoc::TrackShowAll()
{
    return ShowObjects<CTrackArray>(this, m_pTrackList, true, HINT_TRACK_ROWS, kCommandShowAll, "src/document/TerraDoc",
                                    [this](const CTrackArray& a) { TrackCreateFilteredArray(a); });
}

bool CTerraDoc::TrackHideAll()
{
    return ShowObjects<CTrackArray>(this, static_cast<CTrackList*>(nullptr), true, HINT_TRACK_ROWS, kCommandHideAll,
                                    "src/document/TerraDoc",
                                    [this](const CTrackArray& a) { TrackCreateFilteredArray(a); });
}

bool CTerraDoc::GeocacheShowAll()
{
    return ShowObjects<CGeocacheArray>(this, m_pGeocacheList, true, HINT_GEOCACHE_ROWS, kCommandShowAll,
                                       "src/document/TerraDocGeocache",
                                       [this](const CGeocacheArray& a) { GeocacheCreateFilteredArray(a); });
}

bool CTerraDoc::GeocacheHideAll()
{
    return ShowObjects<CGeocacheArray>(this, static_cast<CGeocacheList*>(nullptr), true, HINT_GEOCACHE_ROWS,
                                       kCommandHideAll, "src/document/TerraDocGeocache",
                                       [this](const CGeocacheArray& a) { GeocacheCreateFilteredArray(a); });
}

bool CTerraDoc::PhotoShowAll()
{
    return ShowObjects<CPhotoArray>(this, m_pPhotoList, true, HINT_PHOTO_ROWS, kCommandShowAll,
                                    "src/document/TerraDocPhoto",
                                    [this](const CPhotoArray& a) { PhotoCreateFilteredArray(a); });
}

bool CTerraDoc::PhotoHideAll()
{
    return ShowObjects<CPhotoArray>(this, static_cast<CPhotoList*>(nullptr), true, HINT_PHOTO_ROWS, kCommandHideAll,
                                    "src/document/TerraDocPhoto",
                                    [this](const CPhotoArray& a) { PhotoCreateFilteredArray(a); });
}

// Answers with the number of rows standing afterwards. After a reported failure that is the count
// of whatever rows were left at that moment.
int CTerraDoc::WaypointQuickFind(const CString& strFind, bool bFromAll)
{
    // Declared outside the try block and passed by reference, so the handler can read how far the
    // work had come.
    DWORD dwStep = 0;
    try {
        // The list is dereferenced for the call even when bFromAll is false, so it must exist for
        // either kind of search.
        QuickFindObjects(
            this, kListKindWaypoint, *m_pWaypointList, m_waypointArray, m_nWaypointArrayCount, bFromAll,
            HINT_WAYPOINT_ROWS, kWaypointSteps, dwStep,
            [this](const CWaypointArray& a) { WaypointCreateFilteredArray(a); }, PointMatch<CWaypoint>(this, strFind));
    } catch (CException* e) {
        ReportExceptionA(dwStep, "src/document/TerraDoc", __LINE__, "WaypointQuickFind", e);
        e->Delete();
    }
    return WaypointGetFilteredCount();
}

// Works as the waypoint search does, but reports its failures with the photo step codes.
int CTerraDoc::PhotoQuickFind(const CString& strFind, bool bFromAll)
{
    DWORD dwStep = 0;
    try {
        QuickFindObjects(
            this, kListKindPhoto, *m_pPhotoList, m_photoArray, m_nPhotoArrayCount, bFromAll, HINT_PHOTO_ROWS,
            kPhotoSteps, dwStep, [this](const CPhotoArray& a) { PhotoCreateFilteredArray(a); },
            PointMatch<CPhoto>(this, strFind));
    } catch (CException* e) {
        ReportExceptionA(dwStep, "src/document/TerraDocPhoto", __LINE__, "PhotoQuickFind", e);
        e->Delete();
    }
    return PhotoGetFilteredCount();
}

// Without a handler here, an exception reaches the caller in place of a count. dwStep is needed
// only to satisfy the shared function and stays 0.
int CTerraDoc::GeocacheQuickFind(const CString& strFind, bool bFromAll)
{
    DWORD dwStep = 0;
    QuickFindObjects(
        this, kListKindGeocache, *m_pGeocacheList, m_geocacheArray, m_nGeocacheArrayCount, bFromAll, HINT_GEOCACHE_ROWS,
        kUnreportedSteps, dwStep, [this](const CGeocacheArray& a) { GeocacheCreateFilteredArray(a); },
        PointMatch<CGeocache>(this, strFind));
    return GeocacheGetFilteredCount();
}

int CTerraDoc::RouteQuickFind(const CString& strFind, bool bFromAll)
{
    DWORD dwStep = 0;
    QuickFindObjects(
        this, kListKindRoute, *m_pRouteList, m_routeArray, m_nRouteArrayCount, bFromAll, HINT_ROUTE_ROWS,
        kUnreportedSteps, dwStep, [this](const CRouteArray& a) { RouteCreateFilteredArray(a); },
        LineMatch<CRoute>(this, strFind));
    // Read after the search, so this is the count of the rebuilt rows.
    return m_nRouteArrayCount;
}

int CTerraDoc::TrackQuickFind(const CString& strFind, bool bFromAll)
{
    DWORD dwStep = 0;
    QuickFindObjects(
        this, kListKindTrack, *m_pTrackList, m_trackArray, m_nTrackArrayCount, bFromAll, HINT_TRACK_ROWS,
        kUnreportedSteps, dwStep, [this](const CTrackArray& a) { TrackCreateFilteredArray(a); },
        LineMatch<CTrack>(this, strFind));
    return m_nTrackArrayCount;
}
