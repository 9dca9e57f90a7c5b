#pragma once
// The map view of a document window: one document's data over a white latitude/longitude
// background or a mosaic of online map tiles. One class over several files: the object
// (MapView.cpp), the transforms of the plain map (MapViewTransforms.cpp), the online map
// (MapViewOnline.cpp), and the bounds and repaint requests (MapViewBounds.cpp).

#include "afx/AfxColl.h"
#include "afx/AfxOle.h"
#include "afx/AfxView.h"
#include "controls/OleDataSourceEx.h"
#include "controls/TitleTip.h"
#include "gdiplus/Gdiplus.h"
#include "mapview/MapPointIndex.h"
#include "shell/ShellServices.h"

#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

class CProjection;
class CTerraDoc;
class CGeoObject;
class CGeoLineObject;
class CWaypoint;
class CRoute;
class CTrack;
class CShape;
class CNote;
class CPhoto;
class CGeocache;
class CRouteStyle;
class CTrackShapeBase;
class CCoordinateFormat;
class CImageTile;
class CDlgProgress;
class CSolvantricMenu;
class CFileInfo;

// The map types of a view.
enum : int
{
    MAP_TYPE_WHITE = 0,
    MAP_TYPE_SCANNED = 3,
    MAP_TYPE_STREET = 5,
    MAP_TYPE_AERIAL = 6,
    MAP_TYPE_TOPO = 7,
    MAP_TYPE_CHART = 8,
    MAP_TYPE_CUSTOM_FIRST = 15,
    MAP_TYPE_CUSTOM_LAST = 19,
};

// Scale limits of the two families of transforms.
constexpr double kMinScaleLatLon = 1e-8;
constexpr double kMaxScaleLatLon = 0.1;
constexpr double kMinScaleOSM = 0.0009765625;
constexpr double kMaxScaleOSM = 39135.758;

// A new path of a rectangle with rounded corners, each an arc on an ellipse of fraction x
// width by fraction x height; the caller owns it.
Gdiplus::GraphicsPath* CreateRoundRectPath(double dTop, double dLeft, double dBottom, double dRight, double dFraction);

class CMapView : public CView, public COleDataSourceView
{
    DECLARE_DYNCREATE(CMapView)
public:
    CMapView();
    ~CMapView() override;

    static bool IsOnlineMapType(int nMapType)
    {
        return (nMapType >= MAP_TYPE_STREET && nMapType <= MAP_TYPE_CHART) ||
               (nMapType >= MAP_TYPE_CUSTOM_FIRST && nMapType <= MAP_TYPE_CUSTOM_LAST);
    }

    // ---- Virtual operations, in the order of their slots --------------------------------
    virtual bool SetDefaultCenter();

    virtual bool LatLonToScreen(double dLat, double dLon, double& x, double& y, CString& strError);
    virtual bool ScreenToLatLon(double x, double y, double& dLat, double& dLon, CString& strError);
    virtual bool LatLonToScreenPoints(int nCount, const Gdiplus::PointF* pIn, Gdiplus::PointF* pOut);
    virtual bool LatLonArraysToScreen(int nCount, const double* pLon, const double* pLat, Gdiplus::PointF* pOut);
    virtual bool SetScale(double dScale);
    virtual double GetScale();
    virtual double GetMetersPerPixel();
    virtual double GetMetersPerPixelHorz();
    virtual double ComputeMetersPerPixel();
    virtual double ComputeMetersPerPixelHorz();
    virtual bool SetCenter(double dLat, double dLon, CString& strError, LPCSTR pszSourceFile, int nLine);
    virtual bool UpdateCenter(double dLat, double dLon, CString& strError);
    virtual void GetCenter(double& dLat, double& dLon);

    virtual void OnUpdateMapTypeStreet(CCmdUI* pCmdUI);
    virtual void OnUpdateMapTypeAerial(CCmdUI* pCmdUI);
    virtual void OnUpdateMapTypeWhite(CCmdUI* pCmdUI);

    virtual bool LatLonToScreenLatLon(double dLat, double dLon, double& x, double& y);
    virtual bool ScreenToLatLonLatLon(double x, double y, double& dLat, double& dLon);
    virtual bool LatLonToScreenPointsLatLon(int nCount, const Gdiplus::PointF* pIn, Gdiplus::PointF* pOut);
    virtual bool LatLonArraysToScreenLatLon(int nCount, const double* pLon, const double* pLat, Gdiplus::PointF* pOut);
    virtual bool SetScaleLatLon(double dScale);
    virtual double GetScaleLatLon();
    virtual bool SetCenterLatLon(double dLat, double dLon, CString& strError);
    virtual void GetCenterLatLon(double& dLat, double& dLon);
    virtual void OnUpdateToolLatLon(CCmdUI* pCmdUI);

    virtual bool LatLonToScreenOSM(double dLat, double dLon, double& x, double& y, CString& strError);
    virtual bool ScreenToLatLonOSM(double x, double y, double& dLat, double& dLon, CString& strError);
    virtual bool LatLonToScreenPointsOSM(int nCount, const Gdiplus::PointF* pIn, Gdiplus::PointF* pOut);
    virtual bool LatLonArraysToScreenOSM(int nCount, const double* pX, const double* pY, Gdiplus::PointF* pOut);
    virtual bool SetScaleOSM(double dScale);
    virtual double GetScaleOSM();
    virtual bool SetCenterOSM(double dLat, double dLon, CString& strError);
    virtual void GetCenterOSM(double& dLat, double& dLon);

    // Covers pArea with the tiles of the map type; strAttribution gets the attribution of the
    // type and level drawn.
    virtual void DrawMap(bool bPrintBuffer, Gdiplus::Graphics* pGraphics, CDocument* pDoc, const Gdiplus::RectF* pArea,
                         bool bPrintTiles, bool bPrinting, CString& strAttribution);

    virtual void OnUpdateToolOSM(CCmdUI* pCmdUI);
    virtual void SnapScaleToTilesOSM();
    virtual void CheckTopoCoverage(CString& strText);
    virtual bool ZoomToBoundsOSM(double dSouth, double dWest, double dNorth, double dEast, bool& bScaleSet,
                                 CString& strError, CString& strHelpPage);

    virtual void RefreshMap();
    virtual double GetMapScaleRatio();

    virtual int GetMapType();

    virtual bool CenterOnScreenPoint(double x, double y, CString& strError);

    virtual void SetActivePoint(double dLat, double dLon, double dElevation);
    virtual bool GetActivePoint(double& dLat, double& dLon, double* pElevation = nullptr);

    // ---- Status panes and the refresh of cached tiles ---------------------------------------
    afx_msg void OnUpdateIndicatorCoordinateFormat(CCmdUI* pCmdUI);
    afx_msg void OnUpdateIndicatorCoordinates(CCmdUI* pCmdUI);
    afx_msg void OnUpdateIndicatorDistance(CCmdUI* pCmdUI);
    afx_msg void OnUpdateIndicatorScale(CCmdUI* pCmdUI);
    // The distance and bearing of a position (the cursor's) from the reference point.
    void UpdateDistanceBearingIndicator(double dLat, double dLon);
    // The point distances and bearings are measured from; false when there is none.
    bool GetDistanceReference(double& dLat, double& dLon);
    // The cursor pane's text for a window point: empty outside the window or when it does not
    // convert.
    CString GetCursorPaneText(double x, double y);
    afx_msg void OnUpdateRefreshMapTiles(CCmdUI* pCmdUI);
    // Deletes the cached tiles that the map shows under the rectangle (window pixels), behind
    // the progress dialog, then repaints.
    void RefreshMapOSM(const CRect& rect);
    static int DeleteSelectedMapsThreadOSM(void* pContext, CDlgProgress* pDialog);
    // 1 when the work ended, 0 when cancelled. A west east of east crosses the 180° meridian.
    int DeleteSelectedMaps(int nCode, int nZoom, double dSouth, double dWest, double dNorth, double dEast,
                           CDlgProgress* pDialog);
    // The tile code and zoom level that the screen drawing uses now.
    void GetShownTileLevel(int& nCode, int& nZoom);

