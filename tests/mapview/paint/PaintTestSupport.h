/*
 * Lets a test run CMapView::DoDraw against a bitmap and then check which steps ran, in which order
 * and with which arguments. PaintTest registers the view with the document, and its Paint empties
 * the call list and hands the canvas DC to DoDraw; the overridden steps then append a text to that
 * list instead of drawing. Some collectors also fill the inherited on-screen lists from counts and
 * pointers set by the test beforehand. Coordinate conversion, recentring and the initial zoom
 * still reach CMapView, with hooks to refuse, throw or count.
 */
#pragma once
// A map view that records the layer and overlay calls of its paint, and a memory DC to paint
// it on without any window.

#include "afx/AfxDC.h"
#include "afx/AfxDCWindow.h"
#include "afx/AfxGdi.h"
#include "document/DocumentTestSupport.h"
#include "mapview/MapView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A 32-bit bitmap selected into a memory DC, filled with one colour.
struct MemoryCanvas
{
    MemoryCanvas(int nWidth, int nHeight, COLORREF crFill = RGB(10, 20, 30)) : width(nWidth), height(nHeight)
    {
        // A null window gives the DC of the whole screen. The bitmap is made compatible with this
        // DC and not with the new memory DC, which starts with a monochrome bitmap and would yield
        // another one.
        CClientDC screen(nullptr);
        dc.CreateCompatibleDC(&screen);
        bitmap.CreateCompatibleBitmap(&screen, nWidth, nHeight);
        // The bitmap selected before is kept, because the destructor has to put it back.
        pOld = dc.SelectObject(&bitmap);
        // A known colour everywhere lets Count tell untouched pixels from painted ones.
        dc.FillSolidRect(0, 0, nWidth, nHeight, crFill);
    }
    // Members die in reverse order, so bitmap goes before dc. GDI does not delete a bitmap that is
    // still selected into a DC, hence the old one is selected back first.
    ~MemoryCanvas() { dc.SelectObject(pOld); }
    // Counts exact matches only: a pixel blended by antialiasing differs from cr and is left out.
    // Each comparison adds 0 or 1 to the sum.
    int Count(COLORREF cr) const
    {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                n += dc.GetPixel(x, y) == cr;
        return n;
    }
    Gdiplus::RectF Area() const
    {
        return Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(width), static_cast<Gdiplus::REAL>(height));
    }

    int width, height;
    CDC dc;
    CBitmap bitmap;
    CBitmap* pOld = nullptr;
};

class CRecordingMapView : public CMapView
{
public:
    // One text per recorded step, in call order. Tests compare these texts, so changing the
    // wording in an override changes what they must expect.
    std::vector<std::string> calls;
    // Runs inside the background step, the first layer call of a paint.
    std::function<void(Gdiplus::Graphics*)> onBackground;
    // Positions the collectors put on screen, per kind.
    int nWaypoints = 0, nNotes = 0;
    // Has to be set before nWaypoints is raised above 0, or the collector adds null pointers to
    // the list. The same holds for pNote and nNotes.
    CWaypoint* pWaypoint = nullptr;
    CNote* pNote = nullptr;
    // The left edge of the window is refused while the centre lies east of this longitude.
    double dRefuseEastOf = 1000.0;
    bool bRefuseEverywhere = false;
    bool bRefuseAboveTheWindow = false;
    // The areas and quality the layers received.
    Gdiplus::RectF rcMapArea, rcFooter, rcOverlay, rcPage;
    // Stays invalid until FillShapes runs, which tells "not called" from a real smoothing mode.
    Gdiplus::SmoothingMode nFillSmoothing = Gdiplus::SmoothingModeInvalid;
    // The calls made while the graphics carried a rotation.
    std::vector<std::string> rotatedCalls;
    // Any transform other than identity counts, so a mere shift or scaling of the graphics is
    // noted as well.
    void NoteRotation(Gdiplus::Graphics* g, const std::string& strCall)
    {
        Gdiplus::Matrix transform;
        g->GetTransform(&transform);
        if (!transform.IsIdentity())
            rotatedCalls.push_back(strCall);
    }

