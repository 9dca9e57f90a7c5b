// The map view object: construction, destruction, map-type commands, and the slots of the
// map tools that do nothing in this file.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "geodesy/Datum.h"
#include "mapview/MapGlobals.h"
#include "mapview/MapPictures.h"
#include "projections/ProjectionEquirectangular.h"
#include "projections/ProjectionMercator.h"
#include "shell/SolvantricApp.h"
#include "shell/SolvantricMDIChildWnd.h"
#include "shell/SolvantricMDIFrameWnd.h"
#include "tiles/ImageTile.h"
#include "win/WinLargeMemory.h"
#include "wininet/WinInet.h"

#include <algorithm>
#include <cstring>

namespace {
// Placeholder pictures of the online tiles, in the order of their tile states.
constexpr UINT kTileImageIds[9] = {2904, 3012, 3020, 3014, 3017, 3018, 3019, 3015, 3016};

// The codes run on in ASCII: '=' to '@' for the four built-in types, then 'A' to 'E' for custom
// types 15 to 19, so custom type 17 gives 'A' + 2 = 'C'. Any other type, the white map among them,
// gives 0, the value SwitchMapType also stores for a map without tiles.
int TileCodeOfMapType(int nMapType)
{
    switch (nMapType) {
    case MAP_TYPE_STREET:
        return '=';
    case MAP_TYPE_AERIAL:
        return '>';
    case MAP_TYPE_TOPO:
        return '?';
    case MAP_TYPE_CHART:
        return '@';
    default:
        return nMapType >= MAP_TYPE_CUSTOM_FIRST && nMapType <= MAP_TYPE_CUSTOM_LAST
                   ? 'A' + (nMapType - MAP_TYPE_CUSTOM_FIRST)
                   : 0;
    }
}
} // namespace

// MFC creates the view from its runtime class through the document template, which is why the
// constructor takes no arguments and has to leave a usable object before any window or document is
// attached.
IMPLEMENT_DYNCREATE(CMapView, CView)

