// The first area a new map view shows, and what it sets up once it has its document.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "afx/AfxDCWindow.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "shell/SolvantricApp.h"
#include "win/WinCrt.h"

namespace {
// Reads the number at the start of the text and gives 0 when there is none, so bad text is not
// reported as an error. Converting to CStringW first lets it work in both character builds.
double ParseNumber(const CString& strText)
{
    return _wtof(CStringW(strText).GetString());
}
} // namespace

// The last resort when the saved centre is refused; the numbers match the default strings in
// DoInitialUpdateZoom.
bool CMapView::SetDefaultCenter()
{
    CString strError;
    return SetCenter(38.889, -77.035, strError, kSourceFile, __LINE__);
}

void CMapView::OnInitialUpdate()
{
    int nStep = 0;
    try {
        LogValue(_T("CMapView::OnInitialUpdate..."), 0);
        nStep = 1;
        CView::OnInitialUpdate();
        nStep = 2;
        // Resolution, tolerances, drop target and tip need a window. Without one they are skipped,
        // but the tool and the zoom are still set up.
        if (GetSafeHwnd()) {
            DragAcceptFiles(TRUE);
            {
                CWindowDC dc(this);
                m_dDeviceDpi = m_dScreenDpi = dc.GetDeviceCaps(LOGPIXELSY);
            }
            {
                CClientDC dc(this);
                // Scales 8 pixels at 96 dpi to the screen: 120 dpi gives 10 and 144 gives 12.
                // Multiplying before dividing matters in integer arithmetic, as 120 / 96 alone
                // would be cut to 1.
                m_nHitTolerance = m_nLegHitTolerance = 8 * dc.GetDeviceCaps(LOGPIXELSY) / 96;
            }
            nStep = 3;
            m_dropTarget.Register(this);
            m_wndTitleTip.Create(this);
        }
        nStep = 5;
        // The setting holds a letter's character code; the default 77 is M.
        OnSelectTool(ToolOfLetter(GetSettingInt(_T("Map"), _T("Tool"), 77)));
        nStep = 6;
        // While the zoom is held, only the wish for it is noted, and ReleaseInitialZoom carries it
        // out later.
        if (m_bInitialZoomHeld) {
            m_bInitialZoomPending = 1;
        } else {
            DoInitialUpdateZoom();
            KeepInitialZoom();
        }
        nStep = 13;
        m_bInitialUpdateDone = 1;
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nStep), kSourceFile, __LINE__,
                         "An error occurred while initializing the map.", TRUE, e);
        e->Delete();
    }
}

// Must run after DoInitialUpdateZoom, as both callers do, since it records the centre and scale
// the view has at that moment.
void CMapView::KeepInitialZoom()
{
    GetCenter(m_dInitialZoomLat, m_dInitialZoomLon);
    m_dInitialZoomScale = GetScale();
    m_bInitialZoomKept = 1;
}

// Has an effect only when called before OnInitialUpdate, the one place here that tests the flag.
void CMapView::HoldInitialZoom()
{
    m_bInitialZoomHeld = 1;
}

// If OnInitialUpdate hasn't run yet nothing is pending, and it will do the zoom itself. The
// pending flag is cleared before zooming, so a second release does nothing.
void CMapView::ReleaseInitialZoom()
{
    m_bInitialZoomHeld = 0;
    if (!m_bInitialZoomPending)
        return;
    m_bInitialZoomPending = 0;
    DoInitialUpdateZoom();
    KeepInitialZoom();
}

// Both callers set the centre first, so the ground scale is measured where the map will be shown.
void CMapView::SetSavedGroundScale()
{
    CString strMeters = _T("16.0");
    if (g_pApp)
        g_pApp->GetPreferences().GetSettingString(_T("Map Center"), _T("Meters Per Pixel"), strMeters);
    if (!m_pProjection)
        ReportPointerAssertion(m_pProjection, this, kSourceFile, __LINE__);
    const double dMetersPerPixel = GetMetersPerPixel();
    // Scales by the ratio of wanted to present ground scale: with 16 wanted, 8 measured and a
    // scale of 2, the new scale is 4. The test avoids a division by zero and leaves the scale
    // alone.
    if (dMetersPerPixel > 0.0)
        SetScale(ParseNumber(strMeters) / dMetersPerPixel * GetScale());
}

