// Drawing a document's map through the view's own paint: a track of a million points that
// winds back and forth across the whole view, zoomed to show all of it, into a 1920 x 1080
// memory DC. "cold_ms" is the first paint (nothing cached yet), the measured time a redraw,
// and "points_kept" the points the track's line kept after thinning.
#include "afx/afxwin.h"
#include "document/TerraDoc.h"
#include "geodesy/Datum.h"
#include "geodesy/DatumCatalogue.h"
#include "mapview/MapView.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "shell/SolvantricApp.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kPoints = 1000000;
constexpr int kRows = 100;
constexpr int kWidth = 1920, kHeight = 1080;

// Rows from west to east and back, each with a small wave, from south to north.
CTrack* NewWindingTrack()
{
    auto* pTrack = new CTrack(_T("Winding"), CString(), CString(), _T("Winding"), 0xF1F1F1);
    CString strError;
    const int nPerRow = kPoints / kRows;
    for (int i = 0; i < kPoints; ++i) {
        const int nRow = i / nPerRow, nStep = i % nPerRow;
        const double t = static_cast<double>(nStep) / (nPerRow - 1);
        const double dLon = -120.0 + 2.0 * (nRow % 2 ? 1.0 - t : t);
        const double dLat = 38.0 + nRow * 0.01 + 0.003 * std::sin(t * 60.0);
        pTrack->AddPoint(nullptr, 0, new CTrackpoint(pTrack, dLat, dLon, 1e25, 1e25, 1e25, 1e25, 0, 0), false, 0, false,
                         strError);
    }
    return pTrack;
}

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
            doc.TrackAdd(__LINE__, NewWindingTrack(), command.GetToken(), FALSE);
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

// Settings and logs of the run go to a folder of its own, never the user's.
std::string UsePrivateHome()
{
    const char* pszBase = std::getenv("TMPDIR");
    std::string root = std::string(pszBase && *pszBase ? pszBase : "/tmp") + "/quorvel-mapdraw-XXXXXX";
    if (!mkdtemp(root.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    for (const char* pszVariable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const std::string path = root + "/" + pszVariable;
        std::filesystem::create_directories(path);
        setenv(pszVariable, path.c_str(), 1);
    }
    return root;
}

} // namespace

// The benchmark runs inside the application object, which brings up the windowing system and
// gives the document and the view their services.
class MapDrawApp : public CSolvantricApp
{
public:
    MapDrawApp(int* pArgc, char** argv) : m_pArgc(pArgc), m_argv(argv) {}
    BOOL InitInstance() override
    {
        g_pApp = this;
        BuildDatumTable();
        benchmark::Initialize(m_pArgc, m_argv);
        if (!benchmark::ReportUnrecognizedArguments(*m_pArgc, m_argv))
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        g_pScene.reset();
        return FALSE;
    }

private:
    int* m_pArgc;
    char** m_argv;
};

int main(int argc, char** argv)
{
    const std::string home = UsePrivateHome();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int nResult = 0;
    {
        MapDrawApp app(&argc, argv);
        nResult = AfxWinMain(argc, argv);
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return nResult;
}
