// Showing a set of the document's objects on its map, and the map centre the map view last
// reported.
#include "document/TerraDoc.h"

#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "shell/ShellServices.h"
#include "shell/SolvantricApp.h"

// Shows the given objects on the map, zoomed to their common box, and stores the map centre for
// later callers. ViewOnMap asks the application for the box, then passes the box and the lists to
// the shell; if nothing has a place, it merely brings the map forward when bActivate asks for
// that. Failures of either step meet in one error report at the end. SetMapCenter and GetMapCenter
// share four members, among them the flag that says whether a centre was ever set.
bool CTerraDoc::ViewOnMap(CTypedPtrList<CPtrList, CWaypoint*>* pWaypoints, CTypedPtrList<CPtrList, CRoute*>* pRoutes,
                          CTypedPtrList<CPtrList, CTrack*>* pTracks, CTypedPtrList<CPtrList, CShape*>* pShapes,
                          CTypedPtrList<CPtrList, CNote*>* pNotes, CTypedPtrList<CPtrList, CPhoto*>* pPhotos,
                          CTypedPtrList<CPtrList, CGeocache*>* pGeocaches, bool bActivate)
{
    CString strError;
    CString strHelp;
    bool bResult = true;
    try {
        CSolvantricApp* pApp = g_pApp;
        if (!pApp && ReportPointerAssertion(pApp, nullptr, __FILE__, __LINE__))
            return false;
        pApp->GetMessageLog().AddLastCommandHelp(_T("The View on Map command"), _T("cmd-view-on-map.asp"));
        // The box starts inside out, with each minimum above its maximum, so that any position can
        // become its first corner.
        double dMinLat = 90;
        double dMinLon = 180;
        double dMaxLat = -90;
        double dMaxLon = -180;
        bool bSeen = false;
        bool bExtent = false;
        bResult = pApp->GetBounds(pWaypoints, pRoutes, pTracks, pShapes, pNotes, pPhotos, pGeocaches, nullptr, nullptr,
                                  dMinLat, dMinLon, dMaxLat, dMaxLon, &bSeen, &bExtent, strError);
        CShellServices* pShell = GetShellServices();
        if (bSeen && bResult) {
            CMapObjectLists objects;
            objects.pWaypoints = pWaypoints;
            objects.pRoutes = pRoutes;
            objects.pTracks = pTracks;
            objects.pShapes = pShapes;
            objects.pNotes = pNotes;
            objects.pPhotos = pPhotos;
            objects.pGeocaches = pGeocaches;
            // Without a shell nothing is selected, yet the result stays true; only a refusal by
            // the shell counts as a failure.
            if (pShell && !pShell->SelectOnMapAndZoom(this, dMinLat, dMinLon, dMaxLat, dMaxLon, objects, strError,
                                                      strHelp, bActivate ? TRUE : FALSE, nullptr))
                bResult = false;
        } else if (bActivate && pShell) {
            // Also reached when measuring failed; the error is then still reported below.
            pShell->ActivateChildOfKind(this, TRUE);
        }
    } catch (CException* e) {
        LogValueA("Warning: ViewOnMap called after MergeTracks deleted original object?", 0);
        bool bOk = true;
        FormatExceptionText(e, bOk, strError, "src/document/TerraDocMap", __LINE__);
        e->Delete();
        bResult = false;
    }
    if (!bResult)
        ReportCommandError(4983, strError, strHelp);
    return bResult;
}

// The flag and the three values are set together, and each call replaces the previous centre.
void CTerraDoc::SetMapCenter(double dLatitude, double dLongitude, double dMetersPerPixel)
{
    m_bMapCenterValid = true;
    m_dMapCenterLat = dLatitude;
    m_dMapCenterLon = dLongitude;
    m_dMapCenterMetersPerPixel = dMetersPerPixel;
}

// Each pointer may be null. The values are written even when no centre has been set, so check the
// result before using them.
bool CTerraDoc::GetMapCenter(double* pdLatitude, double* pdLongitude, double* pdMetersPerPixel) const
{
    if (pdLatitude)
        *pdLatitude = m_dMapCenterLat;
    if (pdLongitude)
        *pdLongitude = m_dMapCenterLon;
    if (pdMetersPerPixel)
        *pdMetersPerPixel = m_dMapCenterMetersPerPixel;
    return m_bMapCenterValid;
}
