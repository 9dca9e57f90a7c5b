// The application's services to the documents: the photo viewer that all of them share and
// the bounding box of lists of objects.
#include "afx/afxwin.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "geocaches/Geocache.h"
#include "geodesy/PositionValidation.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Shapepoint.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "photos/Photo.h"
#include "shell/ShellServices.h"
#include "shell/SolvantricApp.h"

#include <algorithm>
#include <atomic>
#include <functional>

namespace {
constexpr UINT kMessageSendCommand = 0x8002;
constexpr UINT kCommandShowPhotoViewer = 5719;

// Null means there is no viewer to create, and CreatePhotoViewer then returns without one.
// SetPhotoViewerFactory swaps the pointer in one atomic step and hands back the former factory, so
// a caller can restore it later.
std::atomic<PhotoViewerFactory> g_photoViewerFactory{nullptr};

// Gathers one bounding box over lists of points and lists of lines. A null list adds nothing, just
// like an empty one.
struct Box
{
    // The start values are the opposite limits, so the first point replaces all four. After 48, 11
    // and then 47, 12 the box runs from 47 to 48 in latitude and from 11 to 12 in longitude. With
    // nothing added the minimum stays above the maximum, and bSeen tells that case apart.
    double dMinLat = 90, dMinLon = 180, dMaxLat = -90, dMaxLon = -180;
    bool bSeen = false;

    void Widen(double dMinLatitude, double dMinLongitude, double dMaxLatitude, double dMaxLongitude)
    {
        dMinLon = std::min(dMinLon, dMinLongitude);
        dMaxLon = std::max(dMaxLon, dMaxLongitude);
        dMinLat = std::min(dMinLat, dMinLatitude);
        dMaxLat = std::max(dMaxLat, dMaxLatitude);
        bSeen = true;
    }
    template <class TPoint>
    void AddPoints(const CTypedPtrList<CPtrList, TPoint*>* pList)
    {
        for (POSITION pos = pList ? pList->GetHeadPosition() : nullptr; pos;) {
            const TPoint* pPoint = pList->GetNext(pos);
            Widen(pPoint->m_dLatitude, pPoint->m_dLongitude, pPoint->m_dLatitude, pPoint->m_dLongitude);
        }
    }
    template <class TLine>
    void AddLines(const CTypedPtrList<CPtrList, TLine*>* pList)
    {
        for (POSITION pos = pList ? pList->GetHeadPosition() : nullptr; pos;) {
            double dLat1 = 0, dLon1 = 0, dLat2 = 0, dLon2 = 0;
            pList->GetNext(pos)->GetBounds(dLat1, dLon1, dLat2, dLon2);
            Widen(dLat1, dLon1, dLat2, dLon2);
        }
    }
    bool Check(CString& strError, int nLine) const
    {
        // The two corners hold the extremes of everything added so far, so the single points need
        // no test of their own.
        return ValidateLatLon(dMinLat, dMinLon, strError, __FILE__, nLine) &&
               ValidateLatLon(dMaxLat, dMaxLon, strError, __FILE__, nLine);
    }
};
} // namespace

PhotoViewerFactory SetPhotoViewerFactory(PhotoViewerFactory pFactory)
{
    return g_photoViewerFactory.exchange(pFactory);
}

PhotoViewerFactory GetPhotoViewerFactory()
{
    return g_photoViewerFactory.load();
}

void CSolvantricApp::ShowPhotoInViewer(CTerraDoc* pDoc, int64_t nPhotoId)
{
    // A call with neither document nor photo does not create a viewer just to leave it empty.
    if (!m_pPhotoViewer && !pDoc && nPhotoId == 0)
        return;
    GetMessageLog().AddLastCommandHelp(_T("Viewing Photos in the Photo Viewer"), _T("cmd-view-in-photo-viewer.asp"));
    if (!m_pPhotoViewer)
        CreatePhotoViewer();
    // Tested again because CreatePhotoViewer can end without a viewer.
    if (m_pPhotoViewer)
        m_pPhotoViewer->SetPhoto(pDoc, nPhotoId);
    // With a document, showing the window is left to the main frame through a posted command;
    // without one, the window is hidden here directly.
    if (pDoc) {
        if (CShellServices* pShell = GetShellServices())
            pShell->PostToMainFrame(kMessageSendCommand, kCommandShowPhotoViewer, 0);
    } else if (m_pPhotoViewer) {
        ShowWindowOnMonitor(m_pPhotoViewer->GetWindow(), false);
    }
}

