/*
 * Gives each test a fresh document, view and white canvas, and turns lines given in screen pixels
 * into map objects that should be drawn at those pixels. SetUp fixes the centre and scale first,
 * because At runs the view's projection backwards to find the position of each point. Tracks and
 * shapes are built on their own and returned to the caller, while routes and their waypoints are
 * entered in the document. After drawing, Spread and Inked read the canvas back, and Placed holds
 * the label boxes a paint leaves behind.
 */
#pragma once
// A plain-map view over a small picture, with the label font pinned to one installed face
// so that text measures the same on every machine, and pixel probes for the checks.

#include "afx/AfxConv.h"
#include "common/ObjectDoubles.h"
#include "document/TerraDoc.h"
#include "foundation/Preferences.h"
#include "gdiplus/Gdiplus.h"
#include "mapview/MapGlobals.h"
#include "mapview/MapLabels.h"
#include "mapview/MapView.h"
#include "mapview/labels/LabelCanvas.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Shapepoint.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"
#include "styles/RouteStyle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

constexpr Gdiplus::ARGB kWhite = 0xFFFFFFFF;
constexpr Gdiplus::ARGB kBlack = 0xFF000000;
constexpr Gdiplus::ARGB kYellow = 0xFFFFFF00;

// The bounds of the pixels that match, and how many there are.
struct PixelSpread
{
    int n = 0;
    // With no match the minima stay huge and the maxima -1, and both centres return -1, so check n
    // before using the bounds.
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    double sumX = 0, sumY = 0;
    double CentreX() const { return n ? sumX / n : -1; }
    double CentreY() const { return n ? sumY / n : -1; }
};

class LineLabelFixture : public ::testing::Test
{
protected:
    static constexpr int kSide = 400;
    static constexpr double kCenterLat = 45.0;
    static constexpr double kCenterLon = 7.0;

    void SetUp() override
    {
        CreateMapGlobals();
        // Static because the global pointer set below outlives the test object.
        static const Gdiplus::FontFamily pinned(u"DejaVu Sans");
        ASSERT_TRUE(pinned.IsAvailable());
        // Assigned after CreateMapGlobals, so that nothing done there can replace the pinned face.
        g_pLabelFontFamily = &pinned;
        view.m_nScreenCenterX = kSide / 2;
        view.m_nScreenCenterY = kSide / 2;
        CString strError;
        ASSERT_TRUE(view.SetCenter(kCenterLat, kCenterLon, strError, __FILE__, __LINE__));
        view.SetScale(1e-5);
        view.m_dMetersPerPixel = view.ComputeMetersPerPixel();
        // The bounds take in the whole world, so no point counts as out of view until a test
        // narrows one of them.
        view.m_dBoundsSouth = -90;
        view.m_dBoundsNorth = 90;
        view.m_dBoundsWest = -180;
        view.m_dBoundsEast = 180;
        canvas.graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    }
    void TearDown() override
    {
        // Settings are kept outside the fixture, so a value one test writes, such as a "Text" of
        // 0, would otherwise carry over to the next.
        SetSettingInt(_T("Map"), _T("Hide Overlapping Text"), 1);
        SetSettingInt(_T("Map"), _T("Text"), 1);
    }

    // The position of a screen point of the view.
    void At(double x, double y, double& dLat, double& dLon)
    {
        CString strError;
        // ASSERT_TRUE needs a function returning void, hence the reference parameters. On failure
        // it leaves only At; the caller goes on with whatever its variables hold.
        ASSERT_TRUE(view.ScreenToLatLon(x, y, dLat, dLon, strError));
    }
    PixelSpread Spread(const std::function<bool(Gdiplus::ARGB)>& match) const
    {
        PixelSpread s;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                if (match(canvas.At(x, y))) {
                    ++s.n;
                    s.minX = std::min(s.minX, x);
                    s.maxX = std::max(s.maxX, x);
                    s.minY = std::min(s.minY, y);
                    s.maxY = std::max(s.maxY, y);
                    // Sums use pixel centres: a single match at x = 10 gives a CentreX of 10.5.
                    s.sumX += x + 0.5;
                    s.sumY += y + 0.5;
                }
        return s;
    }
    PixelSpread Inked() const
    {
        // Compares with the colour the canvas was made with, so a test that clears it must use
        // that same colour.
        return Spread([this](Gdiplus::ARGB c) { return c != canvas.background; });
    }

