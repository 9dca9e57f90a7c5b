#pragma once
// A plain-map view over a small picture, with the label font pinned to one installed face
// so that text measures the same on every machine, and pixel probes for the checks.

#include "afx/AfxConv.h"
#include "foundation/Preferences.h"
#include "gdiplus/Gdiplus.h"
#include "mapview/MapGlobals.h"
#include "mapview/MapView.h"
#include "mapview/labels/LabelCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

constexpr Gdiplus::ARGB kWhite = 0xFFFFFFFF;
constexpr Gdiplus::ARGB kBlack = 0xFF000000;
constexpr Gdiplus::ARGB kYellow = 0xFFFFFF00;

// The bounds of the pixels that match, and how many there are.
struct PixelSpread
{
    int n = 0;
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
        static const Gdiplus::FontFamily pinned(u"DejaVu Sans");
        ASSERT_TRUE(pinned.IsAvailable());
        g_pLabelFontFamily = &pinned;
        view.m_nScreenCenterX = kSide / 2;
        view.m_nScreenCenterY = kSide / 2;
        CString strError;
        ASSERT_TRUE(view.SetCenter(kCenterLat, kCenterLon, strError, __FILE__, __LINE__));
        view.SetScale(1e-5);
        view.m_dMetersPerPixel = view.ComputeMetersPerPixel();
        view.m_dBoundsSouth = -90;
        view.m_dBoundsNorth = 90;
        view.m_dBoundsWest = -180;
        view.m_dBoundsEast = 180;
        canvas.graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    }
    void TearDown() override
    {
        SetSettingInt(_T("Map"), _T("Hide Overlapping Text"), 1);
        SetSettingInt(_T("Map"), _T("Text"), 1);
    }

    // The position of a screen point of the view.
    void At(double x, double y, double& dLat, double& dLon)
    {
        CString strError;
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
                    s.sumX += x + 0.5;
                    s.sumY += y + 0.5;
                }
        return s;
    }
    PixelSpread Inked() const
    {
        return Spread([this](Gdiplus::ARGB c) { return c != canvas.background; });
    }

    CMapView view;
    LabelCanvas canvas{kSide, kWhite};
};
