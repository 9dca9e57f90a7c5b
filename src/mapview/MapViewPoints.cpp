// The point layers of the map: waypoints, notes, photos and geocaches with their symbols in
// one pass and their labels in others, and the plain squares drawn when too many are visible.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/Preferences.h"
#include "geocaches/Geocache.h"
#include "geocaches/GeocacheColumns.h"
#include "geodesy/Geodesic.h"
#include "geodesy/Units.h"
#include "mapview/MapGlobals.h"
#include "mapview/MapLabels.h"
#include "objects/Note.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "shell/SolvantricApp.h"
#include "styles/SymbolRegistry.h"
#include "styles/WaypointStyle.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

using Gdiplus::ARGB;
using Gdiplus::Color;
using Gdiplus::PointF;
using Gdiplus::REAL;
using Gdiplus::RectF;

namespace {
constexpr ARGB kProximityColor = 0xFFFF6820;
constexpr ARGB kHighlightColor = 0xFFFFFF00;
constexpr double kHighlightDiskPixels = 20;
constexpr BYTE kFastDotAlpha = 0x7F;
constexpr int kFastGridCell = 8;
constexpr int kCalloutFontStyle = Gdiplus::FontStyleBold;
constexpr int kCalloutPlacement = 9;
constexpr int kCalloutSizeCode = 3;

// Which kind of point a label text is asked for: the "Map"\"Text" choices differ by kind.
enum class PointKind
{
    Waypoint,
    Note,
    Geocache
};

// The column of the label text; -1 for no label.
int LabelColumn(PointKind kind, int nTextPreference)
{
    if (nTextPreference == 0)
        return -1;
    if (nTextPreference == 3)
        return COLUMN_COORDINATES;
    if (kind == PointKind::Note)
        return COLUMN_LABEL;
    if (kind == PointKind::Geocache)
        return COLUMN_GEOCACHE_NAME;
    switch (nTextPreference) {
    case 2:
        return COLUMN_NAME;
    case 4:
        return COLUMN_COMMENT;
    case 5:
        return COLUMN_ELEVATION;
    default:
        return COLUMN_LABEL;
    }
}

CString LabelText(CTerraDoc* pDoc, const CGeoPointObject* pObject, PointKind kind, int nTextPreference)
{
    CString strText;
    const int nColumn = LabelColumn(kind, nTextPreference);
    if (nColumn >= 0)
        pObject->GetStr(pDoc, nColumn, strText, 0.0, 0.0, true);
    return strText;
}

RectF MeasureLabel(Gdiplus::Graphics* pGraphics, const CString& strText, const Gdiplus::Font* pFont)
{
    RectF rc(0, 0, 0, 0);
    if (pFont && !strText.IsEmpty())
        pGraphics->MeasureString(strText.GetString(), strText.GetLength(), pFont, PointF(0, 0), g_pTypographicFormat,
                                 &rc);
    return rc;
}

uint8_t DrawnFlags(bool bSymbolDrawn, bool bLabelDrawn)
{
    return static_cast<uint8_t>((bSymbolDrawn ? kDrawnSymbol : 0) | (bLabelDrawn ? kDrawnLabel : 0));
}

// The objects a pass takes, in its order: a symbol pass takes all, tail first, so that later
// objects lie on top; a label pass only those whose tag matches the filter, head first while
// overlapping labels are hidden, so that the labels of the objects on top are placed first.
template <class TYPE, class Draw>
void ForEachTaken(CTypedPtrList<CPtrList, TYPE*>& list, CPtrList* pLabelList, bool bSelectedOnly, Draw draw)
{
    const bool bLabelPass = pLabelList != nullptr;
    const bool bHeadFirst =
        bLabelPass && MapPreference(&CPreferences::m_MapHideOverlappingText, _T("Map"), _T("Hide Overlapping Text"), 1);
    POSITION pos = bHeadFirst ? list.GetHeadPosition() : list.GetTailPosition();
    while (pos) {
        TYPE* pObject = bHeadFirst ? list.GetNext(pos) : list.GetPrev(pos);
        if (bLabelPass && pObject->IsMarked() != bSelectedOnly)
            continue;
        draw(pObject);
    }
}

void FillDisk(Gdiplus::Graphics* pGraphics, ARGB argb, const PointF& ptCenter, double dDiameter)
{
    Gdiplus::SolidBrush brush{Color(argb)};
    pGraphics->FillEllipse(&brush, static_cast<REAL>(ptCenter.X - dDiameter / 2),
                           static_cast<REAL>(ptCenter.Y - dDiameter / 2), static_cast<REAL>(dDiameter),
                           static_cast<REAL>(dDiameter));
}

const Gdiplus::Font* LabelFontOf(Gdiplus::Font* const (&fonts)[10], int nImportance)
{
    return nImportance >= 0 && nImportance < 10 ? fonts[nImportance] : nullptr;
}
} // namespace

