// The map's pointer work on the winding million-point track, zoomed to show all of it in a
// 1920 x 1080 view after one paint, with the track selected: a mouse move (readout, hover
// and feedback) on, beside and away from the track, a select click on and beside it, the
// fill test of the track closed and filled, and a rubber band around the whole track and
// around a million waypoints. Each is timed through the view's own handlers. The hover never
// looks at tracks, so the same moves are timed over a million-leg route too, the line that
// the hover does walk; each line reports what the hit tests find at its points.
#include "MapBenchScene.h"
#include "document/TerraDoc.h"
#include "mapview/MapView.h"
#include "objects/Route.h"
#include "objects/Waypoint.h"

#include <chrono>
#include <memory>

namespace {

using mapbench::kHeight;
using mapbench::kWidth;

constexpr UINT kSelectTool = 4194;

enum class Kind
{
    Track,
    Waypoints,
    Route
};

struct Scene
{
    // A million waypoints along the track's path, or a route through them, instead of the
    // track.
    explicit Scene(Kind kind)
    {
        doc.m_bAutoDelete = FALSE;
        doc.m_defaultTrackStyle.SetFillPattern(1);
        CClientDC screen(nullptr);
        dc.CreateCompatibleDC(&screen);
        bitmap.CreateCompatibleBitmap(&screen, kWidth, kHeight);
        pOld = dc.SelectObject(&bitmap);
        {
            CCommandTransaction command(&doc, 4802);
            CWaypointList waypoints;
            if (kind != Kind::Track) {
                for (int i = 0; i < mapbench::kPoints; ++i) {
                    double dLat = 0, dLon = 0;
                    mapbench::WindingPoint(i, dLat, dLon);
                    waypoints.AddTail(
                        new CWaypoint(dLat, dLon, 0.0f, 1e25, -1, CString(), _T("W"), CString(), _T("W"), CString()));
                }
                doc.WaypointAddList(__LINE__, &waypoints, command.GetToken());
            }
            if (kind == Kind::Route) {
                pRoute = new CRoute(&doc, _T("Winding"), CString(), CString(), _T("Winding"));
                for (POSITION pos = waypoints.GetHeadPosition(); pos;)
                    pRoute->AddWaypoint(&doc, 0, waypoints.GetNext(pos));
                doc.RouteAdd(__LINE__, pRoute, command.GetToken(), FALSE);
            } else if (kind == Kind::Track) {
                pTrack = mapbench::NewWindingTrack(true);
                doc.TrackAdd(__LINE__, pTrack, command.GetToken(), FALSE);
            }
        }
        doc.AddView(&view);
        view.SetScreenCenter(kWidth / 2, kHeight / 2);
        view.ZoomToAllData();
        view.m_bActive = 1;
        view.OnSelectTool(kSelectTool);
        Paint();
        if (pTrack)
            view.SelectTrack(pTrack, false);
        if (pRoute)
            view.SelectRoute(pRoute, false);
        // On the line: the window position of a point in the middle of a row.
        double dLat = 0, dLon = 0, x = 0, y = 0;
        CString strError;
        mapbench::WindingPoint(mapbench::kPoints / 2 + 5000, dLat, dLon);
        view.LatLonToScreen(dLat, dLon, x, y, strError);
        on = CPoint(static_cast<int>(x), static_cast<int>(y));
        // The track's box on the window, for the rubber band and the point away from it.
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        view.LatLonToScreen(38.0 - 0.01, -120.0 - 0.01, x1, y1, strError);
        view.LatLonToScreen(38.0 + mapbench::kRows * 0.01 + 0.01, -118.0 + 0.01, x2, y2, strError);
        box = CRect(static_cast<int>(std::min(x1, x2)) - 2, static_cast<int>(std::min(y1, y2)) - 2,
                    static_cast<int>(std::max(x1, x2)) + 2, static_cast<int>(std::max(y1, y2)) + 2);
        away = CPoint(std::max(1, box.left / 2), kHeight / 2);
    }
    ~Scene()
    {
        view.ClearSelection();
        doc.RemoveView(&view);
        dc.SelectObject(pOld);
    }
    void Paint()
    {
        Gdiplus::RectF area(0, 0, kWidth, kHeight);
        view.DoDraw(&dc, &doc, &area, false, true, true, false, true);
    }
    // Two positions a pixel apart, so that no move is skipped as standing still.
    void Move(CPoint point, int n) { view.OnMouseMove(0, CPoint(point.x + (n & 1), point.y)); }
    void Click(CPoint point)
    {
        view.OnLButtonDown(MK_LBUTTON, point);
        view.OnLButtonUp(0, point);
    }
    void RubberBand()
    {
        view.OnLButtonDown(MK_LBUTTON, box.TopLeft());
        view.OnMouseMove(MK_LBUTTON, CPoint(box.CenterPoint()));
        view.OnMouseMove(MK_LBUTTON, box.BottomRight());
        view.OnLButtonUp(0, box.BottomRight());
    }

