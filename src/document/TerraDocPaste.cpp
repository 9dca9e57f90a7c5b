// Pasting and dropping GPX data: the text parsed into the kinds the target takes, merged
// with what the document holds and added as one command, then shown on the map.
#include "document/TerraDoc.h"

#include "document/TerraDocPrivate.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "geocaches/Geocache.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "win/WinSystem.h"

namespace {

// RoutePasteGPX takes no command id from its caller, so it opens its transaction and reports its
// errors under this one. The other paste methods use the id they are given.
constexpr int kCommandPasteGPX = 5026;
const TCHAR kDroppedPhotoSource[] = _T("Drag & Drop\nThe photo was dropped onto the map.");

// An id of 0 counts as a caller's mistake and is reported as an assertion, before a transaction is
// opened under it.
void RequireCommand(int nCommandId)
{
    if (nCommandId == 0)
        ReportAssertion(0, 1, __FILE__, __LINE__);
}

// The three lists of one kind: what the text held, every result after the merge, and the
// new objects the merge left for adding.
template <class TList>
struct MergeLists
{
    TList incoming;
    // ViewOnMap is given this list and not the fresh one, so a pasted object that matched one
    // already in the document is shown as well.
    TList results;
    // Filled by the merge, then passed to the add call of the same kind. An add placed before its
    // merge would find this list empty.
    TList fresh;
};

} // namespace

// Takes seven kinds of object from one text. A failed load doesn't stop the work: whatever reached
// the lists is still merged, added and shown, and the error is reported at the end. The return
// value tells whether the load succeeded, not whether anything was added.
bool CTerraDoc::PasteGPX(CString strText, int nCommandId)
{
    RequireCommand(nCommandId);
    CCommandTransaction transaction(this, nCommandId, true);
    // The load, the merges and the adds below are all given this token, which ties them to the one
    // command.
    const int nToken = transaction.GetToken();
    MergeLists<CWaypointList> waypoints;
    MergeLists<CRouteList> routes;
    MergeLists<CTrackList> tracks;
    MergeLists<CShapeList> shapes;
    MergeLists<CNoteList> notes;
    MergeLists<CPhotoList> photos;
    MergeLists<CGeocacheList> geocaches;
    CString strError;
    CString strHelpPage;
    const bool bResult =
        LoadGPXFromText(strText, &waypoints.incoming, &routes.incoming, &tracks.incoming, &shapes.incoming,
                        &notes.incoming, &photos.incoming, &geocaches.incoming, nullptr, nToken, strError, strHelpPage);
    // Six kinds are merged before the first of them is added. Geocaches are the exception: their
    // merge runs only after the adds of the other kinds.
    WaypointMerge(&waypoints.incoming, &waypoints.results, &waypoints.fresh, nToken);
    RouteMerge(&routes.incoming, &routes.results, &routes.fresh, nToken);
    TrackMerge(&tracks.incoming, &tracks.results, &tracks.fresh, nToken);
    ShapeMerge(&shapes.incoming, &shapes.results, &shapes.fresh, nToken);
    NoteMerge(&notes.incoming, &notes.results, &notes.fresh, nToken);
    PhotoMerge(&photos.incoming, &photos.results, &photos.fresh, nToken);
    WaypointAddList(__LINE__, &waypoints.fresh, nToken);
    RouteAddList(&routes.fresh, nToken);
    TrackAddList(&tracks.fresh, nToken);
    ShapeAddList(&shapes.fresh, nToken);
    NoteAddList(&notes.fresh, nToken);
    PhotoAddList(&photos.fresh, nToken);
    GeocacheMerge(&geocaches.incoming, &geocaches.results, &geocaches.fresh, nToken);
    GeocacheAddList(&geocaches.fresh, nToken);
    ViewOnMap(&waypoints.results, &routes.results, &tracks.results, &shapes.results, &notes.results, &photos.results,
              &geocaches.results, true);
    // Ended by hand so that the command is closed before an error is reported.
    transaction.End();
    if (!bResult)
        ReportCommandError(nCommandId, strError, strHelpPage);
    return bResult;
}

