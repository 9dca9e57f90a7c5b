#pragma once
// A document with a plain map of 200 x 200 pixels centred on 0, 0 at 0.01 degree per pixel,
// lines put on its screen in pixel positions, the line layers drawn in the paint's order on
// a bitmap, and pixel checks with a tolerance.

#include "document/DocumentTestSupport.h"
#include "gdiplus/Gdiplus.h"
#include "mapview/MapView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

struct LineCanvas
{
    explicit LineCanvas(Gdiplus::ARGB background = 0xFFFFFFFF)
        : background(background), bitmap(kSide, kSide, Gdiplus::PixelFormat32bppARGB), graphics(&bitmap)
    {
        graphics.Clear(Gdiplus::Color(background));
    }
    Gdiplus::ARGB At(int x, int y) const
    {
        Gdiplus::Color c;
        bitmap.GetPixel(x, y, &c);
        return c.GetValue();
    }
    static constexpr int kSide = 200;
    Gdiplus::ARGB background;
    Gdiplus::Bitmap bitmap;
    Gdiplus::Graphics graphics;
};

// Each channel within the tolerance.
inline bool NearWithin(Gdiplus::ARGB a, Gdiplus::ARGB b, int nTolerance)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > nTolerance)
            return false;
    return true;
}
inline bool Near(Gdiplus::ARGB a, Gdiplus::ARGB b)
{
    return NearWithin(a, b, 24);
}

// What the white over which the selection highlight (magenta at 3/5) lies looks like.
constexpr Gdiplus::ARGB kHighlightOnWhite = 0xFFFF66FF;

class LineLayersTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        map = std::make_unique<CMapView>();
        map->SetScreenCenter(100, 100);
        CString strError;
        ASSERT_TRUE(map->SetCenter(0, 0, strError, __FILE__, __LINE__));
        map->SetScale(0.01);
        ASSERT_TRUE(map->UpdateBounds(Gdiplus::RectF(0, 0, 200, 200), strError));
        map->m_dMetersPerPixel = map->GetMetersPerPixel();
        map->m_bPlainBackground = 1;
    }
    void TearDown() override
    {
        map.reset();
        tracks.clear();
        shapes.clear();
        DocumentTest::TearDown();
    }

    std::pair<double, double> LatLonAt(double x, double y)
    {
        double dLat = 0, dLon = 0;
        CString strError;
        EXPECT_TRUE(map->ScreenToLatLon(x, y, dLat, dLon, strError));
        return {dLat, dLon};
    }
    // A style of the document, drawn as a solid line of about 3.8 pixels per unit of width.
    CTrackStyle* AddTrackStyle(LPCTSTR pszName, Gdiplus::ARGB color, float fWidth, bool bCased, int nFillPattern = 0,
                               uint8_t nFillOpacity = 255, Gdiplus::ARGB fillColor = 0)
    {
        auto* pStyle = new CTrackStyle();
        pStyle->SetName(pszName);
        pStyle->SetColor(color);
        pStyle->SetWidth(fWidth);
        pStyle->SetFillPattern(nFillPattern);
        pStyle->SetCased(bCased);
        pStyle->SetFillOpacity(nFillOpacity);
        if (fillColor)
            pStyle->SetFillColor(fillColor);
        EXPECT_TRUE(doc.AddTrackStyle(pStyle));
        return doc.FindTrackStyle(pszName);
    }
    // Segments of screen points; a new segment starts at each inner list.
    CTrack* MakeTrack(LPCTSTR pszType, const std::vector<std::vector<std::pair<double, double>>>& segments,
                      int32_t nColor = kNoOwnColor)
    {
        auto* pTrack = new CTrack(_T("T"), CString(), pszType, _T("T"), nColor);
        tracks.emplace_back(pTrack);
        CString strError;
        for (const auto& segment : segments) {
            bool bNewSegment = pTrack->GetPointCount() > 0;
            for (const auto& [x, y] : segment) {
                const auto [dLat, dLon] = LatLonAt(x, y);
                EXPECT_TRUE(pTrack->AddPoint(nullptr, 0,
                                             new CTrackpoint(pTrack, dLat, dLon, 1e25, 1e25, 1e25, 1e25, 0, 0),
                                             bNewSegment, 0, false, strError));
                bNewSegment = false;
            }
        }
        pTrack->UpdateStatsEntireTrack(__LINE__, true);
        return pTrack;
    }
    CShape* MakeShape(LPCTSTR pszType, const std::vector<std::pair<double, double>>& points)
    {
        auto* pShape = new CShape(pszType, _T("S"), CString(), kNoOwnColor);
        shapes.emplace_back(pShape);
        CString strError;
        for (const auto& [x, y] : points) {
            const auto [dLat, dLon] = LatLonAt(x, y);
            EXPECT_TRUE(
                pShape->AddPoint(nullptr, 0, new CShapepoint(pShape, dLat, dLon, 1e25), false, 0, false, strError));
        }
        pShape->UpdateStatsEntireTrack(__LINE__, true);
        return pShape;
    }
    // As the collection does: each object at the head, so the passes meet them in the order shown.
    void Show(CTrack* pTrack)
    {
        (pTrack->IsFilled(&doc) ? map->m_listOnscreenFilledTracks : map->m_listOnscreenLineTracks).AddHead(pTrack);
    }
    void Show(CShape* pShape)
    {
        (pShape->IsFilled(&doc) ? map->m_listOnscreenFilledShapes : map->m_listOnscreenLineShapes).AddHead(pShape);
    }
    void Show(CRoute* pRoute) { map->m_listOnscreenRoutes.AddHead(pRoute); }

    // A third of a pixel in latitude and longitude, as the paint hands the shape passes.
    std::pair<double, double> ThirdOfAPixel()
    {
        const auto [dLat0, dLon0] = LatLonAt(100, 100);
        const auto [dLat1, dLon1] = LatLonAt(101, 101);
        return {std::abs(dLat1 - dLat0) / 3, std::abs(dLon1 - dLon0) / 3};
    }

    // The line layers in the paint's order: fills, then every casing, then every line; within
    // each, shapes, tracks and routes, unselected before selected.
    void DrawLineLayers(LineCanvas& canvas)
    {
        Gdiplus::Graphics* g = &canvas.graphics;
        const Gdiplus::RectF area(0, 0, 200, 200);
        const double S = 24000;
        const auto [dLat3, dLon3] = ThirdOfAPixel();
        map->m_pStyleCache = nullptr;
        map->m_strStyleCacheType = _T("No Type Match");
        map->FillShapes(&map->m_listOnscreenFilledShapes, false, g, &doc, &area, S, 0, 0, dLat3, dLon3, 0, 0, false, 0,
                        0, 0);
        map->FillTracks(&map->m_listOnscreenFilledTracks, false, g, &doc, &area, S, 0, 0, 0, 0, false, 0, 0, 0);
        map->FillRoutes(false, g, &doc, &area, S, 0, 0);
        for (int nMode : {1, 2}) {
            for (auto* pList : {&map->m_listOnscreenFilledShapes, &map->m_listOnscreenLineShapes})
                for (int nPass : {0, 1})
                    map->DrawShapes(pList, false, g, &doc, &area, S, 0, 0, dLat3, dLon3, nMode, 0, 2, 0, 0, false, 0, 0,
                                    0, nPass);
            for (auto* pList : {&map->m_listOnscreenFilledTracks, &map->m_listOnscreenLineTracks})
                for (int nPass : {0, 1})
                    map->DrawTracks(pList, false, g, &doc, &area, S, 0, 0, nMode, 0, 2, 0, 0, false, 0, 0, 0, nPass);
            for (int nPass : {0, 1})
                map->DrawRoutes(false, g, &doc, &area, S, 0, 0, nMode, 0, 2, nullptr, nPass);
        }
    }

    std::unique_ptr<CMapView> map;
    std::vector<std::unique_ptr<CTrack>> tracks;
    std::vector<std::unique_ptr<CShape>> shapes;
};
