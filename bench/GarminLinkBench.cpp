// The Garmin serial link against garmin-sim paced at a line's speed: a transaction and the
// whole track log, with the bytes each way, the line's own time (stop-and-wait, 10 bits a
// byte), the wall time and their ratio. Of the rest, held-s is how long the unit waited for
// ACKs after its frames were out, and unit-late-s how late the unit itself put its bytes on the
// line; on-time is the ratio without the latter. A reference host, a bare poll/read/write loop,
// then takes the same log from a fresh unit: its held-s is what the pseudo-terminal and the
// simulator cost alone, and the program's held-s beyond it is what the program held the unit
// back.
//   bench_garminlink [--points N] [--baud LIST]   (LIST: comma-separated, default 9600,115200)
#include "geodesy/Datum.h"
#include "geodesy/DatumCatalogue.h"
#include "objects/Track.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "receivers/Garmin.h"
#include "serial/SerialPort.h"

#include <asm/termbits.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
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

bool WriteFrame(int fd, int nId, std::vector<BYTE> data)
{
    const std::vector<BYTE> frame = BuildGarminSerialFrame(nId, data.data(), static_cast<int>(data.size()));
    for (size_t nDone = 0; nDone < frame.size();) {
        const ssize_t n = ::write(fd, frame.data() + nDone, frame.size() - nDone);
        if (n > 0)
            nDone += static_cast<size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
    }
    return true;
}

// The least a host can do: asks for the product data and the track log and ACKs every frame as
// soon as it is whole. Returns the track points received, -1 when the unit did not answer.
int ReferenceHost(const std::string& strPath, int nBaud)
{
    const int fd = ::open(strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct termios2 tio;
    if (::ioctl(fd, TCGETS2, &tio) == 0) {
        tio.c_iflag = 0;
        tio.c_oflag = 0;
        tio.c_lflag = 0;
        tio.c_cflag = CS8 | CLOCAL | CREAD | BOTHER | (BOTHER << IBSHIFT);
        tio.c_ispeed = tio.c_ospeed = static_cast<speed_t>(nBaud);
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        ::ioctl(fd, TCSETS2, &tio);
    }
    int nPoints = 0;
    bool bAsked = false, bDone = false;
    std::vector<BYTE> held;
    if (!WriteFrame(fd, kGarminPidProductRqst, {}))
        bDone = true;
    while (!bDone) {
        BYTE buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            struct pollfd poller = {fd, POLLIN, 0};
            if (::poll(&poller, 1, 5000) <= 0) {
                nPoints = -1;
                break;
            }
            continue;
        }
        held.insert(held.end(), buffer, buffer + n);
        GarminFrame frame;
        while (!bDone && ParseGarminSerialFrame(held.data(), held.size(), frame) == GarminParse::Complete) {
            held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(frame.nLength));
            if (frame.nId == kGarminPidAck || frame.nId == kGarminPidNak)
                continue;
            WriteFrame(fd, kGarminPidAck, {static_cast<BYTE>(frame.nId), 0});
            if (frame.nId == kGarminPidProtocolArray && !bAsked) {
                WriteFrame(fd, kGarminPidCommandData, {kGarminCommandTransferTrk, 0});
                bAsked = true;
            }
            nPoints += frame.nId == kGarminPidTrkData ? 1 : 0;
            bDone = frame.nId == kGarminPidXferCmplt;
        }
    }
    ::close(fd);
    return nPoints;
}

// The program's own transaction and track log download.
int ProgramHost(const std::string& strPath, int nBaud, CPtrList& tracks)
{
    SetSerialOpenRedirect(AfxUtf8ToString(strPath));
    CGPSReceiver receiver(GPSModelTable::FindModelByName(_T("Garmin GPSMAP 60CSx")));
    receiver.SetUseUSB(false);
    receiver.SetUseFile(false);
    receiver.SetBaudRate(nBaud);
    CGarmin garmin(&receiver);
    int nResult = garmin.GPSBeginTransaction();
    if (nResult == GPS_OK)
        nResult = garmin.ReceiveTracks(&tracks, nullptr, nullptr);
    garmin.GPSEndTransaction();
    return nResult;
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
    // ack-med-us, ack-p99-us: the unit's waits from a frame's end to its ACK; cpu-s: what the host
    // used of the processor during the run.
    std::printf("%8s %9s %9s %9s %8s %8s %8s %6s %8s %11s %7s %10s %10s %6s\n", "baud", "host", "bytes-in", "bytes-out",
                "line-s", "wall-s", "points/s", "ratio", "held-s", "unit-late-s", "on-time", "ack-med-us", "ack-p99-us",
                "cpu-s");
    for (int nBaud : bauds) {
        double dHeld[2] = {};
        for (const bool bReference : {false, true}) {
            SimProcess sim;
            if (!StartSim(sim, nBaud, nPoints)) {
                std::fprintf(stderr, "garmin-sim did not start\n");
                return 1;
            }
            const double dCpuBefore = ProcessCpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            int nResult = GPS_OK;
            int nReceived = 0;
            CPtrList tracks;
            if (bReference)
                nReceived = ReferenceHost(sim.strPath, nBaud);
            else
                nResult = ProgramHost(sim.strPath, nBaud, tracks);
            const double dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double dCpu = ProcessCpuSeconds() - dCpuBefore;
            while (!tracks.IsEmpty()) {
                auto* pTrack = static_cast<CTrack*>(tracks.RemoveHead());
                nReceived += pTrack->GetPointCount();
                delete pTrack;
            }
            std::map<std::string, long long> stats = StopSim(sim);
            const double dLine = static_cast<double>(stats["bytes-in"] + stats["bytes-out"]) * 10.0 / nBaud;
            const double dLate = stats["late-us"] / 1e6;
            dHeld[bReference] = stats["ack-total-us"] / 1e6;
            std::printf("%8d %9s %9lld %9lld %8.2f %8.2f %8.0f %6.3f %8.2f %11.2f %7.3f %10lld %10lld %6.2f\n", nBaud,
                        bReference ? "reference" : "program", stats["bytes-in"], stats["bytes-out"], dLine, dWall,
                        nReceived / dWall, dWall / dLine, dHeld[bReference], dLate, (dWall - dLate) / dLine,
                        stats["ack-median-us"], stats["ack-p99-us"], dCpu);
            if (nResult != GPS_OK || nReceived != nPoints)
                std::fprintf(stderr, "result %d, %d of %d points\n", nResult, nReceived, nPoints);
        }
        std::printf("%8d the program held the unit back %.2f s\n", nBaud, dHeld[0] - dHeld[1]);
    }
    SetSerialOpenRedirect(CString());
    return 0;
}
