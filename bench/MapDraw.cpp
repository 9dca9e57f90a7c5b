// Drawing a document's map through the view's own paint: a track of a million points that
// winds back and forth across the whole view, zoomed to show all of it, into a 1920 x 1080
// memory DC. "cold_ms" is the first paint (nothing cached yet), the measured time a redraw,
// and "points_kept" the points the track's line kept after thinning.
#include "MapBenchScene.h"
#include "document/TerraDoc.h"
#include "mapview/MapView.h"

#include <chrono>
#include <memory>

namespace {

using mapbench::kHeight;
using mapbench::kWidth;

struct Scene
{
    Scene()
    {
        // The scene owns the document: its last view leaving must not delete it.
        doc.m_bAutoDelete = FALSE;
        CClientDC screen(nullptr);
        dc.CreateCompatibleDC(&screen);
        bitmap.CreateCompatibleBitmap(&screen, kWidth, kHeight);
        pOld = dc.SelectObject(&bitmap);
        {
            CCommandTransaction command(&doc, 4802);
            doc.TrackAdd(__LINE__, mapbench::NewWindingTrack(), command.GetToken(), FALSE);
        }
        doc.AddView(&view);
        view.SetScreenCenter(kWidth / 2, kHeight / 2);
        view.ZoomToAllData();
        const auto start = std::chrono::steady_clock::now();
        Paint();
        dColdMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    ~Scene()
    {
        doc.RemoveView(&view);
        dc.SelectObject(pOld);
    }
    void Paint()
    {
        Gdiplus::RectF area(0, 0, kWidth, kHeight);
        view.DoDraw(&dc, &doc, &area, false, true, true, false, true);
    }

    CTerraDoc doc;
    CMapView view;
    CDC dc;
    CBitmap bitmap;
    CBitmap* pOld = nullptr;
    double dColdMs = 0.0;
};

// Made on first use and ended while the application still exists.
std::unique_ptr<Scene> g_pScene;

void BM_RedrawMillionPointTrack(benchmark::State& state)
{
    if (!g_pScene)
        g_pScene = std::make_unique<Scene>();
    for (auto _ : state)
        g_pScene->Paint();
    state.counters["cold_ms"] = g_pScene->dColdMs;
    state.counters["points_kept"] = g_pScene->view.m_nLinePointsKept;
}
BENCHMARK(BM_RedrawMillionPointTrack)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return mapbench::RunInApp(argc, argv, "mapdraw", [] { g_pScene.reset(); });
}