    // The box of the two corners, in any order, fills 87.5 % of the window in its tighter
    // direction; a box without extent is only centred.
    virtual BOOL ZoomTo(double dLat1, double dLon1, double dLat2, double dLon2, bool& bScaleSet, CString& strError,
                        CString& strHelpPage);
    // A fit to data: the box of the objects (the document's when none are given), framed
    // across the 180th meridian when the objects lie on both sides of it, with room for the
    // symbols and labels of the points at its edges.
    BOOL ZoomToData(const CMapObjectLists* pObjects, double dLat1, double dLon1, double dLat2, double dLon2,
                    bool& bScaleSet, CString& strError, CString& strHelpPage);
    // Objects without area (at one place, or all on one meridian or one parallel) are centred
    // at the scale shown, zoomed out only as far as a line's one extent needs to fill no more
    // than a fitted box would. With bKeepInView the map stays as it is while they lie in view.
    BOOL ShowDataWithoutArea(const CMapObjectLists* pObjects, double dSouth, double dWest, double dNorth, double dEast,
                             bool bKeepInView, CString& strError);
    // The least range of longitudes that holds the objects, each line's steps taken the short
    // way round: west in [-180, 180), east not below it and perhaps beyond 180. False when
    // there is nothing or the lines go all the way round.
    bool GetDataLongitudes(const CMapObjectLists& objects, double& dWest, double& dEast);
    void TakeShorterRunAcross180(const CMapObjectLists* pObjects, double& dWest, double& dEast);
    // Set, the fit of the data measures every point's label, where it otherwise measures only
    // those that a bound on their size cannot keep away from the window's edges; the two give
    // the same fit.
    BYTE m_bMeasureEveryLabel = 0;
    // The screen width of 360 degrees of longitude at the present scale (0 when unknown).
    double GetScreenPeriod();
    // Moves the points of a line by whole turns of the world so that each step is drawn the
    // short way round, across the 180th meridian where that is shorter; with bNearCentre the
    // line first moves to the copy of the world whose first point lies nearest the centre.
    // Without bSteps (the line spans no more than half the world) only that move is made.
    void UnwrapLinePoints(Gdiplus::PointF* pPoints, int nCount, bool bNearCentre, bool bSteps = true);
    // The same a block of the line at a time: the state carries the move from one block to the next.
    struct LineUnwrap
    {
        bool bStarted = false;
        double dShift = 0, dLast = 0;
    };
    void UnwrapLinePoints(Gdiplus::PointF* pPoints, int nCount, bool bNearCentre, bool bSteps, LineUnwrap& state);

    // The document's data when it covers an area, else its active point, else the centre and
    // ground scale saved last, else the default centre.
    virtual bool DoInitialUpdateZoom();
    // The view the initial zoom gave, which a resize shows again until the map is moved.
    void KeepInitialZoom();
    BYTE m_bInitialZoomKept = 0;
    // The initial zoom framed the data; otherwise it set a centre and a ground scale that no
    // size changes, and a resize keeps them as they are.
    BYTE m_bInitialZoomFitsData = 0;
    // The map has been painted on the screen: from then on a resize that leaves the framed data
    // in view keeps their scale, as when a window manager gives the frame its title bar.
    BYTE m_bInitialZoomShown = 0;
    bool InitialZoomDataInView(int cx, int cy);
    double m_dInitialZoomLat = 0.0, m_dInitialZoomLon = 0.0, m_dInitialZoomScale = 0.0;
    // While a new frame lays out its panes, the initial zoom waits for the size the map ends
    // up with: each size on the way would frame the data and fit their labels again. A paint
    // meanwhile ends the wait.
    void HoldInitialZoom();
    void ReleaseInitialZoom();
    BYTE m_bInitialZoomHeld = 0;
    BYTE m_bInitialZoomPending = 0;

    virtual bool IsBusy();

    virtual int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    virtual bool SelectByName(const CString& strName);
    virtual void DoCut();
    virtual void DoCopy();
    virtual void DoCopyHelp();
    virtual void DoPaste();
    virtual CTerraDoc* GetTerraDoc();
    virtual void DoSelectAll();
    virtual void DoSelectInverse();
    virtual void AddNewObject(CGeoObject* pObject);
    virtual void DrawMapIfOnline(bool bRotated, Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc,
                                 const Gdiplus::RectF* pArea, bool bPrintTiles, bool bPrinting, CString& strMapText);

    virtual void GetOnscreenWaypoints(CTerraDoc* pDoc);
    virtual void GetOnscreenNotes(CTerraDoc* pDoc);
    virtual void GetOnscreenPhotos(CTerraDoc* pDoc);
    virtual void GetOnscreenGeocaches(CTerraDoc* pDoc);
    virtual void GetOnscreenRoutes(CTerraDoc* pDoc);
    virtual void GetOnscreenTracks(CTerraDoc* pDoc);
    virtual void GetOnscreenShapes(CTerraDoc* pDoc);
    virtual void ClearSelectionTags();
    // Empties the nine on-screen lists (they own nothing).
    void EmptyOnscreenLists();

    // Point layers. Without a label list only the symbols are drawn; with one only the labels
    // of the selected (bSelectedOnly) or of the unselected objects.
    virtual void DrawWaypoints(bool bRotated, Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc,
                               const Gdiplus::RectF* pArea, bool bPrinting, bool bTextPass, uint16_t nShadowDepth,
                               uint16_t nBackgroundType, CPtrList* pLabelList, bool bSelectedOnly);
    virtual void DrawNotes(bool bRotated, Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc, const Gdiplus::RectF* pArea,
                           bool bPrinting, bool bTextPass, uint16_t nShadowDepth, uint16_t nBackgroundType,
                           CPtrList* pLabelList, bool bSelectedOnly);
    virtual void DrawPhotos(bool bRotated, Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc, const Gdiplus::RectF* pArea,
                            double dScaleDenominator, bool bPrinting, bool bTextPass, uint16_t nShadowDepth,
                            uint16_t nBackgroundType, CPtrList* pLabelList, bool bSelectedOnly);

    // Line layers: nMode 1 draws casings, 2 lines; nPass 0 the unselected objects, 1 the
    // selected. The six displacement values are zero from every caller.
    virtual void DrawRoutes(bool bRotated, Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc, const Gdiplus::RectF* pArea,
                            double dScaleDenominator, double dScaleBarStep, double dPixelAngle, int nMode,
                            uint16_t nShadowDepth, uint16_t nBackgroundType, void* pReserved, int nPass);
    virtual void DrawTracks(CTypedPtrList<CPtrList, CTrack*>* pList, bool bRotated, Gdiplus::Graphics* pGraphics,
                            CTerraDoc* pDoc, const Gdiplus::RectF* pArea, double dScaleDenominator,
                            double dScaleBarStep, double dPixelAngle, int nMode, uint16_t nShadowDepth,
                            uint16_t nBackgroundType, int nOffsetX, int nOffsetY, bool bWholeObject, double dAngle,
                            double dCenterLat, double dCenterLon, int nPass);
    virtual void DrawShapes(CTypedPtrList<CPtrList, CShape*>* pList, bool bRotated, Gdiplus::Graphics* pGraphics,
                            CTerraDoc* pDoc, const Gdiplus::RectF* pArea, double dScaleDenominator,
                            double dScaleBarStep, double dPixelAngle, double dMinLatExtent, double dMinLonExtent,
                            int nMode, uint16_t nShadowDepth, uint16_t nBackgroundType, int nOffsetX, int nOffsetY,
                            bool bWholeObject, double dAngle, double dCenterLat, double dCenterLon, int nPass);
    virtual void FillRoutes(bool bRotated, Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc, const Gdiplus::RectF* pArea,
                            double dScaleDenominator, double dScaleBarStep, double dPixelAngle);
    virtual void FillTracks(CTypedPtrList<CPtrList, CTrack*>* pList, bool bRotated, Gdiplus::Graphics* pGraphics,
                            CTerraDoc* pDoc, const Gdiplus::RectF* pArea, double dScaleDenominator,
                            double dScaleBarStep, double dPixelAngle, int nOffsetX, int nOffsetY, bool bWholeObject,
                            double dAngle, double dCenterLat, double dCenterLon);