// Offers the parser lists for waypoints and photos only, so no other kind from the text is merged
// or added here. As in PasteGPX, a failed load still adds what it had read.
bool CTerraDoc::WaypointPasteGPX(CString strText, int nCommandId)
{
    RequireCommand(nCommandId);
    CCommandTransaction transaction(this, nCommandId, true);
    const int nToken = transaction.GetToken();
    MergeLists<CWaypointList> waypoints;
    MergeLists<CPhotoList> photos;
    CString strError;
    CString strHelpPage;
    const bool bResult = LoadGPXFromText(strText, &waypoints.incoming, nullptr, nullptr, nullptr, nullptr,
                                         &photos.incoming, nullptr, nullptr, nToken, strError, strHelpPage);
    WaypointMerge(&waypoints.incoming, &waypoints.results, &waypoints.fresh, nToken);
    WaypointAddList(__LINE__, &waypoints.fresh, nToken);
    PhotoMerge(&photos.incoming, &photos.results, &photos.fresh, nToken);
    PhotoAddList(&photos.fresh, nToken);
    ViewOnMap(&waypoints.results, nullptr, nullptr, nullptr, nullptr, &photos.results, nullptr, true);
    transaction.End();
    if (!bResult)
        ReportCommandError(nCommandId, strError, strHelpPage);
    return bResult;
}

// Adds the routes of the text and its waypoints, then makes one more route out of those waypoints.
// A text that yields two routes and three waypoints can therefore end as three routes, the last
// one running through the three waypoints.
bool CTerraDoc::RoutePasteGPX(CString strText)
{
    CCommandTransaction transaction(this, kCommandPasteGPX, true);
    const int nToken = transaction.GetToken();
    MergeLists<CWaypointList> waypoints;
    MergeLists<CRouteList> routes;
    CString strError;
    CString strHelpPage;
    const bool bResult = LoadGPXFromText(strText, &waypoints.incoming, &routes.incoming, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nToken, strError, strHelpPage);
    RouteMerge(&routes.incoming, &routes.results, &routes.fresh, nToken);
    RouteAddList(&routes.fresh, nToken);
    // Waypoints have to be merged and added before the new route is built, because the route links
    // to the merged results and not to the copies read from the text.
    WaypointMerge(&waypoints.incoming, &waypoints.results, &waypoints.fresh, nToken);
    WaypointAddList(__LINE__, &waypoints.fresh, nToken);
    // The result is ignored on purpose of the flow: if the user cancels the new route, the pasted
    // routes and waypoints stay and the paste still returns the result of the load.
    if (!waypoints.results.IsEmpty())
        NewRouteFromWaypoints(&waypoints.results, nToken);
    transaction.End();
    if (!bResult)
        ReportCommandError(kCommandPasteGPX, strError, strHelpPage);
    return bResult;
}

bool CTerraDoc::TrackPasteGPX(CString strText, int nCommandId)
{
    RequireCommand(nCommandId);
    CCommandTransaction transaction(this, nCommandId, true);
    const int nToken = transaction.GetToken();
    // Routes and shapes are read but never merged, so they need only plain lists. Both branches
    // below delete them, since nothing else takes them over.
    CRouteList routes;
    MergeLists<CTrackList> tracks;
    CShapeList shapes;
    CString strError;
    CString strHelpPage;
    const bool bResult = LoadGPXFromText(strText, nullptr, &routes, &tracks.incoming, &shapes, nullptr, nullptr,
                                         nullptr, nullptr, nToken, strError, strHelpPage);
    if (bResult) {
        TrackMerge(&tracks.incoming, &tracks.results, &tracks.fresh, nToken);
        TrackAddList(&tracks.fresh, nToken);
        DeleteRouteList(&routes);
        DeleteShapeList(&shapes);
        ViewOnMap(nullptr, nullptr, &tracks.results, nullptr, nullptr, nullptr, nullptr, true);
    } else {
        // Damaged text adds nothing here, not even the tracks read before the damage.
        DeleteRouteList(&routes);
        // On success the incoming tracks are left to TrackMerge. No merge runs in this branch, so
        // they have to be deleted here.
        DeleteTrackList(&tracks.incoming);
        DeleteShapeList(&shapes);
    }
    transaction.End();
    if (!bResult)
        ReportCommandError(nCommandId, strError, strHelpPage);
    return bResult;
}