void CSolvantricApp::ShowPhotoViewer(bool bShow)
{
    // The stored setting can veto bShow, but bShow false hides the viewer whatever the setting
    // says. Hiding never creates a viewer.
    const bool bVisible = bShow && GetSettingInt(_T("Toolbar"), _T("Photo Viewer"), 0) != 0;
    if (bVisible && !m_pPhotoViewer)
        CreatePhotoViewer();
    else if (m_pPhotoViewer)
        ShowWindowOnMonitor(m_pPhotoViewer->GetWindow(), bVisible);
}

void CSolvantricApp::CreatePhotoViewer()
{
    const PhotoViewerFactory pFactory = GetPhotoViewerFactory();
    if (!pFactory)
        return;
    std::unique_ptr<CPhotoViewerHost> pViewer = pFactory();
    // The member takes the viewer only after Create has succeeded, so the other methods can use
    // its window whenever the pointer is set. A viewer that fails here is destroyed with pViewer.
    if (pViewer && pViewer->Create(AfxGetMainWnd()))
        m_pPhotoViewer = std::move(pViewer);
}

bool CSolvantricApp::GetBounds(
    const CTypedPtrList<CPtrList, CWaypoint*>* pWaypoints, const CTypedPtrList<CPtrList, CRoute*>* pRoutes,
    const CTypedPtrList<CPtrList, CTrack*>* pTracks, const CTypedPtrList<CPtrList, CShape*>* pShapes,
    const CTypedPtrList<CPtrList, CNote*>* pNotes, const CTypedPtrList<CPtrList, CPhoto*>* pPhotos,
    const CTypedPtrList<CPtrList, CGeocache*>* pGeocaches, const CTypedPtrList<CPtrList, CTrackpoint*>* pTrackpoints,
    const CTypedPtrList<CPtrList, CShapepoint*>* pShapepoints, double& dMinLat, double& dMinLon, double& dMaxLat,
    double& dMaxLon, bool* pbSeen, bool* pbExtent, CString& strError)
{
    Box box;
    const std::function<void()> lists[] = {
        [&] { box.AddPoints(pWaypoints); }, [&] { box.AddLines(pRoutes); },       [&] { box.AddLines(pTracks); },
        [&] { box.AddLines(pShapes); },     [&] { box.AddPoints(pNotes); },       [&] { box.AddPoints(pPhotos); },
        [&] { box.AddPoints(pGeocaches); }, [&] { box.AddPoints(pTrackpoints); }, [&] { box.AddPoints(pShapepoints); },
    };
    for (const std::function<void()>& addList : lists) {
        addList();
        // The box grows from list to list and is checked after each, so a bad coordinate stops the
        // work before the later lists are read. The four results and both flags then keep the
        // caller's values.
        if (!box.Check(strError, __LINE__))
            return false;
    }
    dMinLat = box.dMinLat;
    dMinLon = box.dMinLon;
    dMaxLat = box.dMaxLat;
    dMaxLon = box.dMaxLon;
    if (pbSeen)
        *pbSeen = box.bSeen;
    // True only if the box has both height and width. A single point gives bSeen but no extent,
    // and so do two points at 10, 20 and 10, 30, because their latitudes are equal.
    if (pbExtent)
        *pbExtent = box.bSeen && box.dMinLat != box.dMaxLat && box.dMinLon != box.dMaxLon;
    return true;
}