BEGIN_MESSAGE_MAP(CMapView, CView)
    ON_WM_CREATE()
    ON_WM_TIMER()
    ON_WM_SIZE()
    ON_WM_MOUSEACTIVATE()
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MBUTTONDOWN()
    ON_WM_MBUTTONUP()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSEWHEEL()
    ON_WM_KEYDOWN()
    ON_WM_DROPFILES()
    ON_WM_KEYUP()
    ON_WM_SYSKEYDOWN()
    ON_WM_SYSKEYUP()
    ON_MESSAGE(CSolvantricMDIFrameWnd::kMsgMapKeyDownEnd, OnMapKeyDownEnd)
    ON_COMMAND_RANGE(4174, 4207, OnSelectTool)
    ON_UPDATE_COMMAND_UI_RANGE(4174, 4207, OnUpdateTool)
    ON_MESSAGE(kMsgAfterPaint, OnAfterPaint)
    ON_COMMAND(4461, OnMapTypeStreet)
    ON_COMMAND(4462, OnMapTypeAerial)
    ON_COMMAND(4460, OnMapTypeWhite)
    ON_UPDATE_COMMAND_UI(4461, OnUpdateMapTypeStreet)
    ON_UPDATE_COMMAND_UI(4462, OnUpdateMapTypeAerial)
    ON_UPDATE_COMMAND_UI(4460, OnUpdateMapTypeWhite)
    ON_COMMAND(4676, OnZoomIn)
    ON_COMMAND(4678, OnZoomOut)
    ON_COMMAND(4673, DoNewWaypointAtCursor)
    ON_UPDATE_COMMAND_UI(4673, OnUpdateEnabled)
    ON_UPDATE_COMMAND_UI(4676, OnUpdateEnabled)
    ON_UPDATE_COMMAND_UI(4678, OnUpdateEnabled)
    ON_COMMAND(57607, OnFilePrintMap)
    ON_COMMAND(57608, OnFilePrintMap)
    ON_COMMAND(57609, OnFilePrintPreviewMap)
    ON_COMMAND(2983, OnFilePrintPreviewMap)
    ON_COMMAND(4568, OnPrintMap)
    ON_UPDATE_COMMAND_UI(4568, OnUpdatePrintMap)
    ON_UPDATE_COMMAND_UI(1014, OnUpdateIndicatorCoordinateFormat)
    ON_UPDATE_COMMAND_UI(1015, OnUpdateIndicatorCoordinates)
    ON_UPDATE_COMMAND_UI(1016, OnUpdateIndicatorDistance)
    ON_UPDATE_COMMAND_UI(1017, OnUpdateIndicatorScale)
    ON_COMMAND(5883, RefreshMap)
    ON_UPDATE_COMMAND_UI(5883, OnUpdateRefreshMapTiles)
    ON_COMMAND(57635, DoCut)
    ON_COMMAND(57634, DoCopy)
    ON_COMMAND(57637, DoPaste)
    ON_COMMAND(4120, DoDelete)
    ON_COMMAND(4124, DoEdit)
    ON_COMMAND(4138, DoShowAll)
    ON_COMMAND(4142, DoViewInPhotoViewer)
    ON_COMMAND(4144, DoViewOnline)
    ON_COMMAND(5926, DoViewOnline)
    ON_COMMAND(4399, DoSelectAll)
    ON_COMMAND(4401, DoSelectInverse)
    ON_COMMAND(4402, DoSetActivePoint)
    ON_COMMAND(4403, DoSetActivePointAtCursor)
    ON_COMMAND(5643, DoGeocacheDecryptHint)
    ON_COMMAND(5661, DoGeocacheHTML)
    ON_COMMAND(5681, DoLogGeocache)
    ON_COMMAND(4059, DoSendToGPS)
    ON_UPDATE_COMMAND_UI(4120, OnUpdateHasSelection)
    ON_UPDATE_COMMAND_UI(4124, OnUpdateHasSelection)
    ON_UPDATE_COMMAND_UI(57635, OnUpdateHasSelection)
    ON_UPDATE_COMMAND_UI(57634, OnUpdateHasSelection)
    ON_UPDATE_COMMAND_UI(57637, OnUpdatePaste)
    ON_UPDATE_COMMAND_UI(5894, OnUpdateDisabled)
    ON_UPDATE_COMMAND_UI(5895, OnUpdateDisabled)
    ON_UPDATE_COMMAND_UI(4144, OnUpdateViewOnline)
    ON_UPDATE_COMMAND_UI(4142, OnUpdateViewInPhotoViewer)
    ON_UPDATE_COMMAND_UI(4402, OnUpdateSetActivePoint)
    ON_UPDATE_COMMAND_UI(4059, OnUpdateSendToGPS)
    ON_UPDATE_COMMAND_UI(5926, OnUpdateViewOnlineGeocache)
    ON_UPDATE_COMMAND_UI(5661, OnUpdateSingleGeocache)
    ON_UPDATE_COMMAND_UI(5681, OnUpdateSingleGeocache)
    ON_UPDATE_COMMAND_UI(5643, OnUpdateGeocacheDecryptHint)
END_MESSAGE_MAP()

CMapView::CMapView()
{
    // The corners have no initializer in the class, and four zero corners stand for no outline on
    // the screen.
    std::memset(m_ptRubberBand, 0, sizeof(m_ptRubberBand));
    try {
        m_pProjection = new CProjectionEquirectangular(GetDatumWGS84(), kLatLonStyleDD);
    } catch (CException* e) {
        // An MFC exception caught by pointer must be released by its handler. The view goes on
        // without a projection, and code that needs one has to test the pointer, as SwitchMapType
        // does.
        e->Delete();
        m_pProjection = nullptr;
    }
    if (!m_pProjection)
        ReportPointerAssertion(m_pProjection, this, kSourceFile, __LINE__);

    // This is a virtual call inside a constructor, so it runs CMapView's own SetScale even when a
    // derived class overrides it.
    SetScale(0.001);
    // A new view holds this scale until its initial update.
    m_dScale = 1e-4;

    ClearSelection();
    m_nUndoTransaction = -1;
    SetGPXFormat(3);
    // The user's system setting replaces the 500 ms that the member starts with.
    m_nDoubleClickTime = GetDoubleClickTime();

    RegisterMapPictureResources();

    // The globals come before the fonts because CreateLabelFonts reads the global font family and
    // makes no font while that pointer is null.
    CreateMapGlobals();
    CreateLabelFonts();

    std::memset(&m_lfHover, 0, sizeof(m_lfHover));
    // A negative height asks GDI for a character height of 12 units, without the internal leading
    // that a positive cell height would include.
    m_lfHover.lfHeight = -12;
    if (g_pApp) {
        const CString strFace = g_pApp->GetControlFontFaceName();
        // At most LF_FACESIZE - 1 = 31 characters are copied, so the zero left by the memset above
        // still ends a longer name.
        std::copy_n(strFace.GetString(), std::min<int>(strFace.GetLength(), LF_FACESIZE - 1), m_lfHover.lfFaceName);
    }
}

