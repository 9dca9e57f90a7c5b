// Writing a GPX file formats two coordinates and a time for every point.
#include "afx/afx.h"
#include "foundation/NumberText.h"

#include <benchmark/benchmark.h>

static void BM_FormatTrackPoint(benchmark::State& state)
{
    double lat = 47.123456789, lon = -122.987654321;
    CString s;
    for (auto _ : state) {
        s.Format(_T("<trkpt lat=\"%.8f\" lon=\"%.8f\"><time>%04d-%02d-%02dT%02d:%02d:%02dZ</time>"), lat, lon, 2026, 12,
                 15, 3, 21, 25);
        benchmark::DoNotOptimize(s.GetString());
        // Moves the seventh decimal, so the text to format changes between iterations.
        lat += 1e-7;
    }
}
BENCHMARK(BM_FormatTrackPoint);

// The same point's numbers, as the writers now make them.
static void BM_NumberTextTrackPoint(benchmark::State& state)
{
    double lat = 47.123456789, lon = -122.987654321;
    // Room for the four values below, which are written back to back: each call returns its
    // length, and p moves on by it.
    char buffer[4 * CNumberText::kMaxChars];
    for (auto _ : state) {
        char* p = buffer;
        p += CNumberText::WriteFixed(p, lat, 8);
        p += CNumberText::WriteFixed(p, lon, 8);
        p += CNumberText::WriteFixed(p, 512.25, 3);
        // The latitude is added only to vary the time, giving it a changing fraction of a second.
        p += CNumberText::WriteUtcTime(p, 1.7e9 + lat);
        benchmark::DoNotOptimize(buffer);
        benchmark::DoNotOptimize(p);
        lat += 1e-7;
    }
}
BENCHMARK(BM_NumberTextTrackPoint);

static void BM_AppendLines(benchmark::State& state)
{
    CString line(_T("<ele>123.4</ele>\r\n"));
    for (auto _ : state) {
        // Starts empty in each iteration, so the time includes growing the string from nothing to
        // 1000 lines of 18 characters, 18000 in all.
        CString text;
        for (int i = 0; i < 1000; ++i)
            text += line;
        benchmark::DoNotOptimize(text.GetLength());
    }
}
BENCHMARK(BM_AppendLines);