    // One route, one track's direction arrows, and the engine that draws a track or shape
    // (the track when given, else the shape) as casing, line or fill, run by run.
    void DrawRoute(bool bRotated, Gdiplus::Graphics* pGraphics, CRoute* pRoute, CTerraDoc* pDoc,
                   const Gdiplus::RectF* pArea, double dScaleDenominator, double dScaleBarStep, double dPixelAngle,
                   bool bTagged, int nTextPreference, Gdiplus::ARGB argbTextColor, int nMode, uint16_t nShadowDepth,
                   uint16_t nBackgroundType, void* pReserved);
    void FillRoute(bool bRotated, Gdiplus::Graphics* pGraphics, CRoute* pRoute, CTerraDoc* pDoc,
                   const Gdiplus::RectF* pArea, double dScaleDenominator, double dScaleBarStep, double dPixelAngle,
                   bool bTagged, int nTextPreference, Gdiplus::ARGB argbTextColor);
    void DrawTrackArrows(bool bRotated, Gdiplus::Graphics* pGraphics, CTrack* pTrack, Gdiplus::ARGB argbColor,
                         int nMode);
    void DrawTrackInternal(bool bFill, bool bRotated, Gdiplus::Graphics* pGraphics, CTrack* pTrack, CShape* pShape,
                           CTerraDoc* pDoc, const Gdiplus::RectF* pArea, double dScaleDenominator, double dScaleBarStep,
                           double dPixelAngle, bool bTagged, int nOffsetX, int nOffsetY, bool bWholeObject,
                           double dAngle, double dCenterLat, double dCenterLon, CRouteStyle* pStyle,
                           int nTextPreference, Gdiplus::ARGB argbTextColor, uint16_t nShadowDepth, bool bFlag1,
                           bool bFlag2, int nMode, uint32_t nColor);
    // The points nStart ... nEnd - 1 of the output; nSelFirst and nSelLast are the selected
    // stretch's output indices in this run (-1: not in it).
    void DrawLineRun(bool bRotated, const Gdiplus::PointF* pPoints, int nStart, int nEnd, bool bHidden, int nMode,
                     bool bClosedFilled, CRouteStyle* pStyle, uint16_t nShadowDepth, Gdiplus::Graphics* pGraphics,
                     CTerraDoc* pDoc, bool bTagged, uint32_t nColor, double dLength, int nSelFirst, int nSelLast);
    // The one-entry style cache of the line layers (m_pStyleCache, m_strStyleCacheType).
    CRouteStyle* GetLineStyleCached(const CTrackShapeBase* pLine, CTerraDoc* pDoc);
    // The box test of the on-screen collection, on both longitude ranges across the date line.
    bool IsLineBoxVisible(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon) const;
    // The points the last call of DrawTrackInternal kept after thinning, for measuring.
    int m_nLinePointsKept = 0;

    virtual void FillShapes(CTypedPtrList<CPtrList, CShape*>* pList, bool bRotated, Gdiplus::Graphics* pGraphics,
                            CTerraDoc* pDoc, const Gdiplus::RectF* pArea, double dScaleDenominator,
                            double dScaleBarStep, double dPixelAngle, double dMinLatExtent, double dMinLonExtent,
                            int nOffsetX, int nOffsetY, bool bWholeObject, double dAngle, double dCenterLat,
                            double dCenterLon);
    virtual void DrawActivePoint(bool bRotated, Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc,
                                 const Gdiplus::RectF* pArea);
    // The two legends answer the width they took at the overlay offset.
    virtual double DrawUSNG(double dOffset, bool bRotated, Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc,
                            const Gdiplus::RectF* pArea, CCoordinateFormat* pFormat, bool bPrinting,
                            double dScaleDenominator);
    virtual double DrawNorthArrow(double dOffset, bool bRotated, Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc,
                                  const Gdiplus::RectF* pArea, CProjection* pProjection, bool bPrinting,
                                  double dScaleDenominator);

    // The basemap text at the lower right of the area.
    virtual double DrawBasemapWarning(double dRightMargin, bool bPrintBuffer, Gdiplus::Graphics* pGraphics,
                                      const Gdiplus::RectF* pArea, bool bPrinting, const CString& strAttribution);

    virtual void DrawScaleBar(bool bRotated, Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc,
                              const Gdiplus::RectF* pFooter, CCoordinateFormat* pFormat, bool bPrinting,
                              double dScaleDenominator);
    virtual void DrawStatusText(bool bRotated, Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc);

    virtual void DrawLatLonLine(bool bUnused, Gdiplus::Graphics* pGraphics, Gdiplus::Pen* pPen, double dLat1,
                                double dLon1, double dLat2, double dLon2);
    virtual void DrawRectOutline(bool bUnused, Gdiplus::Graphics* pGraphics, Gdiplus::Pen* pPen,
                                 const Gdiplus::RectF* pRect);

    virtual void DoNewWaypointAtCursor();
    virtual void OnZoomIn();
    virtual void OnZoomOut();
    virtual void ZoomIn();
    virtual void ZoomOut();
    virtual void ZoomToAllData();
    virtual void ZoomToAddedData();

    virtual void DrawGeocaches(bool bRotated, Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc,
                               const Gdiplus::RectF* pArea, bool bPrinting, bool bTextPass, uint16_t nShadowDepth,
                               uint16_t nBackgroundType, CPtrList* pLabelList, bool bSelectedOnly);

    // True when a grid was drawn.
    virtual bool DrawGrid(bool bRotated, Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc, const Gdiplus::RectF* pArea,
                          bool bPrinting, CProjection* pProjection);
    virtual void DrawGridLabels(bool bRotated, Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc,
                                const Gdiplus::RectF* pPageArea, const Gdiplus::RectF* pMapArea,
                                CProjection* pProjection, bool bPrinting);
    virtual void ShowContextMenu(CPoint point);
    virtual void DoViewInPhotoViewer();
    virtual void DoViewOnline();
    virtual void DoDelete();
    virtual void DoShowAll();
    virtual void DoEdit();
    virtual void DoSetActivePointAtCursor();
    virtual void DoSetActivePoint();
    virtual CSize GetExportImageSize();
    virtual void DrawPrintArea(bool bRotated, Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc,
                               const Gdiplus::RectF* pArea);
    // The corners of the printed page and of its map area on the ground, around the print
    // centre at the print scale.
    virtual void UpdatePrintArea();
    virtual void ComputeExportArea();

    virtual void DoPrintSetup();

    // ---- Printing (MapViewPrint.cpp) ------------------------------------------------------
    void ComputePrintArea() { UpdatePrintArea(); }
    // Empties the selection and selects the print area.
    void SelectPrintArea();
    // Every paint and every printed or previewed page: the device's resolution and, on
    // paper, the print scale around the print centre; the next screen paint restores the
    // screen scale.
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    afx_msg void OnFilePrintMap();
    afx_msg void OnFilePrintPreviewMap();
    afx_msg void OnPrintMap();
    afx_msg void OnUpdatePrintMap(CCmdUI* pCmdUI);
    // The print scale and centre of the view as it is, for a print without the bar.
    void TakePrintSettingsFromView();
    // Vertical dots per inch of the view's window (of the screen without a window).
    double GetWindowDpi();