    bool ScreenToLatLon(double x, double y, double& dLat, double& dLon, CString& strError) override
    {
        double dCenterLat = 0, dCenterLon = 0;
        GetCenter(dCenterLat, dCenterLon);
        // With dRefuseEastOf at 15 and the centre at longitude 20, x = 0 is refused and x = 1
        // passes; once the centre is at 15 or further west, x = 0 passes too. The default of 1000
        // exceeds any longitude and so refuses nothing. A refusal sets strError and leaves dLat
        // and dLon untouched.
        if (bRefuseEverywhere || (dCenterLon > dRefuseEastOf && x <= 0) || (bRefuseAboveTheWindow && y < 0)) {
            strError = _T("unreachable");
            return false;
        }
        return CMapView::ScreenToLatLon(x, y, dLat, dLon, strError);
    }

    int nInitialZooms = 0;
    bool DoInitialUpdateZoom() override
    {
        // Counted before the base call, so an attempt that returns false is included.
        ++nInitialZooms;
        return CMapView::DoInitialUpdateZoom();
    }

    // Runs at every recentring, before it; a test throws from it.
    std::function<void()> onSetCenter;
    bool SetCenter(double dLat, double dLon, CString& strError, LPCSTR pszSourceFile, int nLine) override
    {
        // Calling an empty std::function throws, and PaintTest::SetUp recentres before a test can
        // set the hook. If the hook throws, the base call is skipped and the centre stays as it
        // was.
        if (onSetCenter)
            onSetCenter();
        return CMapView::SetCenter(dLat, dLon, strError, pszSourceFile, nLine);
    }

    void DrawMapIfOnline(bool, Gdiplus::Graphics* g, CTerraDoc*, const Gdiplus::RectF*, bool, bool, CString&) override
    {
        calls.push_back("background");
        if (onBackground)
            onBackground(g);
    }
    // Adds the same pointer nWaypoints times and does not empty the list first.
    void GetOnscreenWaypoints(CTerraDoc*) override
    {
        calls.push_back("collect waypoints");
        for (int i = 0; i < nWaypoints; ++i)
            m_listOnscreenWaypoints.AddTail(pWaypoint);
    }
    void GetOnscreenNotes(CTerraDoc*) override
    {
        calls.push_back("collect notes");
        for (int i = 0; i < nNotes; ++i)
            m_listOnscreenNotes.AddTail(pNote);
    }
    // This collector and the four after it only record the call and add nothing to their lists.
    void GetOnscreenPhotos(CTerraDoc*) override { calls.push_back("collect photos"); }
    void GetOnscreenGeocaches(CTerraDoc*) override { calls.push_back("collect geocaches"); }
    void GetOnscreenRoutes(CTerraDoc*) override { calls.push_back("collect routes"); }
    void GetOnscreenTracks(CTerraDoc*) override { calls.push_back("collect tracks"); }
    void GetOnscreenShapes(CTerraDoc*) override { calls.push_back("collect shapes"); }
    void ClearSelectionTags() override { calls.push_back("clear tags"); }

    // Identifies the list by its address, not its contents, so an empty list is still named
    // correctly. A "?" in a recorded text means some other list was passed.
    std::string TrackList(const void* pList) const
    {
        return pList == &m_listOnscreenFilledTracks ? "filled" : pList == &m_listOnscreenLineTracks ? "line" : "?";
    }
    std::string ShapeList(const void* pList) const
    {
        return pList == &m_listOnscreenFilledShapes ? "filled" : pList == &m_listOnscreenLineShapes ? "line" : "?";
    }
    // A null label list stands for the symbol pass, where bSelectedOnly is ignored. DrawWaypoints
    // thus records "waypoints symbols" for null and "waypoints labels selected" for a list with
    // bSelectedOnly true.
    static std::string Labels(CPtrList* pLabels, bool bSelectedOnly)
    {
        return pLabels ? (bSelectedOnly ? " labels selected" : " labels unselected") : " symbols";
    }

