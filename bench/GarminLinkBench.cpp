// The Garmin serial link against garmin-sim paced at a line's speed: a transaction and the
// whole track log, with the bytes each way, the line's own time (stop-and-wait, 10 bits a
// byte), the wall time and their ratio, and the delay from the end of a unit's frame to the
// program's ACK.
//   bench_garminlink [--points N] [--baud LIST]   (LIST: comma-separated, default 9600,115200)
#include "geodesy/Datum.h"
#include "geodesy/DatumCatalogue.h"
#include "objects/Track.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "receivers/Garmin.h"
#include "serial/SerialPort.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct SimProcess
{
    pid_t pid = -1;
    int stdinWrite = -1;
    std::string strPath;
    std::string strStats;
};

bool StartSim(SimProcess& sim, int nBaud, int nPoints)
{
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        return false;
    sim.strStats = "/tmp/bench-garminlink-" + std::to_string(getpid()) + ".txt";
    const std::string strBaud = std::to_string(nBaud), strPoints = std::to_string(nPoints);
    sim.pid = fork();
    if (sim.pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        FILE* pStats = std::freopen(sim.strStats.c_str(), "w", stderr);
        (void)pStats;
        close(in[1]);
        close(out[0]);
        execl(QUORVEL_GARMIN_SIM, "garmin-sim", "--data", "track", "--points", strPoints.c_str(), "--baud",
              strBaud.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    sim.stdinWrite = in[1];
    char buffer[256] = {};
    size_t n = 0;
    while (n + 1 < sizeof buffer && read(out[0], buffer + n, 1) == 1 && buffer[n] != '\n')
        ++n;
    close(out[0]);
    sim.strPath.assign(buffer, n);
    return !sim.strPath.empty();
}

std::map<std::string, long long> StopSim(SimProcess& sim)
{
    close(sim.stdinWrite);
    int nStatus = 0;
    waitpid(sim.pid, &nStatus, 0);
    std::map<std::string, long long> stats;
    std::ifstream in(sim.strStats);
    std::string strKey;
    long long nValue = 0;
    while (in >> strKey >> nValue)
        stats[strKey] = nValue;
    std::remove(sim.strStats.c_str());
    return stats;
}

double ProcessCpuSeconds()
{
    struct rusage usage
    {};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

int main(int argc, char** argv)
{
    int nPoints = 10000;
    std::vector<int> bauds = {9600, 115200};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--points")
            nPoints = std::atoi(argv[i + 1]);
        else if (arg == "--baud") {
            bauds.clear();
            std::stringstream list(argv[i + 1]);
            for (std::string item; std::getline(list, item, ',');)
                bauds.push_back(std::atoi(item.c_str()));
        }
    }
    if (GetDatumList().IsEmpty())
        BuildDatumTable();
    // ack-s: the program's delays from a frame's end to its ACK, summed; sim-late-s: how long the
    // simulator's pacing overslept its deadlines. Line time plus both is what a run can take.
    // cpu-s: what the program itself used of the processor during the run.
    std::printf("%8s %10s %10s %10s %10s %10s %7s %10s %10s %8s %10s %6s\n", "baud", "bytes-in", "bytes-out", "line-s",
                "wall-s", "points/s", "ratio", "ack-med-us", "ack-p99-us", "ack-s", "sim-late-s", "cpu-s");
    for (int nBaud : bauds) {
        SimProcess sim;
        if (!StartSim(sim, nBaud, nPoints)) {
            std::fprintf(stderr, "garmin-sim did not start\n");
            return 1;
        }
        SetSerialOpenRedirect(AfxUtf8ToString(sim.strPath));
        CGPSReceiver receiver(GPSModelTable::FindModelByName(_T("Garmin GPSMAP 60CSx")));
        receiver.SetUseUSB(false);
        receiver.SetUseFile(false);
        receiver.SetBaudRate(nBaud);
        CGarmin garmin(&receiver);
        const double dCpuBefore = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        int nResult = garmin.GPSBeginTransaction();
        CPtrList tracks;
        if (nResult == GPS_OK)
            nResult = garmin.ReceiveTracks(&tracks, nullptr, nullptr);
        garmin.GPSEndTransaction();
        const double dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double dCpu = ProcessCpuSeconds() - dCpuBefore;
        int nReceived = 0;
        while (!tracks.IsEmpty()) {
            auto* pTrack = static_cast<CTrack*>(tracks.RemoveHead());
            nReceived += pTrack->GetPointCount();
            delete pTrack;
        }
        std::map<std::string, long long> stats = StopSim(sim);
        const double dLine = static_cast<double>(stats["bytes-in"] + stats["bytes-out"]) * 10.0 / nBaud;
        std::printf("%8d %10lld %10lld %10.2f %10.2f %10.0f %7.3f %10lld %10lld %8.2f %10.2f %6.2f\n", nBaud,
                    stats["bytes-in"], stats["bytes-out"], dLine, dWall, nReceived / dWall, dWall / dLine,
                    stats["ack-median-us"], stats["ack-p99-us"], stats["ack-total-us"] / 1e6, stats["late-us"] / 1e6,
                    dCpu);
        if (nResult != GPS_OK || nReceived != nPoints)
            std::fprintf(stderr, "result %d, %d of %d points\n", nResult, nReceived, nPoints);
    }
    SetSerialOpenRedirect(CString());
    return 0;
}