    virtual void OnObjectAdded(CGeoObject* pObject);

    virtual void OnUpdateTool(CCmdUI* pCmdUI);

    virtual void DoViewInList(bool bAll);
    virtual void UpdateOnscreenListsAll();

    // ---- CView and CWnd overrides --------------------------------------------------------
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;

    // ---- Paint pipeline -------------------------------------------------------------------
    // The one drawing of the map, on the screen's back buffer, a memory DC or a printer page.
    // pArea is shrunk in place by the printer margins when printing.
    void DoDraw(CDC* pDC, CTerraDoc* pDoc, Gdiplus::RectF* pArea, bool bPrintTiles, bool bDrawBackground,
                bool bDrawData, bool bPrinting, bool bInteractive);
    // One small square per occupied cell for the points (CGeoPointObject*) of an on-screen list.
    void FastDrawWaypoints(bool bRotated, Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc, CPtrList* pList);
    // ---- Visible objects and point layers: their helpers
    // Inside the visible bounds, or their second longitude range across the date line.
    bool IsPointOnscreen(double dLat, double dLon) const;
    bool IsBoxOnscreen(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon) const;
    // One geocache's status disk, icon, travel-bug icon and (bLabelPass) label; true when the
    // icon was drawn.
    bool DrawGeocacheSymbol(Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc, Gdiplus::ARGB argbText,
                            uint16_t nShadowDepth, uint16_t nBackgroundType, const Gdiplus::PointF& ptSymbol,
                            const Gdiplus::PointF& ptLabel, CGeocache* pGeocache, bool bTagged, bool bPrinting,
                            bool bTextPass, double dScale, double dRotation, CPtrList* pLabelList, bool bLabelPass);
    // The filled and outlined circle of a waypoint's proximity distance, if it has one.
    void DrawProximityCircle(Gdiplus::Graphics* pGraphics, CWaypoint* pWaypoint);
    // A shown photo's highlight, and its camera with the line to the photo or its line of sight.
    void DrawPhotoCamera(bool bRotated, Gdiplus::Graphics* pGraphics, CPhoto* pPhoto, const Gdiplus::PointF& ptPhoto,
                         double dScaleDenominator, bool bPrinting, bool bTextPass, uint16_t nShadowDepth);
    void DrawRouteLabels(bool bRotated, Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc, const Gdiplus::RectF* pArea,
                         bool bPrinting, bool bTextPass, uint16_t nShadowDepth, uint16_t nBackgroundType,
                         CPtrList* pLabelList, double dScaleDenominator);
    // pList holds CTrack* (bShapes false) or CShape*.
    void DrawTrackShapeLabels(CPtrList* pList, bool bShapes, bool bRotated, Gdiplus::Graphics* pGraphics,
                              CTerraDoc* pDoc, const Gdiplus::RectF* pArea, bool bPrinting, bool bTextPass,
                              uint16_t nShadowDepth, uint16_t nBackgroundType, CPtrList* pLabelList,
                              double dScaleDenominator);
    // The direction arrowhead at a position, dDirection in radians clockwise from north; its
    // size is fixed, the rotation flag and the display width are not used.
    void DrawMarker(bool bRotated, Gdiplus::Graphics* pGraphics, double dScaleDenominator, double dLat, double dLon,
                    double dDirection, double dDisplayWidth);
    // ---- Line, area and leg labels ---------------------------------------------------------
    // One text centred on the origin: its halo outline (bStroke) and its fill (bFill) can be
    // drawn in separate sweeps over many texts.
    void DrawLabelText(bool bStroke, bool bFill, bool bTextPass, uint16_t nShadowDepth, uint16_t nBackgroundType,
                       bool bTagged, const CString& strText, int nFontStyle, Gdiplus::Graphics* pGraphics,
                       Gdiplus::ARGB argbText, double dSize, const Gdiplus::PointF& ptOrigin);
    // The label of a filled area, at the user's position (bExplicit) or the box centre.
    void DrawFilledLabel(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon, double dLabelLat,
                         double dLabelLon, bool bExplicit, const CString& strText, CTerraDoc* pDoc, bool bTagged,
                         Gdiplus::Graphics* pGraphics, int nImportance, Gdiplus::ARGB argbText, bool bTextPass,
                         uint16_t nShadowDepth, uint16_t nBackgroundType, CPtrList* pLabelList);
    // Distance, bearing and back-bearing boxes along each leg of one line (exactly one of the
    // three objects is given).
    void DrawRouteEdgeLabels(CRoute* pRoute, CTrack* pTrack, CShape* pShape, CRouteStyle* pStyle, CTerraDoc* pDoc,
                             Gdiplus::Graphics* pGraphics, bool bTagged, int nImportance, int nTextPreference,
                             Gdiplus::ARGB argbText, bool bTextPass, uint16_t nShadowDepth, uint16_t nBackgroundType);
    // The name of one line written beside it piece by piece, or nothing at all.
    void DrawTrackLinearLabels(const CString& strText, CPtrList* pLabelList, CRoute* pRoute, CTrack* pTrack,
                               CShape* pShape, CRouteStyle* pStyle, CTerraDoc* pDoc, Gdiplus::Graphics* pGraphics,
                               bool bTagged, int nImportance, Gdiplus::ARGB argbText, bool bTextPass,
                               uint16_t nShadowDepth, uint16_t nBackgroundType);
    // The name of one route, track or shape (exactly one set; pLine is that one): in its area
    // when bFilled, else along the line.
    void DrawLineName(CGeoLineObject* pLine, bool bFilled, CRoute* pRoute, CTrack* pTrack, CShape* pShape,
                      CRouteStyle* pStyle, CTerraDoc* pDoc, Gdiplus::Graphics* pGraphics, bool bTagged, int nImportance,
                      int nColumn, bool bTextPass, uint16_t nShadowDepth, uint16_t nBackgroundType,
                      CPtrList* pLabelList);
    // Cuts the text into pieces of about three quarters of its height; both arrays hold
    // text length + 1 entries, the widths ended by a 0. Answers the total width.
    double GetCharWidths(const CString& strText, Gdiplus::Graphics* pGraphics, const Gdiplus::Font* pFont,
                         CString* pPieces, double* pWidths, double& dMaxHeight);
    // The screen bounds of the box's four corners; false when one does not convert.
    bool GetScreenBoundsOfBox(double dLat1, double dLon1, double dLat2, double dLon2, double& dMinX, double& dMaxX,
                              double& dMinY, double& dMaxY, CString& strError);
    // A boxed message centred at (x, y); the text may hold line feeds.
    void DrawMapMessage(bool bRotated, Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc, const CString& strText, double x,
                        double y);

    // ---- Paint: window hooks, status text and what the paint calls of the map tools -------
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    // The hint object is never read: a tile's notice may arrive after the tile has gone.
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    // m_strStatusMessage into the main frame's message pane; false restores the idle prompt.
    void ShowStatusText(bool bShow);
    // lParam points to an int set to 1 when the window is an open popup menu.
    static BOOL FindPopupMenuWindowProc(HWND hWnd, LPARAM lParam);
    // A round ground length of about 75 pixels, in metres and in display units.
    void GetScaleBarLength(double dMetersPerPixel, double& dStepMeters, double& dStepUnits, CString& strUnit);
    // The projected grid's interval in its own unit, and the latitude/longitude grid's in
    // degrees for a span of 150 pixels; 0 for no grid.
    static double GetGridSpacing(double dUnitsPerPixel);
    static double GetLatLonGridSpacing(double dDegrees, bool bDecimal);
    // The printed bar's caption: the scale, the grid and the magnetic north lines.
    CString GetScaleCaption(CCoordinateFormat* pFormat, double dScaleDenominator);
    // The map tools' hover, feedback and drawing steps.
    void DoHover(CPoint point, bool bShift);
    void UpdateDrawingFeedback(CPoint point);
    void UpdateHoverMarker();
    // Ends a route or track drawing: its transaction closes; bRemoveLastPoint drops what the
    // last press added.
    void FinishDrawing(int nSourceLine, bool bNoEditDialog, bool bRemoveLastPoint);