    void FillShapes(CTypedPtrList<CPtrList, CShape*>* pList, bool, Gdiplus::Graphics* g, CTerraDoc*,
                    const Gdiplus::RectF* pArea, double, double, double, double, double, int, int, bool, double, double,
                    double) override
    {
        calls.push_back("fill shapes " + ShapeList(pList));
        // Copied by value, so the test can read it after DoDraw has returned; a later call
        // overwrites it.
        rcMapArea = *pArea;
        nFillSmoothing = g->GetSmoothingMode();
    }
    void FillTracks(CTypedPtrList<CPtrList, CTrack*>* pList, bool, Gdiplus::Graphics*, CTerraDoc*,
                    const Gdiplus::RectF*, double, double, double, int, int, bool, double, double, double) override
    {
        calls.push_back("fill tracks " + TrackList(pList));
    }
    void FillRoutes(bool, Gdiplus::Graphics*, CTerraDoc*, const Gdiplus::RectF*, double, double, double) override
    {
        calls.push_back("fill routes");
    }
    void DrawShapes(CTypedPtrList<CPtrList, CShape*>* pList, bool bRotated, Gdiplus::Graphics* g, CTerraDoc*,
                    const Gdiplus::RectF*, double, double, double, double, double, int nMode, uint16_t nShadow,
                    uint16_t nBackground, int, int, bool, double, double, double, int nPass) override
    {
        calls.push_back("shapes " + ShapeList(pList) + Args(bRotated, nMode, nShadow, nBackground, nPass));
        NoteRotation(g, "shapes");
    }
    void DrawTracks(CTypedPtrList<CPtrList, CTrack*>* pList, bool bRotated, Gdiplus::Graphics*, CTerraDoc*,
                    const Gdiplus::RectF*, double, double, double, int nMode, uint16_t nShadow, uint16_t nBackground,
                    int, int, bool, double, double, double, int nPass) override
    {
        calls.push_back("tracks " + TrackList(pList) + Args(bRotated, nMode, nShadow, nBackground, nPass));
    }
    void DrawRoutes(bool bRotated, Gdiplus::Graphics*, CTerraDoc*, const Gdiplus::RectF*, double, double, double,
                    int nMode, uint16_t nShadow, uint16_t nBackground, void*, int nPass) override
    {
        calls.push_back("routes" + Args(bRotated, nMode, nShadow, nBackground, nPass));
    }
    // Mode 2, pass 1, rotated, with shadow 0 and background 2 gives " mode 2 pass 1 rotated". Any
    // other shadow or background appends a further text, so a comparison with the plain one fails
    // without each test checking those two values.
    static std::string Args(bool bRotated, int nMode, int nShadow, int nBackground, int nPass)
    {
        return " mode " + std::to_string(nMode) + " pass " + std::to_string(nPass) + (bRotated ? " rotated" : "") +
               (nShadow == 0 && nBackground == 2 ? "" : " bad shadow/background");
    }

