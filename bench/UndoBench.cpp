// A million track points in one command, as a new track and as the extension of a track
// the document holds, then Undo and Redo of it: the time of each step and the peak memory.
// Undo and Redo move the points between the track and its record instead of copying them.
#include "afx/afx.h"
#include "document/TerraDoc.h"
#include "geodesy/Datum.h"
#include "geodesy/DatumCatalogue.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {
constexpr int kPoints = 1000000;
constexpr int kCommand = 4802;

// The process's peak resident memory in bytes (VmHWM of /proc/self/status).
double PeakResidentBytes()
{
    double dKiB = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof(line), f) != nullptr)
            if (std::strncmp(line, "VmHWM:", 6) == 0)
                dKiB = std::atof(line + 6);
        std::fclose(f);
    }
    return dKiB * 1024.0;
}

template <class Step>
double Seconds(Step step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void AppendPoints(CTrack* pTrack, CTerraDoc* pDoc, int nToken, int nFirst, int nCount)
{
    CString strError;
    for (int i = nFirst; i < nFirst + nCount; ++i) {
        auto* pPoint = new CTrackpoint(pTrack, 45.0 + i * 1e-6, 7.0 + i * 1e-6, 500.0, 1.7e9 + i, 1e25, 1e25, 0, 0);
        pTrack->AddPoint(pDoc, nToken, pPoint, false, 0, true, strError);
    }
    pTrack->UpdateStatsEntireTrack(__LINE__, true);
}

void CommandUndoRedo(benchmark::State& state, bool bExtend)
{
    if (GetDatumList().IsEmpty())
        BuildDatumTable();
    double dCommand = 0, dUndo = 0, dRedo = 0;
    for (auto _ : state) {
        CTerraDoc doc;
        CTrack* pTrack = nullptr;
        if (bExtend) {
            pTrack = new CTrack(_T("Recording"), _T(""), _T(""), _T("Recording"), kNoOwnColor);
            AppendPoints(pTrack, nullptr, 0, 0, 1000);
            CCommandTransaction command(&doc, kCommand);
            doc.TrackAdd(__LINE__, pTrack, command.GetToken(), FALSE);
        }
        dCommand = Seconds([&] {
            CCommandTransaction command(&doc, kCommand);
            if (bExtend) {
                doc.UndoPointModifyTrack(__LINE__, pTrack, command.GetToken());
                AppendPoints(pTrack, &doc, command.GetToken(), 1000, kPoints);
            } else {
                auto* pNew = new CTrack(_T("Import"), _T(""), _T(""), _T("Import"), kNoOwnColor);
                AppendPoints(pNew, nullptr, 0, 0, kPoints);
                doc.TrackAdd(__LINE__, pNew, command.GetToken(), FALSE);
            }
        });
        dUndo = Seconds([&] { doc.OnUndo(); });
        dRedo = Seconds([&] { doc.OnRedo(); });
        benchmark::DoNotOptimize(doc.TrackGetCount());
    }
    state.counters["command s"] = dCommand;
    state.counters["undo s"] = dUndo;
    state.counters["redo s"] = dRedo;
    state.counters["peak resident MB"] = PeakResidentBytes() / (1024.0 * 1024.0);
}

void BM_NewTrack(benchmark::State& state)
{
    CommandUndoRedo(state, false);
}

void BM_ExtendTrack(benchmark::State& state)
{
    CommandUndoRedo(state, true);
}
} // namespace

BENCHMARK(BM_NewTrack)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtendTrack)->Iterations(1)->Unit(benchmark::kMillisecond);