    // The areas of one paint: the whole area, the clip of the data layers, the part above the
    // footer, the footer of the scale bar and the area of the grid legends.
    struct PaintAreas
    {
        Gdiplus::RectF full, map, page, footer, overlay;
    };
    // The areas of a printed page, P being the page less the printer margins.
    static PaintAreas GetPrintedPageAreas(const Gdiplus::RectF& rcPage, double dDpiScale);

    BYTE m_bRefreshTimerRunning = 0;
    BYTE m_bInOnDraw = 0;
    BYTE m_bPaintAgain = 0;
    // The slow-paint warnings by the times of the last paint, background and hover.
    void ShowSlowWarning();

private:
    class CPaintReportScope;
    static constexpr UINT kMsgAfterPaint = 0x8120;
    void ShowPaintReports();
    // Every map paints into a picture before the copy to its window. Only the map that painted
    // last keeps its picture between paints: one per window would hold a screenful each.
    // A map left alone for a moment gives its picture back too (the window has its own copy).
    static CMapView* s_pPictureHolder;
    void ReleasePaintPicture();
    void ReleaseIdlePicture();
    afx_msg LRESULT OnAfterPaint(WPARAM wParam, LPARAM lParam);
    void RefreshHover();
    std::vector<std::pair<CString, CString>> m_paintReports;
    int m_nPaintReportDepth = 0;
    // Set when a part of the paint did not have the memory it needed; the user is told once,
    // and again only after a paint that had all it needed.
    BYTE m_bPaintOutOfMemory = 0;
    BYTE m_bPaintMemoryTold = 0;
    // Paint steps.
    void CheckDrawToken(CTerraDoc* pDoc, int nLine);
    void DrawPaint(CDC* pDC, CTerraDoc* pDoc, Gdiplus::RectF* pArea, bool bPrintTiles, bool bDrawBackground,
                   bool bDrawData, bool bPrinting, bool bInteractive);
    void DrawDataLayers(Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc, const PaintAreas& areas, bool bPrinting,
                        CCoordinateFormat* pFormat, CPtrList& labelBoxes, bool& bGridDrawn);
    void DrawOverlays(Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc, PaintAreas& areas, bool bPrinting,
                      bool bInteractive, CCoordinateFormat* pFormat, bool bGridDrawn, const CString& strMapText);
    void ApplyQuality(Gdiplus::Graphics* pGraphics, bool bHighQuality);
    void ApplyRotation(Gdiplus::Graphics* pGraphics);
    void ComputePixelValues();
    bool IsAreaBarOpen();
    void SetUpPrintedPage(Gdiplus::RectF* pArea);
    void LayOutPrintedPage(PaintAreas& areas);
    void DrawPageFrame(Gdiplus::Graphics* pGraphics, const PaintAreas& areas);
    void DrawPageFooter(Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc, PaintAreas& areas, double dOverlayOffset);
    void EndPrintedPage();
    void StartRefreshTimer();
    double m_dPaintScaleDenominator = 0.0;
    double m_dPaintScaleBarStep = 0.0;
    double m_dPaintPixelAngle = 0.0;
    double m_dPaintThirdPixelLat = 0.0, m_dPaintThirdPixelLon = 0.0;
    bool m_bPaintFastWaypoints = false, m_bPaintFastNotes = false;

public:
    // ---- Online map: zoom levels, tile numbers and coverage ------------------------------
    bool SetTileMapType(int nCode);
    int GetTileZoomLevel(double dScale, int nCode, int nOffset, double dLat, double dLon);
    bool ChooseWorldMapType(int& nCode, bool& bOutside);
    static int ScaleToTileZoom(double dScale, int nOffset);
    static int LonToTileX(double dLon, int nZoom);
    static int LatToTileY(double dLat, int nZoom);
    static double TileXToLon(int x, int nZoom);
    static double TileYToLat(int y, int nZoom);
    static bool IsPointInPolygon(int nCount, const float* pXs, const float* pYs, float x, float y);
    static bool IsInAlaska(double dLat, double dLon);
    static bool IsOutsideUSCoverage(double dLat, double dLon);

    // ---- Online map tiles -----------------------------------------------------------------
    // One tile into the rectangle (nLeft, nBottom - nHeight, nWidth, nHeight): its image when
    // loaded (pTile is read only then), else the placeholder of its state.
    void DrawTile(bool bPrintBuffer, Gdiplus::Graphics* pGraphics, int nState, CImageTile* pTile, int nLeft,
                  int nBottom, int nWidth, int nHeight, Gdiplus::ImageAttributes* pAttributes);
    // m_strStatusMessage in the main frame's message pane.
    void ShowTileStatusMessage();

    // Replaces the projection, the map type, the tile code and the background section
    // together; a type that has no transforms shows the street map.
    bool SwitchMapType(int nMapType, int nCallerTag);

    // ---- Reusable point buffers: grown to n, never shrunk, old contents dropped on growth --
    Gdiplus::PointF* GetPointFBuffer(unsigned int n);
    Gdiplus::PointF* GetPointFBuffer2(unsigned int n);
    Gdiplus::PointF* GetPointFBuffer3(unsigned int n);
    POINT* GetScreenPointBuffer(unsigned int n);

    // ---- Bounds and repaint requests ------------------------------------------------------
    // The visible bounds of the drawing area (window or page pixels).
    bool UpdateBounds(Gdiplus::RectF area, CString& strError);
    void InvalidateMap();
    void UnrotateScreenPoint(double x, double y, double& xOut, double& yOut);