// Frees what the view owns: projection, paint picture, fonts, point buffers, placeholder images
// and move points. The objects in the selection and on-screen lists belong to others and are left
// alone.
CMapView::~CMapView()
{
    ClearSelection();
    delete m_pProjection;
    // The holder is shared by all map views. Left pointing here, it would lead another map to a
    // destroyed view when the picture changes hands.
    if (s_pPictureHolder == this)
        s_pPictureHolder = nullptr;
    // The DC goes before its bitmap, since GDI does not delete a bitmap that is still selected
    // into a DC.
    delete m_pMemDC;
    delete m_pMemBitmap;
    DeleteLabelFonts();
    // These buffers are released by the large-memory routine and not by delete; whatever grows
    // them has to use the matching allocator.
    AfxFreeLarge(m_pPointFBuffer);
    AfxFreeLarge(m_pPointFBuffer2);
    AfxFreeLarge(m_pPointFBuffer3);
    AfxFreeLarge(m_pScreenPointBuffer);
    for (Gdiplus::Bitmap*& pImage : m_pTileImage) {
        delete pImage;
        pImage = nullptr;
    }
    delete[] m_pMovePoints;
    delete[] m_pMovePointsShown;
    delete m_pLogoImage;
}

// Fills the cache on demand, which is why the arrays are mutable and the method const. The index
// must be 0 to 8 and is not checked; index 2, for example, loads resource 3020. The bitmap stays
// the view's and is deleted in the destructor, so callers must not free it.
Gdiplus::Bitmap* CMapView::GetTileImage(int nIndex) const
{
    if (!m_bTileImageLoaded[nIndex]) {
        // Set before the load, so a picture that fails to load is not tried again at every paint;
        // the caller then gets the same failed result each time.
        m_bTileImageLoaded[nIndex] = true;
        m_pTileImage[nIndex] =
            Gdiplus::Bitmap::FromResource(AfxGetInstanceHandle(), MAKEINTRESOURCEW(kTileImageIds[nIndex]));
    }
    return m_pTileImage[nIndex];
}

