// Reading a large USR 5 file into an empty document as a receive does: 60,000 waypoints, and
// the same with a route of 60,000 points that names each of them by its link ID.
#include "afx/afx.h"
#include "document/TerraDoc.h"
#include "geodesy/Datum.h"
#include "geodesy/DatumCatalogue.h"
#include "geodesy/ReceiverEncodings.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "receivers/LowranceFile.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr int kWaypoints = 60000;

// Builds the file as one string: fields follow each other without padding, in the byte order of
// the machine that runs the benchmark.
struct CFileBytes
{
    // The width written is that of T, so callers name it: Put<int64_t>(i + 1) writes 8 bytes
    // although i + 1 is an int.
    template <class T>
    void Put(T value)
    {
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        text.append(bytes, sizeof(T));
    }
    void Ansi(const std::string& s)
    {
        Put<int32_t>(static_cast<int32_t>(s.size()));
        text += s;
    }
    void Unicode(const std::string& s)
    {
        // The length counts bytes, not characters: "W00007" writes 12 and then six 16-bit units.
        // Widening char by char suits ASCII text only.
        Put<int32_t>(static_cast<int32_t>(s.size() * 2));
        for (char c : s)
            Put<uint16_t>(static_cast<uint16_t>(c));
    }
    std::string text;
};

// Waypoints 0.001 degrees apart on a grid, none a copy of another.
std::string MakeFile(bool bRoute)
{
    CFileBytes b;
    b.Put<uint16_t>(5);
    b.Put<uint16_t>(0);
    b.Put<int32_t>(10);
    b.Ansi("Navico export data file");
    b.Ansi("01/01/2014");
    b.Put<int32_t>(1);
    b.Put<int32_t>(1);
    b.Put<uint8_t>(0);
    b.Put<uint32_t>(0xFFFFFFFF);
    b.Ansi("Waypoints, routes, and trails");
    b.Put<int32_t>(kWaypoints);
    for (int i = 0; i < kWaypoints; ++i) {
        // The route's points repeat this pair, i + 1 and 0, to name the waypoint, so both loops
        // must change together.
        b.Put<int64_t>(i + 1);
        b.Put<int64_t>(0);
        b.Put<uint32_t>(0);
        b.Put<int64_t>(0);
        b.Put<uint16_t>(2);
        char szName[16];
        std::snprintf(szName, sizeof szName, "W%05d", i);
        b.Unicode(szName);
        b.Put<uint32_t>(0);
        int nNorthing = 0, nEasting = 0;
        // The grid has 300 columns and 200 rows: i = 301 is row 1, column 1, at 40.001, -89.999.
        // The easting is written before the northing, the reverse of the argument order here.
        LatLonToLowranceMercator(40.0 + (i / 300) * 0.001, -90.0 + (i % 300) * 0.001, nNorthing, nEasting);
        b.Put<int32_t>(nEasting);
        b.Put<int32_t>(nNorthing);
        b.Put<uint32_t>(2);
        b.Put<uint16_t>(0);
        b.Put<uint16_t>(0);
        b.Unicode("");
        b.Put<float>(0);
        b.Put<uint32_t>(0);
        b.Put<uint32_t>(0);
        b.Put<uint8_t>(0);
        b.Put<float>(99999.0f);
        b.Put<int32_t>(-1);
        b.Put<int32_t>(0);
        b.Put<int32_t>(0);
    }
    b.Put<int32_t>(bRoute ? 1 : 0);
    if (bRoute) {
        for (int i = 0; i < 4; ++i)
            b.Put<uint32_t>(0);
        b.Put<uint32_t>(0);
        b.Put<int64_t>(1);
        b.Put<uint16_t>(0);
        b.Unicode("Long way");
        b.Put<uint32_t>(0);
        b.Put<uint32_t>(kWaypoints);
        for (int i = 0; i < kWaypoints; ++i) {
            b.Put<int64_t>(i + 1);
            b.Put<int64_t>(0);
        }
        b.Put<uint8_t>(0);
        b.Put<uint32_t>(0);
        b.Put<uint8_t>(0);
        b.Put<uint32_t>(0);
    }
    b.Put<int32_t>(0);
    return b.text;
}

void ReadUSR(benchmark::State& state, bool bRoute)
{
    if (GetDatumList().IsEmpty())
        BuildDatumTable();
    char szPath[] = "/tmp/quorvel-usr-bench-XXXXXX";
    const int fd = mkstemp(szPath);
    if (fd < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    close(fd);
    {
        const std::string bytes = MakeFile(bRoute);
        std::ofstream(szPath, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    int nModel = 0;
    // Stops at the last model when no Lowrance one is found, which keeps the index inside the
    // table.
    while (nModel + 1 < GPSModelTable::GetModelCount() && GPSModelTable::GetFamily(nModel) != GPS_FAMILY_LOWRANCE)
        ++nModel;
    CGPSReceiver receiver(nModel);
    CLowranceFileUSR driver(&receiver);
    const CString strPath = AfxUtf8ToString(szPath);
    for (auto _ : state) {
        CTerraDoc doc;
        const int nToken = doc.UndoPointBegin(4730, false);
        GPSReadOptions options;
        options.nToken = nToken;
        CString strError;
        const bool bRead = driver.GPSReadFromFileInternal(&doc, strPath, options, strError);
        // Closed before the result is looked at, so a failed read also ends its undo point.
        doc.UndoPointEnd(nToken);
        if (!bRead || doc.m_pWaypointList->GetCount() != kWaypoints ||
            doc.m_pRouteList->GetCount() != (bRoute ? 1 : 0)) {
            // Leaves by break, not return, so that the temporary file is still removed below.
            state.SkipWithError("the file did not read whole");
            break;
        }
        state.PauseTiming();
        // The document's destructor runs after timing resumes; emptying it here keeps the release
        // of 60,000 waypoints out of the measured time.
        doc.DeleteContents();
        state.ResumeTiming();
    }
    unlink(szPath);
}

} // namespace

BENCHMARK_CAPTURE(ReadUSR, waypoints, false)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(ReadUSR, waypoints_and_route, true)->Unit(benchmark::kSecond)->Iterations(1);
