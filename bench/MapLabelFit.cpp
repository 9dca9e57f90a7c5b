// A new map view over a document of 100,000 labelled waypoints, as a file of them opens: the
// first fit of the data (the box, then the room for the labels at its edges), the first paint
// into a 1920 x 1080 memory DC, and the fit again after a resize; the fits also in a map of the
// size a document window's map pane has on a 1280 x 800 screen, where far more labels reach
// the edges. "first_fit_ms" is the first run's fit, "fit_ms", "paint_ms" and "refit_ms" the
// medians of the runs; the centre and scale it prints show that a change kept the same fit.
#include "MapBenchScene.h"
#include "document/TerraDoc.h"
#include "mapview/MapView.h"
#include "objects/Waypoint.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

using mapbench::kHeight;
using mapbench::kWidth;
constexpr int kWaypoints = 100000;

double MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Scene
{
    Scene()
    {
        doc.m_bAutoDelete = FALSE;
        CClientDC screen(nullptr);
        dc.CreateCompatibleDC(&screen);
        bitmap.CreateCompatibleBitmap(&screen, kWidth, kHeight);
        pOld = dc.SelectObject(&bitmap);
        // Names of a few words, spread over a county, as a list of geocaches or survey marks.
        static const TCHAR* const kWords[] = {_T("Orchard"), _T("Summit"),  _T("Cairn"),   _T("Mill"),
                                              _T("Ford"),    _T("Lookout"), _T("Harbour"), _T("Bench")};
        std::mt19937 random(54);
        std::uniform_real_distribution<double> lat(38.0, 39.0), lon(-121.0, -119.5);
        CCommandTransaction command(&doc, 4802);
        for (int i = 0; i < kWaypoints; ++i) {
            CString strName;
            strName.Format(_T("%s %s %d"), kWords[random() % 8], kWords[random() % 8], i);
            doc.WaypointAdd(__LINE__,
                            new CWaypoint(lat(random), lon(random), 100.0f, 1e25, -1, CString(), strName, CString(),
                                          strName, CString()),
                            command.GetToken());
        }
    }
    ~Scene() { dc.SelectObject(pOld); }
    void Paint(CMapView& view, int nWidth, int nHeight)
    {
        Gdiplus::RectF area(0, 0, static_cast<Gdiplus::REAL>(nWidth), static_cast<Gdiplus::REAL>(nHeight));
        view.DoDraw(&dc, &doc, &area, false, true, true, false, true);
    }

    CTerraDoc doc;
    CDC dc;
    CBitmap bitmap;
    CBitmap* pOld = nullptr;
};

std::unique_ptr<Scene> g_pScene;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void BM_FirstFitAndPaintOfManyLabels(benchmark::State& state)
{
    if (!g_pScene)
        g_pScene = std::make_unique<Scene>();
    const int nWidth = static_cast<int>(state.range(0)), nHeight = static_cast<int>(state.range(1));
    std::vector<double> fits, paints, refits;
    for (auto _ : state) {
        CMapView view;
        g_pScene->doc.AddView(&view);
        view.SetScreenCenter(nWidth / 2, nHeight / 2);
        auto start = std::chrono::steady_clock::now();
        view.DoInitialUpdateZoom();
        fits.push_back(MsSince(start));
        start = std::chrono::steady_clock::now();
        g_pScene->Paint(view, nWidth, nHeight);
        paints.push_back(MsSince(start));
        // The frame lays its panes out afterwards: the fit runs again at the new size.
        view.SetScreenCenter(nWidth / 2 - 40, nHeight / 2 - 30);
        start = std::chrono::steady_clock::now();
        view.DoInitialUpdateZoom();
        refits.push_back(MsSince(start));
        if (fits.size() == 1) {
            double dLat = 0, dLon = 0;
            view.GetCenter(dLat, dLon);
            std::fprintf(stderr, "fit: centre %.12f, %.12f, scale %.12g\n", dLat, dLon, view.GetScale());
        }
        g_pScene->doc.RemoveView(&view);
    }
    state.counters["first_fit_ms"] = fits.front();
    state.counters["fit_ms"] = Median(fits);
    state.counters["paint_ms"] = Median(paints);
    state.counters["refit_ms"] = Median(refits);
}
BENCHMARK(BM_FirstFitAndPaintOfManyLabels)
    ->Args({kWidth, kHeight})
    ->Args({604, 662})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

} // namespace

int main(int argc, char** argv)
{
    return mapbench::RunInApp(argc, argv, "maplabelfit", [] { g_pScene.reset(); });
}
