// Appending a million points to a track, as a long recording or a large import does: the
// time per point, and the memory a point costs in the segmented storage and in the process.
#include "afx/afx.h"
#include "geodesy/Datum.h"
#include "geodesy/DatumCatalogue.h"
#include "objects/Segment.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {
constexpr int kPoints = 1000000;

// The process's resident memory in bytes, from /proc/self/statm.
double ResidentBytes()
{
    long nPages = 0, nResident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &nPages, &nResident) != 2)
            nResident = 0;
        std::fclose(f);
    }
    return static_cast<double>(nResident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// What the storage holds for the track: every segment's point pointers and coordinate
// caches by capacity, and the points themselves.
double StorageBytes(const CTrack& track)
{
    double dBytes = 0;
    for (int s = 0; s < track.GetSegmentCount(); ++s) {
        const CSegment* pSegment = track.GetSegment(s);
        dBytes += static_cast<double>(pSegment->GetCapacity()) *
                  (sizeof(CTrackpointBase*) + 2.0 * sizeof(double) * pSegment->GetCacheCount());
        dBytes += sizeof(CSegment);
    }
    dBytes += static_cast<double>(track.GetPointCount()) * sizeof(CTrackpoint);
    return dBytes;
}

void AppendPoints(benchmark::State& state, bool bDeferStatistics)
{
    if (GetDatumList().IsEmpty())
        BuildDatumTable();
    double dStorageBytes = 0;
    double dResidentGrowth = 0;
    for (auto _ : state) {
        const double dResidentBefore = ResidentBytes();
        CTrack track(_T("Recording"), _T(""), _T(""), _T("Recording"), kNoOwnColor);
        CString strError;
        for (int i = 0; i < kPoints; ++i) {
            // A walk north-east, one point a second.
            const double dLat = 45.0 + i * 1e-6;
            const double dLon = 7.0 + i * 1e-6;
            auto* pPoint = new CTrackpoint(&track, dLat, dLon, 500.0 + (i % 100), 1.7e9 + i, 1e25, 1e25, 0, 0);
            if (!track.AddPoint(nullptr, 0, pPoint, false, 0, bDeferStatistics, strError)) {
                delete pPoint;
                state.SkipWithError("a point was refused");
                return;
            }
        }
        if (bDeferStatistics)
            track.UpdateStatsEntireTrack(__LINE__, true);
        benchmark::DoNotOptimize(track.GetLength());
        dStorageBytes = StorageBytes(track);
        dResidentGrowth = std::max(dResidentGrowth, ResidentBytes() - dResidentBefore);
    }
    state.counters["points/s"] =
        benchmark::Counter(static_cast<double>(kPoints), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["storage bytes/point"] = dStorageBytes / kPoints;
    state.counters["resident bytes/point"] = dResidentGrowth / kPoints;
}

void BM_AppendWithStatistics(benchmark::State& state)
{
    AppendPoints(state, false);
}

void BM_AppendDeferredThenOnePass(benchmark::State& state)
{
    AppendPoints(state, true);
}
} // namespace

BENCHMARK(BM_AppendWithStatistics)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AppendDeferredThenOnePass)->Unit(benchmark::kMillisecond)->Iterations(3);