    CTerraDoc doc;
    CMapView view;
    CDC dc;
    CBitmap bitmap;
    CBitmap* pOld = nullptr;
    CTrack* pTrack = nullptr;
    CRoute* pRoute = nullptr;
    CPoint on, away;
    CRect box;
};

std::unique_ptr<Scene> g_pTrackScene, g_pWaypointScene, g_pRouteScene;

Scene& TrackScene()
{
    if (!g_pTrackScene)
        g_pTrackScene = std::make_unique<Scene>(Kind::Track);
    return *g_pTrackScene;
}

Scene& RouteScene()
{
    if (!g_pRouteScene)
        g_pRouteScene = std::make_unique<Scene>(Kind::Route);
    return *g_pRouteScene;
}

// What the hit tests find at the point: the track or route line under it (1 or 0), and
// whether the hover found an object there (the route line; it never looks at tracks).
void CountHits(benchmark::State& state, Scene& scene, CPoint point)
{
    double dAlong = 0;
    if (scene.pTrack)
        state.counters["on_track"] = scene.view.TrackShapeHitTest(scene.pTrack, point.x, point.y, dAlong);
    if (scene.pRoute)
        state.counters["on_route"] = scene.view.RouteHitTestLines(point.x, point.y, dAlong) == scene.pRoute;
}

// 0 on the line, 1 beside it (a few pixels off, inside the tolerance), 2 away from it.
CPoint Where(Scene& scene, int64_t nWhere)
{
    if (nWhere == 0)
        return scene.on;
    if (nWhere == 1)
        return CPoint(scene.on.x, scene.on.y + 4);
    return scene.away;
}

void BM_MouseMove(benchmark::State& state, Scene& (*scene)())
{
    Scene& shown = scene();
    const CPoint point = Where(shown, state.range(0));
    int n = 0;
    for (auto _ : state)
        shown.Move(point, n++);
    CountHits(state, shown, point);
}
BENCHMARK_CAPTURE(BM_MouseMove, track, TrackScene)
    ->ArgName("on_beside_away")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MouseMove, route, RouteScene)
    ->ArgName("on_beside_away")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

void BM_SelectClick(benchmark::State& state)
{
    Scene& scene = TrackScene();
    const CPoint point = Where(scene, state.range(0));
    for (auto _ : state)
        scene.Click(point);
    state.counters["track_selected"] = scene.view.m_listSelTracks.GetCount();
    CountHits(state, scene, point);
}
BENCHMARK(BM_SelectClick)->ArgName("on_beside")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FillTest(benchmark::State& state)
{
    Scene& scene = TrackScene();
    // Inside the closed track's outline: halfway between two rows in the middle of the view.
    const CPoint point(scene.on.x, (scene.box.top + scene.box.bottom) / 2);
    bool bInside = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(bInside =
                                     scene.view.TrackShapeHitTestFill(&scene.doc, scene.pTrack, point.x, point.y));
    state.counters["filled"] = scene.pTrack->IsFilled(&scene.doc);
}
BENCHMARK(BM_FillTest)->Unit(benchmark::kMillisecond);

void BM_RubberBandTrack(benchmark::State& state)
{
    Scene& scene = TrackScene();
    for (auto _ : state)
        scene.RubberBand();
    state.counters["tracks"] = scene.view.m_listSelTracks.GetCount();
}
BENCHMARK(BM_RubberBandTrack)->Unit(benchmark::kMillisecond);

void BM_RubberBandWaypoints(benchmark::State& state)
{
    if (!g_pWaypointScene)
        g_pWaypointScene = std::make_unique<Scene>(Kind::Waypoints);
    for (auto _ : state)
        g_pWaypointScene->RubberBand();
    state.counters["waypoints"] = g_pWaypointScene->view.m_listSelWaypoints.GetCount();
}
BENCHMARK(BM_RubberBandWaypoints)->Unit(benchmark::kMillisecond);

// The first move after each paint over a million waypoints, which collects the on-screen
// list anew: only the move is timed; paint_ms is the paint's own time.
void BM_MouseMoveWaypointsAfterPaint(benchmark::State& state)
{
    if (!g_pWaypointScene)
        g_pWaypointScene = std::make_unique<Scene>(Kind::Waypoints);
    Scene& scene = *g_pWaypointScene;
    scene.view.ClearSelection();
    int n = 0;
    double dPaintMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        scene.Paint();
        dPaintMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
        scene.Move(scene.on, n++);
    }
    state.counters["paint_ms"] = benchmark::Counter(dPaintMs, benchmark::Counter::kAvgIterations);
    state.counters["shown"] = static_cast<double>(scene.view.m_listOnscreenWaypoints.GetCount());
}
BENCHMARK(BM_MouseMoveWaypointsAfterPaint)->Iterations(12)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return mapbench::RunInApp(argc, argv, "maptools", [] {
        g_pTrackScene.reset();
        g_pWaypointScene.reset();
        g_pRouteScene.reset();
    });
}
