// Waypoints over a serial line at the unit's pace: the Magellan driver sends and receives
// them through a pseudo-terminal whose far end, the tests' simulated unit, takes and gives
// bytes no faster than the line's speed (10 bits a byte). Each run reports the bytes the unit
// counted, the line's own time, the measured time, the time the program held the unit back
// and the ratio, and for the download the same for GPSBabel on the same unit.
// The waypoint count is the argument of each benchmark.
#include "GPSUnit.h"
#include "objects/Waypoint.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "receivers/Magellan.h"
#include "serial/SerialPort.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBaud = 115200;

std::string Sentence(const std::string& strBody)
{
    char sum[8];
    std::snprintf(sum, sizeof sum, "*%02X\r\n", CNMEAPacket::ComputeChecksum(strBody.c_str()));
    return strBody + sum;
}

double LineSeconds(size_t nBytes)
{
    return static_cast<double>(nBytes) * 10.0 / kBaud;
}

// The simulated unit on a line of its own, which every open of the driver goes to.
struct CLine
{
    explicit CLine(const std::string& strMemory) : unit(gpsunit::Script::Magellan(strMemory))
    {
        previous = SetSerialOpenRedirect(AfxUtf8ToString(unit.SlavePath().c_str()));
    }
    ~CLine() { SetSerialOpenRedirect(previous); }
    gpsunit::CLineUnit unit;
    CString previous;
};

std::string Memory(int nCount)
{
    std::string strMemory;
    for (int i = 0; i < nCount; ++i) {
        char sz[128];
        std::snprintf(sz, sizeof sz, "$PMGNWPL,47%02d.%05d,N,122%02d.00000,W,%d,M,WP%05d,,a", i % 60, i % 100000,
                      (i / 60) % 60, i % 1000, i);
        strMemory += Sentence(sz);
    }
    return strMemory;
}

CGPSReceiver* MagellanReceiver()
{
    static CGPSReceiver* pReceiver = [] {
        int nModel = 0;
        while (nModel + 1 < GPSModelTable::GetModelCount() && GPSModelTable::GetFamily(nModel) != GPS_FAMILY_MAGELLAN)
            ++nModel;
        auto* p = new CGPSReceiver(nModel);
        p->SetUseFile(false);
        p->SetBaudRate(kBaud);
        return p;
    }();
    return pReceiver;
}

// The bytes, the line's own time for them, the time they took and the time the program held
// the unit back (the line stood idle within the transfer, or the unit could not send).
void Report(benchmark::State& state, size_t nBytes, double dSeconds, double dHeldBack, const char* pszPrefix)
{
    state.counters[std::string(pszPrefix) + "bytes"] = static_cast<double>(nBytes);
    state.counters[std::string(pszPrefix) + "line_s"] = LineSeconds(nBytes);
    state.counters[std::string(pszPrefix) + "measured_s"] = dSeconds;
    state.counters[std::string(pszPrefix) + "held_back_s"] = dHeldBack;
    state.counters[std::string(pszPrefix) + "ratio"] = nBytes ? dSeconds / LineSeconds(nBytes) : 0;
}

void SendWaypoints(benchmark::State& state)
{
    const int nCount = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CLine line("");
        CMagellan magellan(MagellanReceiver());
        std::vector<std::unique_ptr<CWaypoint>> waypoints;
        for (int i = 0; i < nCount; ++i) {
            CString strName;
            strName.Format(_T("WP%05d"), i);
            waypoints.push_back(std::make_unique<CWaypoint>(47.0 + (i % 60) / 60.0, -122.0, 10.0f, 1e25, -1, CString(),
                                                            strName, CString(), strName, CString()));
        }
        if (magellan.GPSBeginTransaction() != GPS_OK) {
            state.SkipWithError("no connection");
            return;
        }
        line.unit.ResetStats();
        for (auto& pWaypoint : waypoints)
            if (magellan.GPSSendWaypoint(pWaypoint.get(), nullptr, 0, 0) != GPS_OK) {
                state.SkipWithError("a waypoint was not sent");
                break;
            }
        magellan.GPSEndTransaction();
        line.unit.Stop();
        const gpsunit::CLineUnit::Stats stats = line.unit.GetStats();
        Report(state, stats.nBytesIn, stats.dInSeconds, stats.dInSeconds - LineSeconds(stats.nBytesIn), "sent_");
        state.counters["baud"] = stats.nBaud;
    }
}

void ReceiveWaypoints(benchmark::State& state)
{
    const int nCount = static_cast<int>(state.range(0));
    const std::string strMemory = Memory(nCount);
    for (auto _ : state) {
        int nReceived = 0;
        {
            CLine line(strMemory);
            CMagellan magellan(MagellanReceiver());
            if (magellan.GPSBeginTransaction() != GPS_OK) {
                state.SkipWithError("no connection");
                return;
            }
            line.unit.ResetStats();
            if (magellan.GPSBeginReceiveWaypoints() != GPS_OK) {
                state.SkipWithError("no download");
                return;
            }
            const Clock::time_point start = Clock::now();
            for (;;) {
                CWaypoint* pWaypoint = nullptr;
                if (magellan.GPSReceiveWaypoint(&pWaypoint, nullptr, nReceived, 0) != GPS_OK || !pWaypoint)
                    break;
                delete pWaypoint;
                ++nReceived;
            }
            state.counters["received_wall_s"] = std::chrono::duration<double>(Clock::now() - start).count();
            magellan.GPSEndTransaction();
            line.unit.Stop();
            const gpsunit::CLineUnit::Stats stats = line.unit.GetStats();
            Report(state, stats.nBytesOut, stats.dOutSeconds, stats.dHeldBackSeconds, "received_");
        }
        state.counters["received_waypoints"] = nReceived;

        // GPSBabel on the same unit.
        CLine line(strMemory);
        const std::string strCommand = "gpsbabel -w -i magellan,baud=" + std::to_string(kBaud) + " -f " +
                                       line.unit.SlavePath() + " -o gpx -F /dev/null 2>/dev/null";
        const Clock::time_point babelStart = Clock::now();
        const int nStatus = std::system(strCommand.c_str());
        const double dBabel = std::chrono::duration<double>(Clock::now() - babelStart).count();
        line.unit.Stop();
        const gpsunit::CLineUnit::Stats stats = line.unit.GetStats();
        if (nStatus == 0) {
            Report(state, stats.nBytesOut, stats.dOutSeconds, stats.dHeldBackSeconds, "gpsbabel_");
            state.counters["gpsbabel_wall_s"] = dBabel;
        }
    }
}

} // namespace

BENCHMARK(SendWaypoints)->Arg(10000)->Arg(500)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(ReceiveWaypoints)->Arg(10000)->Arg(500)->Iterations(1)->Unit(benchmark::kSecond);