    // Lines through screen points of the view; each inner list is a segment.
    using Screen = std::vector<Gdiplus::PointF>;
    std::unique_ptr<CTrack> MakeTrack(const std::vector<Screen>& segments, const CString& strLabel,
                                      const CString& strName = CString())
    {
        auto track = std::make_unique<CTrack>(strName, CString(), CString(), strLabel, kNoOwnColor);
        CString strError;
        for (size_t s = 0; s < segments.size(); ++s)
            for (size_t j = 0; j < segments[s].size(); ++j) {
                double dLat = 0, dLon = 0;
                At(segments[s][j].X, segments[s][j].Y, dLat, dLon);
                auto* p = new CTrackpoint(track.get(), dLat, dLon, 1e25, 1e25, 1e25, 1e25, 0, 0);
                // The break flag is set on the first point of each segment after the first: with
                // two segments of two points, only the third point carries it.
                EXPECT_TRUE(track->AddPoint(nullptr, 0, p, j == 0 && s > 0, 4, true, strError)) << U8(strError);
            }
        // Runs once all the points are in, so that the statistics cover the whole line.
        track->UpdateStatsEntireTrack(0, true);
        track->SetImportance(nullptr, 0, 6);
        return track;
    }
    std::unique_ptr<CShape> MakeShape(const Screen& points, const CString& strLabel)
    {
        auto shape = std::make_unique<CShape>(CString(), strLabel, CString(), kNoOwnColor);
        CString strError;
        for (size_t j = 0; j < points.size(); ++j) {
            double dLat = 0, dLon = 0;
            At(points[j].X, points[j].Y, dLat, dLon);
            // Unlike in MakeTrack, the very first point carries the flag too; the shape is a
            // single segment.
            EXPECT_TRUE(
                shape->AddPoint(nullptr, 0, new CShapepoint(shape.get(), dLat, dLon, 1e25), j == 0, 4, true, strError))
                << U8(strError);
        }
        shape->UpdateStatsEntireTrack(0, true);
        shape->SetImportance(nullptr, 0, 6);
        return shape;
    }
    // A route of the document through new waypoints at the screen points.
    CRoute* MakeRoute(const Screen& points, const CString& strLabel)
    {
        // One transaction covers the whole build, and its token is passed to every change made to
        // the document and route below.
        CCommandTransaction command(&doc, kTestCommand);
        auto* pRoute = new CRoute(&doc, CString(), CString(), CString(), strLabel);
        doc.RouteAdd(__LINE__, pRoute, command.GetToken(), TRUE);
        for (const Gdiplus::PointF& pt : points) {
            double dLat = 0, dLon = 0;
            At(pt.X, pt.Y, dLat, dLon);
            auto* pWaypoint =
                new CWaypoint(dLat, dLon, 1e25f, 1e25, -1, CString(), _T("W"), CString(), _T("W"), CString());
            // The waypoint enters the document before the route refers to it. Each point gets its
            // own, even where two points coincide.
            doc.WaypointAdd(__LINE__, pWaypoint, command.GetToken());
            pRoute->AddWaypoint(&doc, command.GetToken(), pWaypoint);
        }
        pRoute->SetImportance(&doc, command.GetToken(), 6);
        // The route was handed to the document, so callers use this pointer but do not delete it.
        return pRoute;
    }

    // The boxes of a paint's list of placed labels, owned by it.
    struct Placed
    {
        ~Placed() { Clear(); }
        void Clear()
        {
            POSITION pos = list.GetHeadPosition();
            // The list holds untyped pointers and RemoveAll frees only its nodes, so each box is
            // deleted first, through the type it was created with.
            while (pos)
                delete static_cast<Gdiplus::RectF*>(list.GetNext(pos));
            list.RemoveAll();
        }
        std::vector<Gdiplus::RectF> Boxes() const
        {
            std::vector<Gdiplus::RectF> boxes;
            POSITION pos = list.GetHeadPosition();
            // Copies the boxes in list order, head first, so the result stays valid after Clear.
            while (pos)
                boxes.push_back(*static_cast<Gdiplus::RectF*>(list.GetNext(pos)));
            return boxes;
        }
        CPtrList list;
    };

    // Declared before the view, so it is destroyed after it.
    CTerraDoc doc;

    CMapView view;
    LabelCanvas canvas{kSide, kWhite};
};