// Builds the fonts of the ten label columns anew, so it can be called again when the document, its
// text sizes or the DPI scale change. A slot stays null when there is no font family, no document
// or no positive size, so users of the array must test each entry.
void CMapView::CreateLabelFonts()
{
    // Emptying all slots first keeps a column that gets no new font from holding one of the old
    // size.
    DeleteLabelFonts();
    CTerraDoc* pDoc = GetTerraDoc();
    const Gdiplus::FontFamily* pFamily = g_pLabelFontFamily;
    for (int i = 0; i < 10; ++i) {
        // Before the view has a document the fonts are sized by the same rule on the
        // first paint; a zero em size would make an unusable font.
        const double dSize = pDoc ? pDoc->GetTextPointSize(i) : 0.0;
        // The unit is pixels, so the DPI scale has to be multiplied in here: a size of 12 at a
        // scale of 1.5 gives an em of 18 pixels.
        if (pFamily && dSize > 0.0)
            m_apLabelFonts[i] = new Gdiplus::Font(pFamily, static_cast<Gdiplus::REAL>(dSize * m_dDpiScale),
                                                  Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
    }
}

// Each slot is set to null after its delete, so the method can run repeatedly, as it does when
// CreateLabelFonts rebuilds the fonts and the destructor later clears them.
void CMapView::DeleteLabelFonts()
{
    for (Gdiplus::Font*& pFont : m_apLabelFonts) {
        delete pFont;
        pFont = nullptr;
    }
}

BOOL CMapView::PreCreateWindow(CREATESTRUCT& cs)
{
    return CView::PreCreateWindow(cs);
}

// Null when no document is attached yet, as during construction, or when it is of another class.
// The runtime class test is what makes the static cast valid, so callers need check only for null.
CTerraDoc* CMapView::GetTerraDoc()
{
    CDocument* pDoc = GetDocument();
    return pDoc && pDoc->IsKindOf(RUNTIME_CLASS(CTerraDoc)) ? static_cast<CTerraDoc*>(pDoc) : nullptr;
}

void CMapView::SetScreenCenter(int x, int y)
{
    m_nScreenCenterX = x;
    m_nScreenCenterY = y;
    // The visible bounds depend on the window's size, so they are marked stale here and not
    // recomputed.
    m_bBoundsDirty = 1;
}

// Empties the seven selection lists and drops the highlight and the print frame's selection. It
// asks for no repaint, which callers must do themselves; it also runs in the constructor and
// destructor, where no window may exist, so window calls do not belong here.
void CMapView::ClearSelection()
{
    m_bHighlightSelection = 0;
    m_listSelWaypoints.RemoveAll();
    m_listSelRoutes.RemoveAll();
    m_listSelTracks.RemoveAll();
    m_listSelShapes.RemoveAll();
    m_listSelNotes.RemoveAll();
    m_listSelPhotos.RemoveAll();
    m_listSelGeocaches.RemoveAll();
    m_bPrintAreaDrag = 0;
    m_bPrintAreaSelected = 0;
}

// Reports the current map type along with the caller's source position. The result is false in
// every case, so a caller can report and fail in one return statement.
bool CMapView::AssertMapType(LPCSTR pszSourceFile, int nLine)
{
    ReportAssertion(m_nMapType, 0, pszSourceFile, static_cast<UINT>(nLine));
    return false;
}

// ---- Map types -------------------------------------------------------------------------

int CMapView::GetMapType()
{
    return m_nMapType;
}

bool CMapView::IsBusy()
{
    return false;
}

// Works in stages: note the old ground resolution and centre, replace the projection, then set
// centre, scale and bounds, trying up to three types. The tag identifies the caller in the switch
// history and has no other effect.
bool CMapView::SwitchMapType(int nMapType, int nCallerTag)
{
    struct MapTypeRow
    {
        int nType;
        LPCTSTR pszHelpTitle;
        LPCTSTR pszHelpPage;
    };
    static const MapTypeRow kRows[] = {
        {MAP_TYPE_WHITE, _T("Viewing a White Background Map"), _T("cmd-show-quick-map.asp")},
        {MAP_TYPE_SCANNED, _T("Viewing a Scanned Map"), _T("cmd-show-scanned-map.asp")},
        {MAP_TYPE_STREET, _T("Viewing a Street Map"), _T("cmd-show-street-map.asp")},
        {MAP_TYPE_AERIAL, _T("Viewing an Aerial Photo Map"), _T("cmd-show-aerial-photo-map.asp")},
        {MAP_TYPE_TOPO, _T("Viewing a Topo Map"), _T("cmd-show-topo-map.asp")},
        {MAP_TYPE_CHART, _T("Viewing a Nautical Chart"), _T("cmd-show-nautical-chart.asp")},
    };
    // Kept now because each attempt overwrites m_nMapType; it is the type to fall back to and
    // appears in the error text.
    const int nPrevious = m_nMapType;
    // Leaves before anything has changed, so -1 costs neither the projection nor the view's
    // position.
    if (nMapType == -1)
        return false;
    // The user asks for a map: a proxy declined for the tiles of the last one is asked again.
    AfxAskDeclinedProxiesAgain();
    // The help is the requested type's; a type that is no map type has none.
    if (g_pApp) {
        LPCTSTR pszTitle = nullptr, pszPage = nullptr;
        // The custom types share one help page, so they are matched as a range and have no rows in
        // the table.
        if (nMapType >= MAP_TYPE_CUSTOM_FIRST && nMapType <= MAP_TYPE_CUSTOM_LAST) {
            pszTitle = _T("Viewing a Custom Map");
            pszPage = _T("custom-map-servers.asp");
        }
        for (const MapTypeRow& row : kRows) {
            if (row.nType == nMapType) {
                pszTitle = row.pszHelpTitle;
                pszPage = row.pszHelpPage;
            }
        }
        if (pszTitle)
            g_pApp->GetMessageLog().AddLastCommandHelp(pszTitle, pszPage);
    }
    // No transform exists for a scanned map; the street map stands in for it.
    if (nMapType != MAP_TYPE_WHITE && !IsOnlineMapType(nMapType))
        nMapType = MAP_TYPE_STREET;

    m_bSwitchingMapType = 1;
    // Marks the stage reached, so that the error report can tell where an exception came from.
    int nStep = 3;
    try {
        m_bRestoreView = 0;
        nStep = 4;
        // Resolution and centre must be read while the old projection still exists. Without one,
        // the resolution of 0 turns off the matching of scales below, and the fixed position
        // serves as centre.
        const double dMetersPerPixel = m_pProjection ? GetMetersPerPixel() : 0.0;
        double dLat = 38.889, dLon = -77.035;
        if (m_pProjection)
            GetCenter(dLat, dLon);

        nStep = 5;
        CString strEntry;
        // The newest entry goes in front, and the cut at 255 characters drops the oldest. The
        // Street command, type 5 with tag 1000, adds "5ln1000-".
        strEntry.Format(_T("%dln%d-"), nMapType, nCallerTag);
        m_strMapSwitchHistory = (strEntry + m_strMapSwitchHistory).Left(255);

        nStep = 6;
        delete m_pProjection;
        // Nulled at once: if creating the next projection throws, the handler below sees that
        // there is none, and no later delete meets a stale pointer.
        m_pProjection = nullptr;
        nStep = 7;
        CString strTitle;
        // Each failed type falls back to the one before; the white map cannot fail, so this ends.
        for (int nAttempt = 0; nAttempt < 3; ++nAttempt) {
            m_nMapType = nMapType;
            // On a repeated attempt this frees the projection of the type that failed; on the
            // first the pointer is already null.
            delete m_pProjection;
            m_pProjection = nullptr;
            if (nMapType == MAP_TYPE_WHITE)
                m_pProjection = new CProjectionEquirectangular(GetDatumWGS84(), kLatLonStyleDD);
            else
                m_pProjection =
                    new CProjectionMercatorScreen(GetDatumWGS84(), CProjectionMercatorScreen::MODE_CENTERED_ON_0);
            CString strError;
            if (nMapType == MAP_TYPE_WHITE) {
                m_nTileMapType = 0;
                m_strBasemapSection = _T("OpenStreetMap");
                strTitle.LoadString(2440);
                SetScale(0.001);
            } else {
                m_pProjection->CheckLatLon(38.889, -77.035, strError);
                // The tile code has to be set before the next statement, which looks up a custom
                // map's base type by it.
                m_nTileMapType = TileCodeOfMapType(nMapType);
                const bool bAerial = nMapType == MAP_TYPE_AERIAL || (nMapType >= MAP_TYPE_CUSTOM_FIRST &&
                                                                     CImageTile::GetBaseMapType(m_nTileMapType) == '4');
                m_strBasemapSection = bAerial ? _T("Aerial Photo Map") : _T("OpenStreetMap");
                strTitle.LoadString(5880);
                // Only a starting value, in the online scale's own range; the white map's scale
                // ends at 0.1, so the two families cannot share a number.
                SetScale(4.0);
            }

            bool bKeepResolution = true;
            // The old centre may have no place in the new projection, as near a pole in Mercator.
            // The default centre is tried next, and the old resolution is then given up, since it
            // belonged to another place.
            if (!SetCenter(dLat, dLon, strError, kSourceFile, __LINE__)) {
                bKeepResolution = false;
                if (!SetDefaultCenter()) {
                    LogValue(_T("Error in SetScreenCenter while switching map types"), static_cast<DWORD>(nMapType));
                    LogMessage(strError);
                    m_strStatusMessage.Format(_T("Could not switch map: %s"), strError.GetString());
                    ShowStatusText(true);
                    m_strMapSwitchHistory = (_T("[fail-recenter]") + m_strMapSwitchHistory).Left(255);
                    // A scanned map cannot be returned to, having no transform, so the street map
                    // takes its place in the fallback as well.
                    nMapType = nPrevious == MAP_TYPE_SCANNED ? MAP_TYPE_STREET : nPrevious;
                    continue;
                }
            }
            if (bKeepResolution && dMetersPerPixel > 0.0) {
                // Measured at the new centre and starting scale, and used to correct that scale in
                // proportion: with 10 metres per pixel before and 4 now at scale 4.0, the scale
                // becomes 10 / 4 * 4.0 = 10. The test for a positive value avoids a division by
                // zero.
                const double dNewMetersPerPixel = GetMetersPerPixel();
                if (dNewMetersPerPixel > 0.0)
                    SetScale(dMetersPerPixel / dNewMetersPerPixel * GetScale());
                // Snapping follows the matching, so an online map may end at a slightly different
                // resolution from the one before.
                if (IsOnlineMapType(nMapType))
                    SnapScaleToTilesOSM();
            }
            CString strBoundsError;
            // The screen centre is half the client area, so doubling it gives the whole: the
            // initial 250 by 120 stands for 500 by 240 pixels.
            if (!UpdateBounds(Gdiplus::RectF(0, 0, 2.0f * m_nScreenCenterX, 2.0f * m_nScreenCenterY), strBoundsError)) {
                m_strMapSwitchHistory = (_T("[fail-bounds]") + m_strMapSwitchHistory).Left(255);
                nMapType = nPrevious == MAP_TYPE_SCANNED ? MAP_TYPE_STREET : nPrevious;
                continue;
            }
            break;
        }
        nStep = 8;
        // Called directly because Windows asks for a cursor when the mouse moves, and a switch by
        // menu or key moves nothing.
        OnSetCursor(this, HTCLIENT, 0);
        if (GetSafeHwnd()) {
            // The title belongs to the child window class, so a view in any other kind of frame
            // skips it.
            if (CFrameWnd* pFrame = GetParentFrame();
                pFrame && pFrame->IsKindOf(RUNTIME_CLASS(CSolvantricMDIChildWnd))) {
                // The string is also a menu text; its mnemonic mark does not belong in a caption.
                strTitle.Remove(_T('&'));
                static_cast<CSolvantricMDIChildWnd*>(pFrame)->SetViewTitle(strTitle);
            }
        }
        // A switch before the map was moved still lets a resize show the data again.
        if (m_bInitialZoomKept)
            KeepInitialZoom();
    } catch (CException* e) {
        CString strText;
        strText.Format(_T("An error occurred when switching between map types.\r\nLine %d, Map %d/%d."), nStep,
                       nMapType, nPrevious);
        ReportExceptionA(static_cast<DWORD>(nMapType), kSourceFile, __LINE__, AfxStringToUtf8(strText).c_str(), e);
        e->Delete();
        // A switch stopped before its projection existed leaves the white map, which needs
        // nothing that could fail, so that the view can still draw.
        if (!m_pProjection) {
            // Type and tile code are reset together with the projection, so that the three
            // describe the same map.
            m_nMapType = MAP_TYPE_WHITE;
            m_nTileMapType = 0;
            m_pProjection = new CProjectionEquirectangular(GetDatumWGS84(), kLatLonStyleDD);
        }
    }
    // Success and a handled exception both pass here, so the flag does not stay set. The repaint
    // is needed in both cases, since a failed switch may have changed the map too.
    m_bSwitchingMapType = 0;
    InvalidateMap();
    return m_nMapType == nMapType;
}

void CMapView::OnMapTypeStreet()
{
    // The choice is stored before the switch and whatever its result, so it is kept even when the
    // map falls back to another type.
    SetSettingInt(_T("Initial View"), _T("Map View"), MAP_TYPE_STREET);
    SwitchMapType(MAP_TYPE_STREET, 1000);
}

void CMapView::OnMapTypeAerial()
{
    SetSettingInt(_T("Initial View"), _T("Map View"), MAP_TYPE_AERIAL);
    // The tag differs from those of the other two commands, so the history shows which one asked.
    SwitchMapType(MAP_TYPE_AERIAL, 1006);
}

void CMapView::OnMapTypeWhite()
{
    SetSettingInt(_T("Initial View"), _T("Map View"), MAP_TYPE_WHITE);
    SwitchMapType(MAP_TYPE_WHITE, 1011);
}

void CMapView::OnUpdateMapTypeStreet(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    // The check follows the type in force, so after a fallback it marks the map actually shown. On
    // a topo, chart or custom map none of the three commands is checked.
    pCmdUI->SetCheck(m_nMapType == MAP_TYPE_STREET);
}

void CMapView::OnUpdateMapTypeAerial(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(m_nMapType == MAP_TYPE_AERIAL);
}

void CMapView::OnUpdateMapTypeWhite(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(m_nMapType == MAP_TYPE_WHITE);
}

// ---- Slots of the map tools and their decorations that do nothing here, grouped by the work
// each belongs to. ----------------------------------------------------------------------------

// Tools, input and commands: the map-tools work
bool CMapView::SelectByName(const CString&)
{
    return false;
}
void CMapView::DoCopyHelp() {}
// Neither this nor OnObjectAdded keeps the pointer, so ownership of the object stays with the
// caller.
void CMapView::AddNewObject(CGeoObject*) {}
void CMapView::OnObjectAdded(CGeoObject*) {}

// Decorations of the map-tools work: no grid, legends of width 0
CSize CMapView::GetExportImageSize()
{
    // A caller that divides by this size has to test for zero first.
    return CSize(0, 0);
}
void CMapView::ComputeExportArea() {}