void CMapView::DrawWaypoints(bool, Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc, const RectF*, bool bPrinting,
                             bool bTextPass, uint16_t nShadowDepth, uint16_t nBackgroundType, CPtrList* pLabelList,
                             bool bSelectedOnly)
{
    // The labels drawn now replace those the hit tests' grid read while collecting.
    m_waypointIndex.ForgetLabels();
    try {
        const bool bLabelPass = pLabelList != nullptr;
        const int nText = MapPreference(&CPreferences::m_MapText, _T("Map"), _T("Text"), 1);
        const bool bDrawSymbols = MapPreference(&CPreferences::m_MapSymbol, _T("Map"), _T("Symbol"), 1) != 0;
        CString strStyleType;
        CWaypointStyle* pStyle = nullptr;
        ForEachTaken(m_listOnscreenWaypoints, pLabelList, bSelectedOnly, [&](CWaypoint* pWaypoint) {
            double x = 0, y = 0;
            CString strError;
            if (!LatLonToScreen(pWaypoint->GetLatitude(), pWaypoint->GetLongitude(), x, y, strError))
                return;
            if (!pStyle || pWaypoint->GetType() != strStyleType) {
                strStyleType = pWaypoint->GetType();
                pStyle = pDoc->GetWaypointStyle(strStyleType, TRUE);
                if (!pStyle)
                    pStyle = pDoc->GetDefaultWaypointStyle();
            }
            const bool bTagged = pWaypoint->IsMarked();
            const PointF ptSymbol(static_cast<REAL>(x), static_cast<REAL>(y));
            PointF ptLabel = ptSymbol;
            if (!bLabelPass) {
                DrawProximityCircle(pGraphics, pWaypoint);
                if (m_bHighlightSelection && bTagged)
                    FillDisk(pGraphics, kHighlightColor, ptSymbol, kHighlightDiskPixels * m_dDpiScale);
            } else {
                double dLabelLat = 0, dLabelLon = 0;
                if (pWaypoint->GetLabelLocation(dLabelLat, dLabelLon)) {
                    double lx = 0, ly = 0;
                    if (LatLonToScreen(dLabelLat, dLabelLon, lx, ly, strError))
                        ptLabel = PointF(static_cast<REAL>(lx), static_cast<REAL>(ly));
                    else
                        ReportFatalError(0, kSourceFile, __LINE__, strError);
                }
            }
            int32_t nSymbolIndex = pWaypoint->GetOwnSymbolIndex();
            if (nSymbolIndex == -1)
                nSymbolIndex = pStyle->GetSymbolIndex();

            const int nImportance = pWaypoint->GetImportance();
            bool bOverflow = false;
            CalloutLabelOptions options;
            options.nBackgroundType = nBackgroundType;
            options.nShadowDepth = nShadowDepth;
            options.pFont = LabelFontOf(m_apLabelFonts, nImportance);
            const CString strText =
                bLabelPass && options.pFont ? LabelText(pDoc, pWaypoint, PointKind::Waypoint, nText) : CString();
            options.rcLabel = MeasureLabel(pGraphics, strText, options.pFont);
            options.nPlacementCode = pWaypoint->m_nLabelAlignment;
            options.pCorners = pWaypoint->GetLabelCorners();
            options.bOpaqueHalo = bPrinting;
            options.pbOverflow = &bOverflow;
            bool bSymbolDrawn = false, bLabelDrawn = false;
            pStyle->DrawSymbol(pGraphics, pDoc, m_argbTextColor, options, ptSymbol, ptLabel, nSymbolIndex, nImportance,
                               0, strText, bTagged, bDrawSymbols, bPrinting, bTextPass, m_dDpiScale, m_dRotation,
                               pLabelList, bSymbolDrawn, bLabelDrawn);
            if (bOverflow)
                m_bLabelOverflow = 1;
            pWaypoint->SetDrawn(DrawnFlags(bSymbolDrawn, bLabelDrawn));
        });
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::DrawWaypoints", TRUE, e);
        e->Delete();
    }
}

void CMapView::DrawProximityCircle(Gdiplus::Graphics* pGraphics, CWaypoint* pWaypoint)
{
    const double dProximity = pWaypoint->m_dProximity;
    if (IsNoValue(dProximity) || dProximity <= 0)
        return;
    constexpr int kCirclePoints = 360;
    PointF* pPoints = GetPointFBuffer(kCirclePoints);
    int nKept = 0;
    CString strError;
    for (int nDegrees = 0; nDegrees < kCirclePoints; ++nDegrees) {
        double dLat = 0, dLon = 0, x = 0, y = 0;
        GetDestinationPoint(pWaypoint->GetLatitude(), pWaypoint->GetLongitude(), DegreesToRadians(nDegrees), dProximity,
                            &dLat, &dLon);
        if (LatLonToScreen(dLat, dLon, x, y, strError))
            pPoints[nKept++] = PointF(static_cast<REAL>(x), static_cast<REAL>(y));
    }
    if (nKept == 0)
        return;
    Gdiplus::SolidBrush fill{Color(WithAlpha(kProximityColor, 0x3F))};
    pGraphics->FillPolygon(&fill, pPoints, nKept);
    Gdiplus::Pen outline(Color(kProximityColor), 2.0f);
    pGraphics->DrawPolygon(&outline, pPoints, nKept);
}

