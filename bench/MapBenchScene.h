#pragma once
// What the map benchmarks share: the winding million-point track, a private home for the
// run's settings and logs, and the application object the benchmarks run inside.
#include "BenchEvents.h"
#include "afx/afxwin.h"
#include "geodesy/DatumCatalogue.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "shell/SolvantricApp.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace mapbench {

constexpr int kPoints = 1000000;
constexpr int kRows = 100;
constexpr int kWidth = 1920, kHeight = 1080;

// The position of point i: rows from west to east and back, each with a small wave, from
// south to north.
inline void WindingPoint(int i, double& dLat, double& dLon)
{
    const int nPerRow = kPoints / kRows;
    const int nRow = i / nPerRow, nStep = i % nPerRow;
    const double t = static_cast<double>(nStep) / (nPerRow - 1);
    dLon = -120.0 + 2.0 * (nRow % 2 ? 1.0 - t : t);
    dLat = 38.0 + nRow * 0.01 + 0.003 * std::sin(t * 60.0);
}

// With bClosed a last point on the first closes the line.
inline CTrack* NewWindingTrack(bool bClosed = false)
{
    auto* pTrack = new CTrack(_T("Winding"), CString(), CString(), _T("Winding"), 0xF1F1F1);
    CString strError;
    for (int i = 0; i <= kPoints; ++i) {
        if (i == kPoints && !bClosed)
            break;
        double dLat = 0, dLon = 0;
        WindingPoint(i == kPoints ? 0 : i, dLat, dLon);
        pTrack->AddPoint(nullptr, 0, new CTrackpoint(pTrack, dLat, dLon, 1e25, 1e25, 1e25, 1e25, 0, 0), false, 0, false,
                         strError);
    }
    // As a file's open finishes its tracks: the length and leg distances are known before the
    // first paint, so that the paint is timed as a user meets it.
    pTrack->UpdateStatsEntireTrack(__LINE__, true);
    return pTrack;
}

// The benchmarks run inside the application object, which brings up the windowing system and
// gives the document and the view their services; atEnd runs while it still exists.
class BenchApp : public CSolvantricApp
{
public:
    BenchApp(int* pArgc, char** argv, std::function<void()> atEnd)
        : m_pArgc(pArgc), m_argv(argv), m_atEnd(std::move(atEnd))
    {}
    BOOL InitInstance() override
    {
        g_pApp = this;
        BuildDatumTable();
        benchmark::Initialize(m_pArgc, m_argv);
        if (!benchmark::ReportUnrecognizedArguments(*m_pArgc, m_argv))
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        m_atEnd();
        return FALSE;
    }

private:
    int* m_pArgc;
    char** m_argv;
    std::function<void()> m_atEnd;
};

inline int RunInApp(int argc, char** argv, const char* pszName, std::function<void()> atEnd)
{
    const std::string home = bench::PrivateHome(pszName);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int nResult = 0;
    {
        BenchApp app(&argc, argv, std::move(atEnd));
        nResult = AfxWinMain(argc, argv);
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return nResult;
}

} // namespace mapbench