    void DrawWaypoints(bool, Gdiplus::Graphics*, CTerraDoc*, const Gdiplus::RectF*, bool, bool, uint16_t, uint16_t,
                       CPtrList* pLabels, bool bSelectedOnly) override
    {
        calls.push_back("waypoints" + Labels(pLabels, bSelectedOnly));
    }
    void DrawNotes(bool, Gdiplus::Graphics*, CTerraDoc*, const Gdiplus::RectF*, bool, bool, uint16_t, uint16_t,
                   CPtrList* pLabels, bool bSelectedOnly) override
    {
        calls.push_back("notes" + Labels(pLabels, bSelectedOnly));
    }
    void DrawPhotos(bool, Gdiplus::Graphics*, CTerraDoc*, const Gdiplus::RectF*, double, bool, bool, uint16_t, uint16_t,
                    CPtrList* pLabels, bool bSelectedOnly) override
    {
        calls.push_back("photos" + Labels(pLabels, bSelectedOnly));
    }
    void DrawGeocaches(bool, Gdiplus::Graphics*, CTerraDoc*, const Gdiplus::RectF*, bool, bool, uint16_t, uint16_t,
                       CPtrList* pLabels, bool bSelectedOnly) override
    {
        calls.push_back("geocaches" + Labels(pLabels, bSelectedOnly));
    }
    bool DrawGrid(bool, Gdiplus::Graphics* g, CTerraDoc*, const Gdiplus::RectF*, bool, CProjection*) override
    {
        calls.push_back("grid");
        NoteRotation(g, "grid");
        return true;
    }
    // Returns 0.0 whatever the first argument is, as do the north arrow and the basemap notice.
    double DrawUSNG(double, bool, Gdiplus::Graphics*, CTerraDoc*, const Gdiplus::RectF* pArea, CCoordinateFormat*, bool,
                    double) override
    {
        calls.push_back("usng legend");
        rcOverlay = *pArea;
        return 0.0;
    }
    double DrawNorthArrow(double, bool, Gdiplus::Graphics*, CTerraDoc*, const Gdiplus::RectF*, CProjection*, bool,
                          double) override
    {
        calls.push_back("north arrow");
        return 0.0;
    }
    double DrawBasemapWarning(double, bool, Gdiplus::Graphics*, const Gdiplus::RectF*, bool bPrinting,
                              const CString&) override
    {
        // The printing flag becomes part of the text, so a test can tell the two cases apart.
        calls.push_back(bPrinting ? "basemap notice printed" : "basemap notice");
        return 0.0;
    }
    void DrawGridLabels(bool, Gdiplus::Graphics*, CTerraDoc*, const Gdiplus::RectF* pPage, const Gdiplus::RectF*,
                        CProjection*, bool) override
    {
        calls.push_back("grid labels");
        rcPage = *pPage;
    }
    void DrawScaleBar(bool, Gdiplus::Graphics* g, CTerraDoc*, const Gdiplus::RectF* pFooter, CCoordinateFormat*, bool,
                      double) override
    {
        calls.push_back("scale bar");
        NoteRotation(g, "scale bar");
        rcFooter = *pFooter;
    }
    void DrawActivePoint(bool, Gdiplus::Graphics* g, CTerraDoc*, const Gdiplus::RectF*) override
    {
        calls.push_back("measure tool");
        NoteRotation(g, "measure tool");
    }
    void DrawPrintArea(bool, Gdiplus::Graphics* g, CTerraDoc*, const Gdiplus::RectF*) override
    {
        calls.push_back("print area");
        NoteRotation(g, "print area");
    }
    void DrawStatusText(bool, Gdiplus::Graphics* g, CTerraDoc*) override
    {
        calls.push_back("status text");
        NoteRotation(g, "status text");
    }

    // Compares whole texts: "grid" does not match "grid labels", and a track call needs its list,
    // mode and pass spelled out.
    bool Called(const std::string& strCall) const
    {
        for (const std::string& call : calls)
            if (call == strCall)
                return true;
        return false;
    }
};

// A document with a recording map view of 400 x 300 pixels on the plain map.
class PaintTest : public DocumentTest
{
protected:
    // No window is created, so the screen centre is set by hand to the middle of 400 x 300. The
    // map centre is latitude 10, longitude 20, which means dRefuseEastOf takes effect only below
    // 20.
    void SetUp() override
    {
        DocumentTest::SetUp();
        map = std::make_unique<CRecordingMapView>();
        doc.AddView(map.get());
        map->SetScreenCenter(200, 150);
        CString strError;
        ASSERT_TRUE(map->SetCenter(10, 20, strError, __FILE__, __LINE__));
        map->SetScale(1e-3);
    }
    void TearDown() override
    {
        // The document must let go of the view before reset destroys it, and both happen before
        // the base class tears down.
        doc.RemoveView(map.get());
        map.reset();
        DocumentTest::TearDown();
    }
    // Use a canvas of 400 x 300 to keep the map centre in the middle of the area. The printing
    // flag is passed on twice as it is and once inverted, as the last argument.
    void Paint(MemoryCanvas& canvas, bool bPrinting = false)
    {
        Gdiplus::RectF area = canvas.Area();
        // Only this list starts afresh; rotatedCalls, nInitialZooms and the stored rectangles
        // carry over from an earlier paint in the same test.
        map->calls.clear();
        map->DoDraw(&canvas.dc, &doc, &area, bPrinting, true, true, bPrinting, !bPrinting);
    }

    // Owned by the fixture: without a window, no window's end deletes the view.
    std::unique_ptr<CRecordingMapView> map;
};