// True only if all four corners of the data bounds fall within 0 to cx and 0 to cy, edges
// included. No document, failed bounds or no data give false.
bool CMapView::InitialZoomDataInView(int cx, int cy)
{
    CTerraDoc* pDoc = GetTerraDoc();
    double dMinLat = 90, dMinLon = 180, dMaxLat = -90, dMaxLon = -180;
    BOOL bAny = FALSE, bExtent = FALSE;
    CString strError;
    if (!pDoc || !pDoc->GetBounds(dMinLat, dMinLon, dMaxLat, dMaxLon, bAny, bExtent, strError) || !bAny)
        return false;
    for (const double dLat : {dMinLat, dMaxLat})
        for (const double dLon : {dMinLon, dMaxLon}) {
            double x = 0, y = 0;
            if (!LatLonToScreen(dLat, dLon, x, y, strError) || x < 0 || y < 0 || x > cx || y > cy)
                return false;
        }
    return true;
}

// Tries data with an extent, data without area, the active point, the saved centre and finally the
// built-in centre. A false result can mean that one step failed although a later one still showed
// a place; the callers here ignore it.
bool CMapView::DoInitialUpdateZoom()
{
    bool bResult = true;
    m_bInitialZoomFitsData = 0;
    try {
        bool bShown = false;
        CString strError, strHelpPage;
        CTerraDoc* pDoc = GetTerraDoc();
        if (pDoc) {
            double dMinLat = 90, dMinLon = 180, dMaxLat = -90, dMaxLon = -180;
            BOOL bAny = FALSE, bExtent = FALSE;
            if (!pDoc->GetBounds(dMinLat, dMinLon, dMaxLat, dMaxLon, bAny, bExtent, strError))
                bResult = false;
            if (bExtent) {
                bool bScaleSet = false;
                if (!ZoomToData(nullptr, dMinLat, dMinLon, dMaxLat, dMaxLon, bScaleSet, strError, strHelpPage))
                    bResult = false;
                bShown = true;
                m_bInitialZoomFitsData = 1;
            } else if (bAny && bResult) {
                // Objects without area are shown at the saved ground scale, as far out as a
                // line's one extent needs.
                const double dCenterLat = (dMinLat + dMaxLat) / 2;
                if (SetCenter(dCenterLat, dMinLon, strError, kSourceFile, __LINE__))
                    SetSavedGroundScale();
                if (!ShowDataWithoutArea(nullptr, dMinLat, dMinLon, dMaxLat, dMaxLon, false, strError))
                    bResult = false;
                bShown = true;
                m_bInitialZoomFitsData = 1;
            }
            double dLat = 0.0, dLon = 0.0;
            // The active point sets only the centre; the scale stays as it is.
            if (!bShown && pDoc->GetActivePoint(dLat, dLon)) {
                bShown = SetCenter(dLat, dLon, strError, kSourceFile, __LINE__);
            }
        }
        if (!bShown) {
            // These defaults stand when there is no application object to read preferences from.
            CString strLat = _T("38.889"), strLon = _T("-77.035");
            if (g_pApp) {
                CPreferences& prefs = g_pApp->GetPreferences();
                prefs.GetSettingString(_T("Map Center"), _T("Latitude"), strLat);
                prefs.GetSettingString(_T("Map Center"), _T("Longitude"), strLon);
            }
            if (SetCenter(ParseNumber(strLat), ParseNumber(strLon), strError, kSourceFile, __LINE__)) {
                SetSavedGroundScale();
                bShown = true;
            } else {
                bShown = SetDefaultCenter();
            }
        }
        if (!bShown)
            bResult = false;
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::DoInitialUpdateZoom", TRUE, e);
        e->Delete();
    }
    return bResult;
}
