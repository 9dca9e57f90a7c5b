// Waypoints over a serial line at the unit's pace: the Magellan driver sends and receives
// them through a pseudo-terminal whose far end takes and gives bytes no faster than the line's
// speed (10 bits a byte). Each run reports the bytes, the line's own time, the measured time
// and their ratio, and for the download the same for GPSBabel on the same unit.
// The waypoint count is the argument of each benchmark.
#include "objects/Waypoint.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "receivers/Magellan.h"
#include "serial/SerialPort.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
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

// The unit's end of the line: it answers VERSION and WAYPOINT, gives its memory at the line's
// pace and takes what it is sent no faster than the line would.
class CPacedUnit
{
public:
    CPacedUnit(int nMaster, std::string strMemory) : m_nMaster(nMaster), m_strMemory(std::move(strMemory))
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~CPacedUnit()
    {
        m_bStop = true;
        m_thread.join();
    }
    size_t m_nReceived = 0;
    size_t m_nSent = 0;
    double m_dReceiveSeconds = 0;
    double m_dSendSeconds = 0;

private:
    void Send(const std::string& strBytes)
    {
        const Clock::time_point start = Clock::now();
        for (size_t n = 0; n < strBytes.size();) {
            const size_t nChunk = std::min<size_t>(64, strBytes.size() - n);
            if (write(m_nMaster, strBytes.data() + n, nChunk) != static_cast<ssize_t>(nChunk))
                return;
            n += nChunk;
            std::this_thread::sleep_until(start +
                                          std::chrono::microseconds(static_cast<long long>(LineSeconds(n) * 1e6)));
        }
        m_nSent += strBytes.size();
        m_dSendSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    void Run()
    {
        std::string strPending;
        Clock::time_point first{};
        while (!m_bStop) {
            struct pollfd poller = {m_nMaster, POLLIN, 0};
            if (poll(&poller, 1, 20) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = read(m_nMaster, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            if (m_nReceived == 0)
                first = Clock::now();
            m_nReceived += static_cast<size_t>(n);
            // The line would have taken this long for what came so far.
            std::this_thread::sleep_until(
                first + std::chrono::microseconds(static_cast<long long>(LineSeconds(m_nReceived) * 1e6)));
            m_dReceiveSeconds = std::chrono::duration<double>(Clock::now() - first).count();
            strPending.append(buffer, static_cast<size_t>(n));
            for (size_t nEnd; (nEnd = strPending.find("\r\n")) != std::string::npos;) {
                const std::string strLine = strPending.substr(0, nEnd);
                strPending.erase(0, nEnd + 2);
                if (strLine.rfind("$PMGNCMD,VERSION", 0) == 0)
                    Send(Sentence("$PMGNVER,33,4.01,eXplorist 500,,12345"));
                else if (strLine.rfind("$PMGNCMD,WAYPOINT", 0) == 0)
                    Send(m_strMemory + Sentence("$PMGNCMD,END"));
            }
        }
    }

    int m_nMaster;
    std::string m_strMemory;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

struct CLine
{
    CLine()
    {
        char name[128] = {};
        openpty(&nMaster, &nSlave, name, nullptr, nullptr);
        struct termios tio;
        tcgetattr(nMaster, &tio);
        cfmakeraw(&tio);
        tcsetattr(nMaster, TCSANOW, &tio);
        strPath = name;
        previous = SetSerialOpenRedirect(AfxUtf8ToString(name));
    }
    ~CLine()
    {
        SetSerialOpenRedirect(previous);
        close(nMaster);
        close(nSlave);
    }
    int nMaster = -1;
    int nSlave = -1;
    std::string strPath;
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

void Report(benchmark::State& state, size_t nBytes, double dSeconds, const char* pszPrefix)
{
    state.counters[std::string(pszPrefix) + "bytes"] = static_cast<double>(nBytes);
    state.counters[std::string(pszPrefix) + "line_s"] = LineSeconds(nBytes);
    state.counters[std::string(pszPrefix) + "measured_s"] = dSeconds;
    state.counters[std::string(pszPrefix) + "ratio"] = nBytes ? dSeconds / LineSeconds(nBytes) : 0;
}

void SendWaypoints(benchmark::State& state)
{
    const int nCount = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CLine line;
        CMagellan magellan(MagellanReceiver());
        std::vector<std::unique_ptr<CWaypoint>> waypoints;
        for (int i = 0; i < nCount; ++i) {
            CString strName;
            strName.Format(_T("WP%05d"), i);
            waypoints.push_back(std::make_unique<CWaypoint>(47.0 + (i % 60) / 60.0, -122.0, 10.0f, 1e25, -1, CString(),
                                                            strName, CString(), strName, CString()));
        }
        CPacedUnit unit(line.nMaster, "");
        if (magellan.GPSBeginTransaction() != GPS_OK) {
            state.SkipWithError("no connection");
            return;
        }
        const size_t nBefore = unit.m_nReceived;
        for (auto& pWaypoint : waypoints)
            if (magellan.GPSSendWaypoint(pWaypoint.get(), nullptr, 0, 0) != GPS_OK) {
                state.SkipWithError("a waypoint was not sent");
                break;
            }
        magellan.GPSEndTransaction();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Report(state, unit.m_nReceived - nBefore, unit.m_dReceiveSeconds, "sent_");
    }
}

void ReceiveWaypoints(benchmark::State& state)
{
    const int nCount = static_cast<int>(state.range(0));
    const std::string strMemory = Memory(nCount);
    for (auto _ : state) {
        CLine line;
        CMagellan magellan(MagellanReceiver());
        int nReceived = 0;
        Clock::time_point start;
        {
            CPacedUnit unit(line.nMaster, strMemory);
            if (magellan.GPSBeginTransaction() != GPS_OK || magellan.GPSBeginReceiveWaypoints() != GPS_OK) {
                state.SkipWithError("no connection");
                return;
            }
            start = Clock::now();
            for (;;) {
                CWaypoint* pWaypoint = nullptr;
                if (magellan.GPSReceiveWaypoint(&pWaypoint, nullptr, nReceived, 0) != GPS_OK || !pWaypoint)
                    break;
                delete pWaypoint;
                ++nReceived;
            }
            const double dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
            magellan.GPSEndTransaction();
            Report(state, strMemory.size(), dSeconds, "received_");
        }
        state.counters["received_waypoints"] = nReceived;

        // GPSBabel on the same unit and line.
        CPacedUnit unit(line.nMaster, strMemory);
        const Clock::time_point babelStart = Clock::now();
        const std::string strCommand =
            "gpsbabel -w -i magellan,baud=115200 -f " + line.strPath + " -o gpx -F /dev/null 2>/dev/null";
        const int nStatus = std::system(strCommand.c_str());
        const double dBabel = std::chrono::duration<double>(Clock::now() - babelStart).count();
        if (nStatus == 0)
            Report(state, strMemory.size(), dBabel, "gpsbabel_");
    }
}

} // namespace

BENCHMARK(SendWaypoints)->Arg(10000)->Arg(500)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(ReceiveWaypoints)->Arg(10000)->Arg(500)->Iterations(1)->Unit(benchmark::kSecond);