// Reads photos from the text and moves them to the drop point before the merge, so the merge
// already sees their new position.
bool CTerraDoc::PhotoDropOnMap(CString strText, double dLatitude, double dLongitude, int nCommandId)
{
    RequireCommand(nCommandId);
    CCommandTransaction transaction(this, nCommandId, true);
    const int nToken = transaction.GetToken();
    MergeLists<CPhotoList> photos;
    CString strError;
    CString strHelpPage;
    bool bResult = LoadGPXFromText(strText, nullptr, nullptr, nullptr, nullptr, nullptr, &photos.incoming, nullptr,
                                   nullptr, nToken, strError, strHelpPage);
    // Exactly 0, 0 means that no drop point was given, and the photos keep the position they came
    // with. One value other than zero is enough: latitude 0.0 with longitude 12.5 does move them.
    if (dLatitude != 0.0 || dLongitude != 0.0) {
        for (POSITION pos = photos.incoming.GetHeadPosition(); pos != nullptr;) {
            CPhoto* pPhoto = photos.incoming.GetNext(pos);
            // A refused position leaves the photo as it was: only a photo that moved is marked
            // as dropped and written back on save.
            if (!pPhoto->SetLocation(nullptr, 0, dLatitude, dLongitude, strError)) {
                // One refusal makes the whole call return false, but the loop goes on, and the
                // refused photo is still merged and added with the others.
                bResult = false;
                continue;
            }
            pPhoto->m_strGeotagStatus = kDroppedPhotoSource;
            pPhoto->m_nChanged = 1;
        }
    }
    PhotoMerge(&photos.incoming, &photos.results, &photos.fresh, nToken);
    PhotoAddList(&photos.fresh, nToken);
    ViewOnMap(nullptr, nullptr, nullptr, nullptr, nullptr, &photos.results, nullptr, true);
    transaction.End();
    if (!bResult)
        ReportCommandError(nCommandId, strError, strHelpPage);
    return bResult;
}

bool CTerraDoc::GeocachePasteGPX(CString strText, int nCommandId)
{
    RequireCommand(nCommandId);
    CCommandTransaction transaction(this, nCommandId, true);
    const int nToken = transaction.GetToken();
    CWaypointList waypoints;
    MergeLists<CGeocacheList> geocaches;
    CString strError;
    CString strHelpPage;
    const bool bResult = LoadGPXFromText(strText, &waypoints, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         &geocaches.incoming, nullptr, nToken, strError, strHelpPage);
    // The waypoints were collected apart from the geocaches and aren't wanted here, so they are
    // deleted without a merge.
    DeleteWaypointList(&waypoints);
    // No results list is passed because this paste doesn't show anything on the map afterwards.
    GeocacheMerge(&geocaches.incoming, nullptr, &geocaches.fresh, nToken);
    GeocacheAddList(&geocaches.fresh, nToken);
    transaction.End();
    if (!bResult)
        ReportCommandError(nCommandId, strError, strHelpPage);
    return bResult;
}

// Returns true only if the route was added to the document. An empty or null list gives false
// before anything is created. Until RouteAdd is called the route belongs to this method, which
// must delete it on the way out.
bool CTerraDoc::NewRouteFromWaypoints(CWaypointList* pWaypoints, int nToken)
{
    if (pWaypoints == nullptr || pWaypoints->IsEmpty())
        return false;
    auto* pRoute = new CRoute(this, CString(), CString(), CString(), CString());
    if (pRoute->GetDocument() != this)
        ReportPointerAssertion(pRoute->GetDocument(), this, __FILE__, __LINE__);
    CString strType;
    pRoute->GetStr(this, COLUMN_TYPE, strType, false);
    // A type the new route already has is kept. Otherwise the last type used is taken from the
    // settings, and if that is empty too, the route stays without one.
    if (strType.IsEmpty()) {
        const CString strLastType = GetDocumentSettingString(_T("Route"), _T("Last Type"), _T(""));
        if (!strLastType.IsEmpty())
            pRoute->SetStr(nullptr, 0, COLUMN_TYPE, strLastType);
    }
    // The importance starts from the Text Size setting, with 3 as the default. The route isn't in
    // the document yet, so the setter gets no document and token 0.
    pRoute->SetImportance(nullptr, 0, static_cast<int8_t>(GetSettingInt(_T("Route"), _T("Text Size"), 3)));
    // The order of the list becomes the order of the route.
    for (POSITION pos = pWaypoints->GetHeadPosition(); pos != nullptr;)
        pRoute->AddWaypoint(this, 0, pWaypoints->GetNext(pos));
    // GetKeyState is negative while the key is down, so holding Shift adds the route without
    // opening the edit dialog. Otherwise the user has to accept the dialog.
    if (GetKeyState(VK_SHIFT) < 0 || pRoute->Edit(this, 0)) {
        RouteAdd(__LINE__, pRoute, nToken, FALSE);
        return true;
    }
    // The waypoints stay in the document after a cancel, so their links to this route must be
    // undone before it is deleted.
    pRoute->UnlinkWaypoints(this, 0);
    delete pRoute;
    return false;
}