void CMapView::DrawNotes(bool, Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc, const RectF*, bool bPrinting,
                         bool bTextPass, uint16_t nShadowDepth, uint16_t nBackgroundType, CPtrList* pLabelList,
                         bool bSelectedOnly)
{
    // The labels drawn now replace those the hit tests' grid read while collecting.
    m_noteIndex.ForgetLabels();
    try {
        const bool bLabelPass = pLabelList != nullptr;
        const int nText = MapPreference(&CPreferences::m_MapText, _T("Map"), _T("Text"), 1);
        const bool bDrawSymbols = MapPreference(&CPreferences::m_MapSymbol, _T("Map"), _T("Symbol"), 1) != 0;
        ForEachTaken(m_listOnscreenNotes, pLabelList, bSelectedOnly, [&](CNote* pNote) {
            double x = 0, y = 0;
            CString strError;
            if (!LatLonToScreen(pNote->GetLatitude(), pNote->GetLongitude(), x, y, strError)) {
                ReportFatalError(0, kSourceFile, __LINE__, strError);
                return;
            }
            CWaypointStyle* pStyle = pNote->GetStyle(pDoc);
            if (!pStyle)
                pStyle = pDoc->GetDefaultWaypointStyle();
            const bool bTagged = pNote->IsMarked();
            const PointF ptSymbol(static_cast<REAL>(x), static_cast<REAL>(y));
            if (!bLabelPass && m_bHighlightSelection && bTagged)
                FillDisk(pGraphics, kHighlightColor, ptSymbol, kHighlightDiskPixels * m_dDpiScale);

            // A note with a ground size of its own grows and shrinks with the map.
            const int nImportance = pNote->GetImportance();
            const double dGroundSize = pNote->GetHeight();
            std::unique_ptr<Gdiplus::Font> pOwnFont;
            double dSizeOverride = 0;
            if (dGroundSize > 0 && m_dMetersPerPixel > 0) {
                dSizeOverride = dGroundSize / m_dMetersPerPixel;
                pOwnFont =
                    std::make_unique<Gdiplus::Font>(g_pLabelFontFamily, static_cast<REAL>(dSizeOverride * m_dDpiScale),
                                                    Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
            }
            const double dNoteRotation = pNote->GetDouble(COLUMN_ROTATION);

            bool bOverflow = false;
            CalloutLabelOptions options;
            options.nBackgroundType = nBackgroundType;
            options.nShadowDepth = nShadowDepth;
            options.pFont = pOwnFont ? pOwnFont.get() : LabelFontOf(m_apLabelFonts, nImportance);
            const CString strText =
                bLabelPass && options.pFont ? LabelText(pDoc, pNote, PointKind::Note, nText) : CString();
            options.rcLabel = MeasureLabel(pGraphics, strText, options.pFont);
            options.nPlacementCode = pNote->GetAlignment();
            options.pCorners = pNote->GetLabelCorners();
            options.bOpaqueHalo = bPrinting;
            options.pbOverflow = &bOverflow;
            bool bSymbolDrawn = false, bLabelDrawn = false;
            pStyle->DrawSymbol(pGraphics, pDoc, m_argbTextColor, options, ptSymbol, ptSymbol, pStyle->GetSymbolIndex(),
                               nImportance, dSizeOverride, strText, bTagged, bDrawSymbols, bPrinting, bTextPass,
                               m_dDpiScale, m_dRotation + (IsNoValue(dNoteRotation) ? 0.0 : dNoteRotation), pLabelList,
                               bSymbolDrawn, bLabelDrawn);
            if (bOverflow)
                m_bLabelOverflow = 1;
            pNote->SetDrawn(DrawnFlags(bSymbolDrawn, bLabelDrawn));
        });
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::DrawNotes", TRUE, e);
        e->Delete();
    }
}

void CMapView::DrawPhotos(bool bRotated, Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc, const RectF*,
                          double dScaleDenominator, bool bPrinting, bool bTextPass, uint16_t nShadowDepth,
                          uint16_t nBackgroundType, CPtrList* pLabelList, bool bSelectedOnly)
{
    try {
        const bool bLabelPass = pLabelList != nullptr;
        CSymbolRegistry* pRegistry = GetSymbolRegistry();
        ForEachTaken(m_listOnscreenPhotos, pLabelList, bSelectedOnly, [&](CPhoto* pPhoto) {
            RectF rcIcon(0, 8, 16, 16);
            double x = 0, y = 0;
            CString strError;
            const double dLat = pPhoto->GetLatitude(), dLon = pPhoto->GetLongitude();
            if (!LatLonToScreen(dLat, dLon, x, y, strError)) {
                ReportFatalError(0, kSourceFile, __LINE__, strError);
                return;
            }
            const bool bTagged = pPhoto->IsMarked();
            const PointF ptPhoto(static_cast<REAL>(x), static_cast<REAL>(y));
            if (!bLabelPass && m_bHighlightSelection && bTagged)
                DrawPhotoCamera(bRotated, pGraphics, pPhoto, ptPhoto, dScaleDenominator, bPrinting, bTextPass,
                                nShadowDepth);

            bool bSymbolDrawn = false;
            if (pRegistry)
                bSymbolDrawn =
                    pRegistry->DrawPhoto(pGraphics, ptPhoto, pPhoto->GetWaypointId() != 0 ? 2 : 0, bTagged, rcIcon,
                                         bPrinting, nShadowDepth, bTextPass, m_dDpiScale, m_dRotation, bLabelPass);
            bool bLabelDrawn = false;
            if (bLabelPass && m_apLabelFonts[kCalloutSizeCode]) {
                CString strTitle;
                pPhoto->GetMapLabel(strTitle);
                const Gdiplus::Font* pFont = m_apLabelFonts[kCalloutSizeCode];
                RectF rcText = MeasureLabel(pGraphics, strTitle, pFont);
                bool bOverflow = false;
                bLabelDrawn = DrawCalloutLabel(pGraphics, m_argbTextColor, nBackgroundType, nShadowDepth, pFont, rcText,
                                               strTitle.GetString(), ptPhoto, ptPhoto, strTitle, kCalloutFontStyle,
                                               kCalloutPlacement, pPhoto->GetLabelCorners(), bTagged,
                                               pDoc->GetTextPointSize(kCalloutSizeCode), rcIcon, bTextPass, bPrinting,
                                               m_dDpiScale, m_dRotation, pLabelList, &bOverflow);
                if (bOverflow)
                    m_bLabelOverflow = 1;
            }
            pPhoto->SetDrawn(DrawnFlags(bSymbolDrawn, bLabelDrawn));
        });
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::DrawPhotos", TRUE, e);
        e->Delete();
    }
}

void CMapView::DrawPhotoCamera(bool bRotated, Gdiplus::Graphics* pGraphics, CPhoto* pPhoto, const PointF& ptPhoto,
                               double dScaleDenominator, bool bPrinting, bool bTextPass, uint16_t nShadowDepth)
{
    FillDisk(pGraphics, kHighlightColor, ptPhoto, kHighlightDiskPixels * m_dDpiScale);
    const double dLat = pPhoto->GetLatitude(), dLon = pPhoto->GetLongitude();
    const double dCameraLat = pPhoto->m_dCameraLatitude, dCameraLon = pPhoto->m_dCameraLongitude;
    Gdiplus::Pen pen(Color(kHighlightColor), 2.0f);
    if (dCameraLat != dLat || dCameraLon != dLon) {
        double cx = 0, cy = 0;
        CString strError;
        if (!LatLonToScreen(dCameraLat, dCameraLon, cx, cy, strError))
            return;
        const PointF ptCamera(static_cast<REAL>(cx), static_cast<REAL>(cy));
        FillDisk(pGraphics, kHighlightColor, ptCamera, kHighlightDiskPixels * m_dDpiScale);
        DrawLatLonLine(bRotated, pGraphics, &pen, dCameraLat, dCameraLon, dLat, dLon);
        if (CSymbolRegistry* pRegistry = GetSymbolRegistry()) {
            RectF rcCamera(0, 8, 16, 16);
            pRegistry->DrawPhoto(pGraphics, ptCamera, 1, true, rcCamera, bPrinting, nShadowDepth, bTextPass,
                                 m_dDpiScale, m_dRotation, false);
        }
        return;
    }
    const double dDirection = pPhoto->GetDouble(COLUMN_PHOTO_CAMERA_DIRECTION);
    if (IsNoValue(dDirection))
        return;
    // The sight line is 300 pixels long at 1 : 24000 and keeps its ground length otherwise.
    double dEndLat = 0, dEndLon = 0;
    GetDestinationPoint(dCameraLat, dCameraLon, dDirection, MetersToRadians(300 * dScaleDenominator / 24000), &dEndLat,
                        &dEndLon);
    DrawLatLonLine(bRotated, pGraphics, &pen, dCameraLat, dCameraLon, dEndLat, dEndLon);
}

void CMapView::DrawGeocaches(bool, Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc, const RectF*, bool bPrinting,
                             bool bTextPass, uint16_t nShadowDepth, uint16_t nBackgroundType, CPtrList* pLabelList,
                             bool bSelectedOnly)
{
    try {
        const bool bLabelPass = pLabelList != nullptr;
        ForEachTaken(m_listOnscreenGeocaches, pLabelList, bSelectedOnly, [&](CGeocache* pGeocache) {
            double x = 0, y = 0;
            CString strError;
            if (!LatLonToScreen(pGeocache->GetLatitude(), pGeocache->GetLongitude(), x, y, strError)) {
                ReportFatalError(0, kSourceFile, __LINE__, strError);
                return;
            }
            const PointF ptSymbol(static_cast<REAL>(x), static_cast<REAL>(y));
            PointF ptLabel = ptSymbol;
            double dLabelLat = 0, dLabelLon = 0;
            if (pGeocache->GetLabelLocation(dLabelLat, dLabelLon)) {
                double lx = 0, ly = 0;
                if (LatLonToScreen(dLabelLat, dLabelLon, lx, ly, strError))
                    ptLabel = PointF(static_cast<REAL>(lx), static_cast<REAL>(ly));
                else
                    ReportFatalError(0, kSourceFile, __LINE__, strError);
            }
            DrawGeocacheSymbol(pGraphics, pDoc, m_argbTextColor, nShadowDepth, nBackgroundType, ptSymbol, ptLabel,
                               pGeocache, pGeocache->IsMarked(), bPrinting, bTextPass, m_dDpiScale, m_dRotation,
                               pLabelList, bLabelPass);
        });
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::DrawGeocaches", TRUE, e);
        e->Delete();
    }
}

bool CMapView::DrawGeocacheSymbol(Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc, ARGB argbText, uint16_t nShadowDepth,
                                  uint16_t nBackgroundType, const PointF& ptSymbol, const PointF& ptLabel,
                                  CGeocache* pGeocache, bool bTagged, bool bPrinting, bool bTextPass, double dScale,
                                  double dRotation, CPtrList* pLabelList, bool bLabelPass)
{
    const double s = dScale;
    const double x = ptSymbol.X, y = ptSymbol.Y;
    RectF rcIcon(0, 0, 0, 0);
    bool bIconDrawn = false;
    CSymbolRegistry* pRegistry = GetSymbolRegistry();
    if (MapPreference(&CPreferences::m_MapSymbol, _T("Map"), _T("Symbol"), 1)) {
        if (!bLabelPass) {
            const Gdiplus::Rect rcDisk(static_cast<INT>(x - 10 * s), static_cast<INT>(y - 10 * s),
                                       static_cast<INT>(20 * s), static_cast<INT>(20 * s));
            const bool bActive = pGeocache->m_bAvailable && !pGeocache->m_bArchived;
            const bool bFound = !IsNoValue(pGeocache->GetDouble(COLUMN_GEOCACHE_FOUND_DATE));
            const bool bNotFound = !IsNoValue(pGeocache->GetDouble(COLUMN_GEOCACHE_DNF_DATE));
            if (!bActive) {
                Gdiplus::SolidBrush white{Color(0xFFFFFFFF)};
                pGraphics->FillEllipse(&white, rcDisk.X, rcDisk.Y, rcDisk.Width, rcDisk.Height);
                Gdiplus::Pen red(Color(0xFFFF0000), static_cast<REAL>(2 * s));
                pGraphics->DrawEllipse(&red, rcDisk.X, rcDisk.Y, rcDisk.Width, rcDisk.Height);
                pGraphics->DrawLine(&red, static_cast<REAL>(x - 7 * s), static_cast<REAL>(y - 7 * s),
                                    static_cast<REAL>(x + 6 * s), static_cast<REAL>(y + 6 * s));
            } else if (bFound || bNotFound) {
                Gdiplus::SolidBrush fill{Color(bFound ? 0xFF00FF00 : 0xFFFF0000)};
                pGraphics->FillEllipse(&fill, rcDisk.X, rcDisk.Y, rcDisk.Width, rcDisk.Height);
                Gdiplus::Pen outline(Color(argbText), static_cast<REAL>(s));
                pGraphics->DrawEllipse(&outline, rcDisk.X, rcDisk.Y, rcDisk.Width, rcDisk.Height);
            }
        }
        if (pRegistry) {
            bIconDrawn = pRegistry->DrawGeocache(pGraphics, ptSymbol, pGeocache->GetCacheType() + 2, bTagged, rcIcon,
                                                 bPrinting, nShadowDepth, bTextPass, s, dRotation, bLabelPass);
            if (pGeocache->HasTravelBugs()) {
                RectF rcBug(0, 0, 0, 0);
                pRegistry->DrawGeocache(pGraphics, PointF(static_cast<REAL>(x + 12 * s), static_cast<REAL>(y)), 0,
                                        bTagged, rcBug, bPrinting, nShadowDepth, bTextPass, s, dRotation, bLabelPass);
                rcIcon.Width += rcBug.Width;
            }
        }
    }
    if (!bIconDrawn) {
        Gdiplus::SolidBrush dot{Color(argbText)};
        pGraphics->FillRectangle(&dot, static_cast<REAL>(x - s), static_cast<REAL>(y - s), static_cast<REAL>(2 * s),
                                 static_cast<REAL>(2 * s));
        rcIcon.Width = rcIcon.Height = 0;
    }
    bool bLabelDrawn = false;
    if (bLabelPass) {
        const int nText = MapPreference(&CPreferences::m_MapText, _T("Map"), _T("Text"), 1);
        // Without labels the flags still say so, or a label of an earlier paint would seem
        // to be there to click on.
        if (nText == 0) {
            pGeocache->SetDrawn(DrawnFlags(bIconDrawn, false));
            return bIconDrawn;
        }
        if (bIconDrawn && m_apLabelFonts[kCalloutSizeCode]) {
            const CString strText = LabelText(pDoc, pGeocache, PointKind::Geocache, nText);
            const Gdiplus::Font* pFont = m_apLabelFonts[kCalloutSizeCode];
            RectF rcText = MeasureLabel(pGraphics, strText, pFont);
            bool bOverflow = false;
            bLabelDrawn =
                DrawCalloutLabel(pGraphics, argbText, nBackgroundType, nShadowDepth, pFont, rcText, strText.GetString(),
                                 ptSymbol, ptLabel, strText, kCalloutFontStyle, kCalloutPlacement,
                                 pGeocache->GetLabelCorners(), bTagged, pDoc->GetTextPointSize(kCalloutSizeCode),
                                 rcIcon, bTextPass, bPrinting, s, dRotation, pLabelList, &bOverflow);
            if (bOverflow)
                m_bLabelOverflow = 1;
        }
    }
    pGeocache->SetDrawn(DrawnFlags(bIconDrawn, bLabelDrawn));
    return bIconDrawn;
}

void CMapView::FastDrawWaypoints(bool, Gdiplus::Graphics* pGraphics, CTerraDoc*, CPtrList* pList)
{
    try {
        const int r = static_cast<int>(2 * m_dDpiScale);
        const int d = static_cast<int>(4 * m_dDpiScale);
        // The grid reaches half a window beyond each edge; a row holds W + 1 cells.
        const int W = (4 * m_nScreenCenterX) / kFastGridCell;
        const int H = (4 * m_nScreenCenterY) / kFastGridCell;
        std::vector<BYTE> taken(static_cast<size_t>(W + 1) * static_cast<size_t>(H + 1), 0);
        Gdiplus::SolidBrush tagged{Color(WithAlpha(kHighlightColor, kFastDotAlpha))};
        Gdiplus::SolidBrush plain{Color(WithAlpha(m_argbTextColor, kFastDotAlpha))};
        POSITION pos = pList->GetTailPosition();
        while (pos) {
            auto* pPoint = static_cast<CGeoPointObject*>(pList->GetPrev(pos));
            double dx = 0, dy = 0;
            CString strError;
            if (!LatLonToScreen(pPoint->GetLatitude(), pPoint->GetLongitude(), dx, dy, strError))
                continue;
            const int x = static_cast<int>(dx), y = static_cast<int>(dy);
            // Whole pixels from the grid's corner; a point left of or above it is outside,
            // even where truncating toward zero would put it into the first cell.
            const int gx = x + m_nScreenCenterX, gy = y + m_nScreenCenterY;
            if (gx < 0 || gy < 0)
                continue;
            const int nColumn = gx / kFastGridCell, nRow = gy / kFastGridCell;
            if (nColumn > W || nRow > H)
                continue;
            BYTE& cell = taken[static_cast<size_t>(nRow) * static_cast<size_t>(W + 1) + static_cast<size_t>(nColumn)];
            if (cell)
                continue;
            pGraphics->FillRectangle(pPoint->IsMarked() ? &tagged : &plain, x - r, y - r, d, d);
            cell = 1;
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::FastDrawWaypoints", TRUE, e);
        e->Delete();
    }
}

namespace {

// Where a point's symbol and label reach, in pixels from the point: x0..x1 across, y0..y1 down.
struct PointReach
{
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

// The symbol round the point and the label box on the side its placement code names (codes
// 0 ... 8 in rows from top left), as PlaceBox lays it out.
PointReach ReachOf(double w, double h, int nCode, double dSymbol)
{
    PointReach r{-dSymbol, dSymbol, -dSymbol, dSymbol};
    if (w <= 0 || h <= 0)
        return r;
    if (nCode == 4)
        nCode = 7; // a centred label moves below the symbol
    switch (nCode % 3) {
    case 0:
        r.x0 -= w;
        break;
    case 1:
        r.x0 = std::min(r.x0, -w / 2);
        r.x1 = std::max(r.x1, w / 2);
        break;
    default:
        r.x1 += w;
        break;
    }
    switch (nCode / 3) {
    case 0:
        r.y0 -= h;
        break;
    case 1:
        r.y0 = std::min(r.y0, -h / 2);
        r.y1 = std::max(r.y1, h / 2);
        break;
    default:
        r.y1 += h;
        break;
    }
    return r;
}

// The labels a fit of the data makes room for. A label is measured only once some step of
// the fit could find it at an edge: until then a bound on its size, from the widths of its
// characters, says how far it may reach. The entry keeps the point's position, so that the
// rounds of the fit do not go back to the objects; its text is looked up again only to measure.
struct RoomEntry
{
    const CGeoPointObject* pObject = nullptr;
    const Gdiplus::Font* pFont = nullptr;
    double dLat = 0, dLon = 0;
    double w = 0, h = 0; // with the halo's growth; a bound until measured
    PointReach reach;    // of w and h round the point
    double u = 0, v = 0; // the point, from the window's centre
    PointKind kind = PointKind::Waypoint;
    int nCode = 0;
    bool bMeasured = false;
    bool bShown = false;
};

// An upper bound on a label's measured size, from the sizes of its characters measured one
// by one; false for texts whose layout the bound does not hold for (tabs, returns, characters
// that combine or are shaped with their neighbours), which are measured at once.
class LabelSizeBound
{
public:
    explicit LabelSizeBound(Gdiplus::Graphics* pGraphics) : m_pGraphics(pGraphics) {}
    bool Bound(const CString& strText, const Gdiplus::Font* pFont, double& w, double& h)
    {
        Table& table = TableOf(pFont);
        double dWidth = 0, dLineWidth = 0, dHeight = 0;
        int nLines = 1;
        const int nLength = strText.GetLength();
        const TCHAR* p = strText.GetString();
        for (int i = 0; i < nLength; ++i) {
            const TCHAR c = p[i];
            if (c == '\n') {
                ++nLines;
                dWidth = std::max(dWidth, dLineWidth);
                dLineWidth = 0;
                continue;
            }
            if (c < 0x20 || c >= kSimpleLimit)
                return false;
            Size& size = table.sizes[c];
            if (size.w < 0) {
                // A space alone, or at a text's end, may measure as nothing: it is measured
                // before a letter too.
                if (table.dReference < 0)
                    table.dReference = MeasureLabel(m_pGraphics, CString(_T("x")), pFont).Width;
                CString strPair(c);
                strPair += _T('x');
                const RectF rc = MeasureLabel(m_pGraphics, CString(c, 1), pFont);
                const RectF rcPair = MeasureLabel(m_pGraphics, strPair, pFont);
                size = {std::max(rc.Width, static_cast<REAL>(rcPair.Width - table.dReference)),
                        std::max(rc.Height, rcPair.Height)};
            }
            dLineWidth += size.w;
            dHeight = std::max(dHeight, static_cast<double>(size.h));
        }
        dWidth = std::max(dWidth, dLineWidth);
        // Kerning and hinting move a text by a little against its characters' own widths.
        w = dWidth * 1.25 + 2;
        h = nLines * dHeight * 1.25 + 2;
        return true;
    }

private:
    static constexpr TCHAR kSimpleLimit = 0x300;
    struct Size
    {
        REAL w = -1, h = -1;
    };
    struct Table
    {
        const Gdiplus::Font* pFont;
        std::vector<Size> sizes;
        double dReference = -1;
    };
    Table& TableOf(const Gdiplus::Font* pFont)
    {
        for (Table& table : m_tables)
            if (table.pFont == pFont)
                return table;
        return m_tables.emplace_back(Table{pFont, std::vector<Size>(kSimpleLimit), -1});
    }
    Gdiplus::Graphics* m_pGraphics;
    std::vector<Table> m_tables;
};

// Along one axis: the zoom factor (at most 1) that brings every reach within dRoom pixels
// round the centre, and the shift that then keeps them inside, as far as both can. Every point
// reaches at least its symbol round its position; only the points whose label can pass the
// outermost symbols at some zoom the search tries take part, and of those only the ones whose
// bound passes the reach already found are measured, widest first.
class AxisFit
{
    struct Taken;

public:
    static constexpr double kLeastZoom = 0.25; // labels wider than the window do not shrink the data to a dot

    // The lists one fit fills, kept for the next: the fits of a view take turns with them, so
    // that each does not grow its own lists again over fresh memory.
    struct Scratch
    {
        std::vector<Taken> order;
        std::vector<Taken*> pending, passing;
    };

    template <class Measure>
    AxisFit(std::vector<RoomEntry>& entries, bool bAcross, double dSymbol, Measure measure, Scratch& scratch)
        : m_entries(entries), m_bAcross(bAcross), m_dSymbol(dSymbol), m_measure(measure), m_order(scratch.order),
          m_pending(scratch.pending), m_passing(scratch.passing)
    {
        m_order.clear();
        for (const RoomEntry& e : entries) {
            if (!e.bShown)
                continue;
            m_dMin = std::min(m_dMin, At(e));
            m_dMax = std::max(m_dMax, At(e));
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            const RoomEntry& e = entries[i];
            if (!e.bShown)
                continue;
            const auto [dBefore, dAfter] = Reach(e);
            const double dLimit =
                std::max(Threshold(-dBefore - dSymbol, At(e) - m_dMin), Threshold(dAfter - dSymbol, m_dMax - At(e)));
            if (dLimit >= kLeastZoom * (1 - 1e-9))
                m_order.push_back({dLimit, i, At(e), dBefore, dAfter, 0, 0, e.bMeasured});
        }
        // Those that can matter at the full zoom are all taken at once; the others are put in
        // order only when the search zooms out.
        m_nAtFullZoom = static_cast<size_t>(
            std::partition(m_order.begin(), m_order.end(), [](const Taken& t) { return t.dLimit >= 1.0; }) -
            m_order.begin());
    }

    std::pair<double, double> Fit(double dRoom)
    {
        double z = 1.0;
        auto [lo, hi] = Envelope(z);
        if (hi - lo > 2 * dRoom) {
            double zLow = kLeastZoom, zHigh = 1.0;
            for (int i = 0; i < 40; ++i) {
                const double zMid = (zLow + zHigh) / 2;
                const auto [l, h] = Envelope(zMid);
                (h - l > 2 * dRoom ? zHigh : zLow) = zMid;
            }
            z = zLow;
            std::tie(lo, hi) = Envelope(z);
        }
        double dShift = 0;
        if (hi - lo > 2 * dRoom)
            dShift = -(lo + hi) / 2;
        else if (lo < -dRoom)
            dShift = -dRoom - lo;
        else if (hi > dRoom)
            dShift = dRoom - hi;
        return {z, dShift};
    }

private:
    struct Taken
    {
        double dLimit; // the greatest zoom at which the point can matter
        size_t nEntry;
        // The entry's position and whether its label is measured, kept here so that each step
        // of the search reads its candidates one after the other instead of all the entries.
        double dAt;
        double dBefore, dAfter; // how far its label reaches from its point, or a bound of that
        double lo, hi;          // its reach at the zoom looked at
        bool bMeasured;
    };
    double At(const RoomEntry& e) const { return m_bAcross ? e.u : e.v; }
    // How far before and after its point a label reaches along the axis.
    std::pair<double, double> Reach(const RoomEntry& e) const
    {
        return m_bAcross ? std::pair{e.reach.x0, e.reach.x1} : std::pair{e.reach.y0, e.reach.y1};
    }
    // The greatest zoom below which a label reaching dReach beyond its symbol can pass the
    // outermost bare position, dDistance away from it.
    static double Threshold(double dReach, double dDistance)
    {
        if (dReach <= 0)
            return 0;
        return dDistance > 0 ? dReach / dDistance * (1 + 1e-9) : 1e300;
    }
    std::pair<double, double> Envelope(double z)
    {
        if (z < 1.0 && !m_bSorted) {
            std::sort(m_order.begin() + static_cast<std::ptrdiff_t>(m_nAtFullZoom), m_order.end(),
                      [](const Taken& a, const Taken& b) { return a.dLimit > b.dLimit; });
            m_bSorted = true;
        }
        m_nTaken = std::max(m_nTaken, m_nAtFullZoom);
        while (m_bSorted && m_nTaken < m_order.size() && m_order[m_nTaken].dLimit >= z)
            ++m_nTaken;
        double lo = z * m_dMin - m_dSymbol, hi = z * m_dMax + m_dSymbol;
        m_pending.clear();
        for (size_t k = 0; k < m_nTaken; ++k) {
            Taken& t = m_order[k];
            const double p = z * t.dAt;
            t.lo = p + t.dBefore;
            t.hi = p + t.dAfter;
            if (t.bMeasured) {
                lo = std::min(lo, t.lo);
                hi = std::max(hi, t.hi);
            } else {
                m_pending.push_back(&t);
            }
        }
        // A bound within the reach found leaves its label out; the labels whose bounds pass it
        // are measured from the widest on, until the bounds left stay within.
        const auto widen = [&](bool bHigh) {
            std::vector<Taken*>& passing = m_passing;
            passing.clear();
            for (Taken* t : m_pending)
                if (bHigh ? t->hi > hi : t->lo < lo)
                    passing.push_back(t);
            std::sort(passing.begin(), passing.end(),
                      [&](const Taken* a, const Taken* b) { return bHigh ? a->hi > b->hi : a->lo < b->lo; });
            for (Taken* t : passing) {
                if (bHigh ? t->hi <= hi : t->lo >= lo)
                    break;
                if (!t->bMeasured) {
                    RoomEntry& e = m_entries[t->nEntry];
                    m_measure(e);
                    t->bMeasured = true;
                    std::tie(t->dBefore, t->dAfter) = Reach(e);
                    t->lo = z * t->dAt + t->dBefore;
                    t->hi = z * t->dAt + t->dAfter;
                }
                lo = std::min(lo, t->lo);
                hi = std::max(hi, t->hi);
            }
        };
        widen(true);
        widen(false);
        // A label measured for one side may now reach past the other.
        for (Taken* t : m_pending)
            if (t->bMeasured) {
                lo = std::min(lo, t->lo);
                hi = std::max(hi, t->hi);
            }
        return {lo, hi};
    }

    std::vector<RoomEntry>& m_entries;
    bool m_bAcross;
    double m_dSymbol;
    std::function<void(RoomEntry&)> m_measure;
    double m_dMin = 1e300, m_dMax = -1e300;
    std::vector<Taken>& m_order;
    size_t m_nAtFullZoom = 0;
    bool m_bSorted = false;
    size_t m_nTaken = 0;
    std::vector<Taken*>& m_pending;
    std::vector<Taken*>& m_passing;
};

} // namespace

void CMapView::KeepPointLabelsInside(double dSouth, double dWest, double dNorth, double dEast)
{
    CTerraDoc* pDoc = GetTerraDoc();
    const double W = 2.0 * m_nScreenCenterX, H = 2.0 * m_nScreenCenterY;
    // A turned map turns its labels with it: the boxes below would not say where they go.
    if (!pDoc || W <= 0 || H <= 0 || m_dRotation != 0)
        return;
    CreateMapGlobals();
    if (!m_apLabelFonts[kCalloutSizeCode])
        CreateLabelFonts();
    const int nText = MapPreference(&CPreferences::m_MapText, _T("Map"), _T("Text"), 1);
    const int nDefaultCode =
        MapPreference(&CPreferences::m_MapDefaultTextAlignment, _T("Map"), _T("Default Text Alignment"), 5);
    Gdiplus::Bitmap scratch(1, 1);
    Gdiplus::Graphics graphics(&scratch);
    const bool bSymbols = MapPreference(&CPreferences::m_MapSymbol, _T("Map"), _T("Symbol"), 1) != 0;
    const double dSymbol = (bSymbols ? 12 : 2) * m_dDpiScale;
    // The room a label's halo or box takes beyond its measured text.
    constexpr double kLabelGrowth = 1.15;
    // The grid's labels take a strip of 11 pixels along each edge; a little more keeps clear of them.
    const double dPad = 16 * m_dDpiScale;
    const double dSpan = dEast - dWest;
    const auto inBox = [&](double dLat, double dLon) {
        double dOffset = dLon - dWest;
        if (dOffset < 0)
            dOffset += 360;
        return dLat >= dSouth && dLat <= dNorth && dOffset <= dSpan;
    };

    const auto measureText = [&](RoomEntry& e, const CString& strText) {
        const RectF rc = MeasureLabel(&graphics, strText, e.pFont);
        e.w = rc.Width * kLabelGrowth;
        e.h = rc.Height * kLabelGrowth;
        e.reach = ReachOf(e.w, e.h, e.nCode, dSymbol);
        e.bMeasured = true;
    };
    const auto measure = [&](RoomEntry& e) { measureText(e, LabelText(pDoc, e.pObject, e.kind, nText)); };
    LabelSizeBound bound(&graphics);
    std::vector<RoomEntry> entries;
    entries.reserve(static_cast<size_t>((pDoc->m_pWaypointList ? pDoc->m_pWaypointList->GetCount() : 0) +
                                        (pDoc->m_pGeocacheList ? pDoc->m_pGeocacheList->GetCount() : 0)));
    auto add = [&](const CGeoPointObject* pObject, PointKind kind, const Gdiplus::Font* pFont, int nCode) {
        const double dLat = pObject->GetLatitude(), dLon = pObject->GetLongitude();
        if (!inBox(dLat, dLon))
            return;
        const CString strText = nText && pFont ? LabelText(pDoc, pObject, kind, nText) : CString();
        // A bare position needs no room beyond the box's own margin.
        if (!bSymbols && strText.IsEmpty())
            return;
        RoomEntry& e = entries.emplace_back();
        e.pObject = pObject;
        e.pFont = pFont;
        e.dLat = dLat;
        e.dLon = dLon;
        e.kind = kind;
        e.nCode = nCode >= 9 ? nDefaultCode : nCode;
        if (strText.IsEmpty() || !pFont) {
            e.bMeasured = true;
        } else if (!m_bMeasureEveryLabel && bound.Bound(strText, pFont, e.w, e.h)) {
            e.w *= kLabelGrowth;
            e.h *= kLabelGrowth;
        } else {
            measureText(e, strText);
        }
        e.reach = ReachOf(e.w, e.h, e.nCode, dSymbol);
    };
    if (pDoc->m_pWaypointList)
        for (POSITION pos = pDoc->m_pWaypointList->GetHeadPosition(); pos;) {
            CWaypoint* pWaypoint = pDoc->m_pWaypointList->GetNext(pos);
            if (pWaypoint->GetIndex() != -1)
                add(pWaypoint, PointKind::Waypoint, LabelFontOf(m_apLabelFonts, pWaypoint->GetImportance()),
                    pWaypoint->m_nLabelAlignment);
        }
    if (pDoc->m_pGeocacheList)
        for (POSITION pos = pDoc->m_pGeocacheList->GetHeadPosition(); pos;)
            add(pDoc->m_pGeocacheList->GetNext(pos), PointKind::Geocache, m_apLabelFonts[kCalloutSizeCode],
                kCalloutPlacement);

    // Each fit below is done with before the next is made: they share these lists.
    AxisFit::Scratch fitLists;
    fitLists.order.reserve(entries.size());
    // Two rounds: the screen follows the projection, which is only nearly linear round the centre.
    for (int nRound = 0; nRound < 2; ++nRound) {
        bool bAny = false;
        for (RoomEntry& e : entries) {
            double x = 0, y = 0;
            CString strError;
            e.bShown = LatLonToScreen(e.dLat, e.dLon, x, y, strError);
            e.u = x - W / 2;
            e.v = y - H / 2;
            bAny = bAny || e.bShown;
        }
        if (!bAny)
            return;
        // The tile maps show whole tile levels: zooming out for a label would halve the data, so
        // there the map only moves.
        const double z = GetMapType() != MAP_TYPE_WHITE
                             ? 1.0
                             : std::min(AxisFit(entries, true, dSymbol, measure, fitLists).Fit(W / 2 - dPad).first,
                                        AxisFit(entries, false, dSymbol, measure, fitLists).Fit(H / 2 - dPad).first);
        // The shifts that keep everything inside at the zoom both axes take.
        for (RoomEntry& e : entries) {
            e.u *= z;
            e.v *= z;
        }
        const double dMoveX = AxisFit(entries, true, dSymbol, measure, fitLists).Fit(W / 2 - dPad).second;
        const double dMoveY = AxisFit(entries, false, dSymbol, measure, fitLists).Fit(H / 2 - dPad).second;
        if (z == 1.0 && dMoveX == 0 && dMoveY == 0)
            break;
        double dLat = 0, dLon = 0;
        CString strError;
        if (!ScreenToLatLon(W / 2 - dMoveX / z, H / 2 - dMoveY / z, dLat, dLon, strError) ||
            !SetCenter(dLat, dLon, strError, kSourceFile, __LINE__))
            return;
        if (z < 1.0)
            SetScale(GetScale() / z);
    }
    InvalidateMap();
}