    // The client area's half width and height become the screen centre.
    void SetScreenCenter(int x, int y);
    CProjection* GetProjection() const { return m_pProjection; }
    void ClearSelection();
    // View on Map: the selection becomes exactly the listed objects (of the trackpoints only the
    // first one's track; the shape when shape points are listed), highlighted. False with the
    // error text when it failed part way.
    BOOL SelectObjects(const CMapObjectLists& objects, CString& strError, CShape* pShape);
    // The map's lines of an error report: its map and its status text.
    void WriteReport(FILE* pFile);
    // ---- Tools and modes (MapViewTools.cpp) ----------------------------------------------
    // The tool commands 4174 to 4207 and the tools' letters.
    afx_msg void OnSelectTool(UINT nToolId);
    void OnChangeMode(UINT nToolId);
    // The tool command of a letter kept under "Map"/"Tool".
    static UINT ToolOfLetter(int nLetter);
    // The letter kept for a mode: u for any mode without a letter of its own.
    static int LetterOfTool(int nTool);
    void SetDefaultSubmode();
    void SetSubmode(int nSourceLine, int nSubmode);
    void UpdateStatusText();
    // The string id of a mode's hint, 0 when the pair has none.
    static UINT HintOfMode(int nMode, int nSubmode);
    // The cursor resource of a mode and submode; kCursorCross for the system cross, 0 for none.
    static UINT CursorOfMode(int nMode, int nSubmode);
    static constexpr UINT kCursorCross = 32515;
    void UpdateCurrentMode(bool bCtrlDown, bool bSpaceDown);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void BeginCapture();
    // bReset erases a rubber band and applies the default submode again.
    void EndCapture(bool bReset);
    bool IsClick() const { return m_nDragDistance < 15; }
    bool IsOnPrintArea(int x, int y);
    // 1 other pointer, 2 finger, 3 pen, 4 mouse, from the message being handled.
    static int GetPointerKind();
    int GetMode() const { return m_nCurrentTool; }
    int GetSubmode() const { return m_nCurrentSubmode; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // ---- Mouse (MapViewMouse.cpp) ----------------------------------------------------------
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    // One wheel step about a window point inside rect.
    void WheelZoom(CPoint point, int nDelta, bool bFine, const CRect& rect);
    void SetScreenRotation(double dAngle);
    // The unrotated point of a message, or the hover snap point's when there is one.
    void SnapPoint(CPoint point, double& x, double& y);
    // The Zoom tool's click or box at a release at (x, y).
    void ZoomAtRelease(double x, double y);
    void MouseModeStep(CPoint point, double x, double y);
    int m_nMiddleSavedTool = 4180, m_nMiddleSavedSubmode = 0;

    // ---- Keys (MapViewKeys.cpp) -----------------------------------------------------------
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    // True when it consumed the key or the left button is captured.
    bool OnKeyDownBegin(UINT nChar, UINT nRepCnt, UINT nFlags);
    // Zoom keys, View in List, New Waypoint and the tool letters; also the keys of the list.
    void OnKeyDownEnd(UINT nChar, UINT nRepCnt, UINT nFlags);
    // The online map's key path: logged, the first step, then the Alt flip of the Zoom tools
    // or the second step.
    void OnKeyDownOSM(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg LRESULT OnMapKeyDownEnd(WPARAM wParam, LPARAM lParam);
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    // False when the press flipped the Zoom tool's submode (the press is then swallowed).
    bool OnAltKeyDown();
    void OnAltKeyUp();
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // The inverted line from the anchor to the rubber-line end moves to the position.
    void MoveRubberLine(double dLat, double dLon);
    // The inverted outline of the four corners kept is erased, the new one drawn (all 0: none).
    void EraseRubberBand(int x0 = 0, int y0 = 0, int x1 = 0, int y1 = 0, int x2 = 0, int y2 = 0, int x3 = 0,
                         int y3 = 0);
    // The window point of a position on the turned screen; false when it does not convert.
    bool PositionToWindow(double dLat, double dLon, CPoint& point);
    template <class Draw>
    void DrawInvertedFigure(int nPenWidth, Draw draw);
    // The screen point of a window point of the unrotated map, and back.
    void RotateScreenPoint(double x, double y, double& xOut, double& yOut);
    bool HitTestPrintArea(int x, int y);
    // Selects the print frame when the press at the click point lies on one of its lines.
    bool GrabPrintArea();

    // ---- Selecting presses and releases (MapViewSelectTool.cpp) ------------------------------
    void SelectPress(bool bShift);
    void SelectRelease(CPoint point);
    // A move of the print frame, or with Alt a change of the print scale.
    void DragPrintArea(double x, double y);
    void MoveMapClick(bool bShift, double x, double y);
    void WaypointRelease(bool bShift, double x, double y);
    // A short quick stroke keeps only its press point; a longer one is thinned.
    void TrackRelease();
    // The action the settings give the kind of what the double-click selected.
    void DoubleClickAction(bool bShift);

    // ---- Hover (MapViewHover.cpp) ----------------------------------------------------------
    // The tip 20 pixels below the pointer, only while the view has the focus.
    void ShowHoverTip(CPoint point, const CString& strText);
    // The Route tool's submode after a hover test over (or not over) a waypoint or geocache.
    void RouteSubmodeFromHover(bool bOver, bool bRouteEnds, bool bShift);

    // ---- Drawing (MapViewDrawing.cpp) ------------------------------------------------------
    void SetDrawingToken(int nToken);
    void ClearDrawingToken();
    // The drawing's token as the document checks it: the open command's.
    int DrawingToken(int nLine);
    // The four grid digits of a position in the default coordinate format; empty for a
    // latitude/longitude format or a position the grid cannot take.
    static CString GridDigitsName(double dLat, double dLon);
    // The new waypoint, or null when the dialog was cancelled.
    CWaypoint* MarkWaypoint(double dLat, double dLon, bool bNoEdit, int nCommandId);
    void ClickAddLeg(bool bShift, double x, double y);
    bool ClickAddTrackpoint(bool bShape, double x, double y, CString& strError);
    // A move with the Track tool's button down: a point at 3 pixels from the last one.
    void FreehandStep(double x, double y, CString& strError);
    void FinishTrack(CTerraDoc* pDoc, bool bNoEditDialog, bool bRemoveLastPoint);
    int m_nDrawStartLegs = 0;

    // ---- Coordinate grid (MapViewGrid.cpp) ---------------------------------------------------
    // The print scale over the current one while the print bar shows on the screen, else 1.
    double GetGridPrintFactor(bool bPrinting);
    // The grid's interval in its own unit; false when the view has no span to measure.
    bool GetGridStep(CProjection* pProjection, bool bPrinting, double& dSpacing);
    // The text of a grid line's value v at the interval s.
    static CString FormatGridLabel(CProjection* pProjection, double v, double s);

    // ---- North arrow (MapViewNorthArrow.cpp) -------------------------------------------------
    // An angle's size as "%2d°%02d'", to the nearest minute.
    static CString FormatDegreesMinutes(double dDegrees);
    // The drawn angles of grid and magnetic north from their true ones (radians): small ones
    // widened, large ones cut, close ones on one side spread; bSide puts the declination's
    // label to the right.
    static void GetNorthArrowAngles(double G, double M, double& g, double& m, bool& bSide);

    // ---- Clipboard and drops (MapViewClipboard.cpp) ------------------------------------------
    bool SaveSelectionAsGPX(const CString& strPath, CFileInfo* pFileInfo, CString& strError);
    // The selection as the text of a GPX file.
    bool GetSelectionGPXText(CString& strText, CString& strError);
    // True when the selection's GPX reached the clipboard; a failure is reported.
    bool CopyToClipboard();
    void ImportGPXText(const CString& strText, int nCommandId);
    DROPEFFECT OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    DROPEFFECT OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    BOOL OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
    afx_msg void OnDropFiles(HDROP hDropInfo);
    BOOL RenderGPX(CFile* pFile) override;

    // ---- Select All, Invert and enabling (MapViewEnabling.cpp) -------------------------------
    // The shown objects appended to the selection, or (bInvert) each kind's shown objects that
    // were not selected in place of its selection.
    void ReselectAll(bool bInvert);
    afx_msg void DoGeocacheDecryptHint();
    afx_msg void DoGeocacheHTML();
    afx_msg void DoLogGeocache();
    afx_msg void DoSendToGPS();
    bool HasSelection() const;
    // The selected points, and each single selected line with a marker.
    int CountActivePointCandidates() const;
    afx_msg void OnUpdatePaste(CCmdUI* pCmdUI);
    afx_msg void OnUpdateHasSelection(CCmdUI* pCmdUI);
    afx_msg void OnUpdateDisabled(CCmdUI* pCmdUI);
    afx_msg void OnUpdateViewOnline(CCmdUI* pCmdUI);
    afx_msg void OnUpdateViewInPhotoViewer(CCmdUI* pCmdUI);
    afx_msg void OnUpdateSetActivePoint(CCmdUI* pCmdUI);
    afx_msg void OnUpdateSendToGPS(CCmdUI* pCmdUI);
    afx_msg void OnUpdateViewOnlineGeocache(CCmdUI* pCmdUI);
    afx_msg void OnUpdateSingleGeocache(CCmdUI* pCmdUI);
    afx_msg void OnUpdateGeocacheDecryptHint(CCmdUI* pCmdUI);

    // ---- Commands (MapViewCommands.cpp) ----------------------------------------------------
    // The context menu of the empty map.
    void ShowMapContextMenu(CPoint point, CTerraDoc* pDoc);
    void BuildMapContextMenu(CSolvantricMenu& menu, CTerraDoc* pDoc);

    // ---- Hit tests (MapViewHitTest.cpp) -----------------------------------------------------
    // The segment between two positions passes within the hit tolerance of the window point.
    bool HitTestSegment(double dLat1, double dLon1, double dLat2, double dLon2, int x, int y);
    // The position box of the square of +-nTolerance pixels about an unrotated window point;
    // false when a corner has no position.
    bool GetHitBox(double x, double y, int nTolerance, double& dMinLat, double& dMinLon, double& dMaxLat,
                   double& dMaxLon, CString& strError);
    // The first object of the kind's on-screen list whose symbol was drawn strictly inside the
    // box, or whose drawn label holds the window point.
    CWaypoint* WaypointHitTestSymbol(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon,
                                     bool bRouteEndsOnly);
    CNote* NoteHitTestSymbol(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon);
    CPhoto* PhotoHitTestSymbol(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon);
    CGeocache* GeocacheHitTestSymbol(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon);
    CWaypoint* WaypointHitTestLabel(int x, int y);
    CNote* NoteHitTestLabel(int x, int y);
    CPhoto* PhotoHitTestLabel(int x, int y);
    CGeocache* GeocacheHitTestLabel(int x, int y);
    // Near a line: the first run of near segments decides, its nearest one giving the distance
    // along the line (radians; 9999999999.9 when nothing is near).
    bool RouteHitTest(CRoute* pRoute, int x, int y, double& dAlong);
    bool TrackShapeHitTest(CTrackShapeBase* pLine, int x, int y, double& dAlong);
    bool RouteHitTestFill(CTerraDoc* pDoc, CRoute* pRoute, int x, int y);
    bool TrackShapeHitTestFill(CTerraDoc* pDoc, CTrackShapeBase* pLine, int x, int y);
    CRoute* RouteHitTestLines(int x, int y, double& dAlong);
    CRoute* RouteHitTestFills(int x, int y);
    // The lists hold CTrack* or CShape*: the first list, then the second.
    CTrackShapeBase* TrackShapeHitTestLines(const CPtrList& first, const CPtrList& second, double x, double y,
                                            double& dAlong);
    CTrackShapeBase* TrackShapeHitTestFills(const CPtrList& list, int x, int y);
    // Each toggles the object of its kind at the click point; true on a hit.
    bool ClickSelectGeocache();
    bool ClickSelectWaypoint();
    bool ClickSelectNote();
    bool ClickSelectPhoto();
    bool ClickSelectRouteLine();
    bool ClickSelectTrackLine();
    bool ClickSelectShapeLine();
    bool ClickSelectRouteFill();
    bool ClickSelectTrackFill();
    bool ClickSelectShapeFill();
    // The print frame, then the click selections in their order; true on a hit.
    bool SelectClick();
    // Each adds the objects of its kind strictly inside the box; true when one was added.
    bool RectSelectGeocaches(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon);
    bool RectSelectWaypoints(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon);
    bool RectSelectNotes(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon);
    bool RectSelectPhotos(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon);
    bool RectSelectTracks(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon);
    bool RectSelectShapes(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon);
    // The rectangle selections in their order, up to the first kind that the box holds.
    bool RectSelect(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon);
    template <class T, class Symbol, class Label>
    T* ClickHitPoint(Symbol symbol, Label label);
    void ShowGeocacheInFrame(CGeocache* pGeocache);

    // ---- Selection (MapViewSelection.cpp) -------------------------------------------------
    // Each appends an object that is not selected (true); a selected one is removed only
    // with bToggle (false either way).
    bool SelectWaypoint(CWaypoint* pWaypoint, bool bToggle);
    bool SelectRoute(CRoute* pRoute, bool bToggle);
    bool SelectTrack(CTrack* pTrack, bool bToggle);
    bool SelectShape(CShape* pShape, bool bToggle);
    bool SelectNote(CNote* pNote, bool bToggle);
    bool SelectPhoto(CPhoto* pPhoto, bool bToggle);
    bool SelectGeocache(CGeocache* pGeocache, bool bToggle);
    bool AddWaypointsToSelection(const CTypedPtrList<CPtrList, CWaypoint*>& list);
    bool AddNotesToSelection(const CTypedPtrList<CPtrList, CNote*>& list);
    bool AddPhotosToSelection(const CTypedPtrList<CPtrList, CPhoto*>& list);
    bool AddGeocachesToSelection(const CTypedPtrList<CPtrList, CGeocache*>& list);
    void ClearSelectedWaypoints() { m_listSelWaypoints.RemoveAll(); }
    void ClearSelectedRoutes() { m_listSelRoutes.RemoveAll(); }
    void ClearSelectedTracks() { m_listSelTracks.RemoveAll(); }
    void ClearSelectedShapes() { m_listSelShapes.RemoveAll(); }
    void ClearSelectedNotes() { m_listSelNotes.RemoveAll(); }
    void ClearSelectedPhotos() { m_listSelPhotos.RemoveAll(); }
    void ClearSelectedGeocaches() { m_listSelGeocaches.RemoveAll(); }
    // The selection summary, or the tool's hint when nothing is selected.
    void UpdateSelectionStatus();

    afx_msg void OnMapTypeStreet();
    afx_msg void OnMapTypeAerial();
    afx_msg void OnMapTypeWhite();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnUpdateEnabled(CCmdUI* pCmdUI);
    afx_msg void OnSize(UINT nType, int cx, int cy);

    // Projection, mouse gesture, rotation and tools
    CProjection* m_pProjection = nullptr;
    double m_dDownX = -1.0, m_dDownY = -1.0;
    double m_dLastMoveX = -1.0, m_dLastMoveY = -1.0;
    double m_dClickX = -1.0, m_dClickY = -1.0;
    double m_dUpX = -1.0, m_dUpY = -1.0;
    POINT m_ptDown = {-1, -1};
    POINT m_ptRubberBand[4];
    int m_nMovePoints = 0;
    int m_nMovePointsShown = 0;
    double (*m_pMovePoints)[2] = nullptr;
    double (*m_pMovePointsShown)[2] = nullptr;
    double m_dAnchorLat = 0.0, m_dAnchorLon = 0.0;
    double m_dAnchorLat2 = 0.0, m_dAnchorLon2 = 0.0;
    int m_nHoverLineId = 0;
    double m_dHoverLineDistance = 0.0;
    double m_dHoverLat = 0.0, m_dHoverLon = 0.0;
    double m_dHoverPointX = 0.0, m_dHoverPointY = 0.0;
    int m_nScreenCenterX = 250, m_nScreenCenterY = 120;
    double m_dRotation = 0.0;
    int m_nTool = 4180;
    int m_nCurrentTool = 4180;
    int m_nSubmode = 0, m_nCurrentSubmode = 0;
    BYTE m_bMouseCaptured = 0;
    BYTE m_bMiddleCapture = 0;
    int m_nInputDevice = 0;
    int m_nDragDistance = 0;
    BYTE m_bInDoubleClick = 0;
    BYTE m_bDragging = 0;
    BYTE m_bFinishing = 0;
    BYTE m_bActive = 0;
    BYTE m_bInDraw = 0;
    BYTE m_bBearingLabelsDrawn = 0;
    CGeoObject* m_pPressObject = nullptr;
    CRoute* m_pDrawRoute = nullptr;
    CTrack* m_pDrawTrack = nullptr;
    CShape* m_pDrawShape = nullptr;
    CTrack* m_pHitTrack = nullptr;
    CShape* m_pHitShape = nullptr;

    // Hover window and object lists; the lists own nothing.
    CTitleTip m_wndTitleTip;
    CTypedPtrList<CPtrList, CWaypoint*> m_listSelWaypoints{10};
    CTypedPtrList<CPtrList, CRoute*> m_listSelRoutes{10};
    CTypedPtrList<CPtrList, CTrack*> m_listSelTracks{10};
    CTypedPtrList<CPtrList, CShape*> m_listSelShapes{10};
    CTypedPtrList<CPtrList, CNote*> m_listSelNotes{10};
    CTypedPtrList<CPtrList, CPhoto*> m_listSelPhotos{10};
    CTypedPtrList<CPtrList, CWaypoint*> m_listOnscreenWaypoints{10};
    CTypedPtrList<CPtrList, CRoute*> m_listOnscreenRoutes{10};
    CTypedPtrList<CPtrList, CTrack*> m_listOnscreenFilledTracks{10};
    CTypedPtrList<CPtrList, CTrack*> m_listOnscreenLineTracks{10};
    CTypedPtrList<CPtrList, CShape*> m_listOnscreenFilledShapes{10};
    CTypedPtrList<CPtrList, CShape*> m_listOnscreenLineShapes{10};
    CTypedPtrList<CPtrList, CNote*> m_listOnscreenNotes{10};
    CTypedPtrList<CPtrList, CPhoto*> m_listOnscreenPhotos{10};
    CTypedPtrList<CPtrList, CGeocache*> m_listSelGeocaches{10};
    CTypedPtrList<CPtrList, CGeocache*> m_listOnscreenGeocaches{10};
    // Grids over the on-screen points, made anew after each collection or document change.
    unsigned m_nOnscreenGeneration = 0;
    CPointHitIndex m_waypointIndex, m_geocacheIndex, m_noteIndex, m_photoIndex;
    unsigned m_nLegBoxesGeneration = 0;
    std::unordered_map<const CRoute*, CLegRunBoxes> m_routeLegBoxes;

    // Style cache, print area, bounds and device resolution
    CString m_strStyleCacheType;
    CRouteStyle* m_pStyleCache = nullptr;
    BYTE m_bPrintAreaSelected = 0;
    BYTE m_bPrintAreaDrag = 0;
    double m_dSavedScale = -1.0;
    BYTE m_bTileFailed = 0, m_bNoWritePermission = 0;
    BYTE m_bBoundsDirty = 1;
    BYTE m_bLabelOverflow = 0;
    BYTE m_bRefreshPending = 0;
    BYTE m_bRestoreView = 0;
    double m_dRestoreLat = 0.0, m_dRestoreLon = 0.0, m_dRestoreScale = 0.0;
    BYTE m_bCrossesDateLine = 0;
    double m_dBoundsSouth = 0.0, m_dBoundsNorth = 0.0, m_dBoundsWest = 0.0, m_dBoundsEast = 0.0;
    double m_dBoundsWest2 = 0.0, m_dBoundsEast2 = 0.0;
    double m_dPrintCenterLatStart = 0.0, m_dPrintCenterLonStart = 0.0;
    double m_dPrintCenterLat = 0.0, m_dPrintCenterLon = 0.0;
    double m_dPrintArea[8] = {};
    double m_dPrintedPage[8] = {};
    double m_dScreenDpi = 0.0;
    double m_dDeviceDpi = 0.0;
    double m_dDpiScale = 1.0;
    double m_dMetersPerPixel = 1.0;
    int m_nOnlineNoticeCount = 0;
    CString m_strStatusMessage;

    // Modes, map type and timing
    BYTE m_bSpaceMoveTool = 0;
    BYTE m_bCtrlToolSwitch = 0;
    BYTE m_bAltAtPress = 0;
    BYTE m_bPressOnSelection = 0, m_bPressHandled = 0;
    BYTE m_bRightDrag = 0;
    BYTE m_bStartNewObject = 1;
    int m_nDrawPointIndex = 0;
    BYTE m_bNewObjectAdded = 0;
    BYTE m_bInitialUpdateDone = 0;
    int m_nUndoTransaction = -1;
    CString m_strMapSwitchHistory;
    int m_nMapType = MAP_TYPE_WHITE;
    CString m_strBasemapSection = _T("OpenStreetMap");
    COleDropTarget m_dropTarget;
    BYTE m_bSwitchingMapType = 0;
    BYTE m_bHighlightSelection = 0;
    BYTE m_bPrintPreviewPending = 0;
    ULONGLONG m_nLastClickTick = 0;
    BYTE m_bClickPending = 0;
    ULONGLONG m_nDoubleClickTime = 500;
    CString m_strDistanceBearing;

    // Point buffers, the plain map's transform, hit tolerances and the online maps' centre
    Gdiplus::PointF* m_pPointFBuffer = nullptr;
    unsigned int m_nPointFBufferSize = 0;
    Gdiplus::PointF* m_pPointFBuffer2 = nullptr;
    unsigned int m_nPointFBuffer2Size = 0;
    Gdiplus::PointF* m_pPointFBuffer3 = nullptr;
    unsigned int m_nPointFBuffer3Size = 0;
    POINT* m_pScreenPointBuffer = nullptr;
    unsigned int m_nScreenPointBufferSize = 0;
    double m_dScale = 1e-4;
    double m_dAspect = 1.0;
    double m_dCenterLat = 38.889, m_dCenterLon = -77.035;
    BYTE m_bPlainBackground = 0;
    int m_nHitTolerance = 8;
    double m_dHitToleranceLat = 0.0, m_dHitToleranceLon = 0.0, m_dHitToleranceAngle = 0.0;
    int m_nLegHitTolerance = 8;
    double m_dLegHitToleranceUnits = 1.0;
    double m_dWorldCenterX = 323502.85, m_dWorldCenterY = 4306427.17;
    int m_nWorldCenterZone = 18;
    int m_nTileMapType = 0;

    // Images, fonts, caches and the double buffer
    // A tile placeholder by its index, made from the picture when first drawn: most views
    // never show most of them.
    Gdiplus::Bitmap* GetTileImage(int nIndex) const;
    mutable Gdiplus::Bitmap* m_pTileImage[9] = {};
    mutable bool m_bTileImageLoaded[9] = {};
    CMapStringToPtr m_mapTileRequests{10};
    BYTE m_bZoomLevelUnavailable = 0, m_bTopoCoverageWarned = 0;
    Gdiplus::Image* m_pLogoImage = nullptr;
    ULONGLONG m_nLastDrawTick = 0;
    ULONGLONG m_nHoverTime = 0;
    ULONGLONG m_nDrawTime = 0;
    ULONGLONG m_nTileDrawTime = 0;
    Gdiplus::ARGB m_argbTextColor = 0xFF000000;
    CDC* m_pMemDC = nullptr;
    CDC* m_pPaintDC = nullptr;
    CBitmap* m_pMemBitmap = nullptr;
    CGdiObject* m_pOldMemBitmap = nullptr;
    CRect m_rcMemDC;
    double m_dRefLat = 0.0, m_dRefLon = 0.0;
    int m_nRefKind = 0;
    double m_dRefValue = 0.0;
    int m_nAutoTraceIndex = 0;
    double m_dAutoTraceValue = 0.0;
    int m_nAutoTraceIndex2 = 0;
    double m_dAutoTraceValue2 = 0.0;
    Gdiplus::Font* m_apLabelFonts[10] = {};
    LOGFONTW m_lfHover;

protected:
    DECLARE_MESSAGE_MAP()

private:
    bool AssertMapType(LPCSTR pszSourceFile, int nLine);
    void CreateLabelFonts();
    void DeleteLabelFonts();
    // After a fit of the data: zooms out and moves the map as far as the symbols and labels of
    // the points in the box need to lie inside the window. East may lie beyond 180.
    void KeepPointLabelsInside(double dSouth, double dWest, double dNorth, double dEast);
    // A pixel covers the ground distance saved with the last map shown, at the present centre.
    void SetSavedGroundScale();
    // The box's fit without its checks: west <= east, east may lie beyond 180.
    BOOL FitBox(double dSouth, double dWest, double dNorth, double dEast, bool& bScaleSet, CString& strError);
};
