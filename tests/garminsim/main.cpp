// garmin-sim: a simulated Garmin unit on a pseudo-terminal. Prints the terminal's path, serves
// until its standard input closes or it is told to stop, then writes what was uploaded.
//   garmin-sim [--unit NAME] [--data small|track] [--points N] [--baud N] [--uploads FILE]
#include "GarminSim.h"
#include "ServeLoop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <numeric>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    std::string strUnit = "modern", strData = "small", strUploads;
    int nPoints = 10000, nBaud = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool bValue = i + 1 < argc;
        if (arg == "--unit" && bValue)
            strUnit = argv[++i];
        else if (arg == "--data" && bValue)
            strData = argv[++i];
        else if (arg == "--points" && bValue)
            nPoints = std::atoi(argv[++i]);
        else if (arg == "--baud" && bValue)
            nBaud = std::atoi(argv[++i]);
        else if (arg == "--uploads" && bValue)
            strUploads = argv[++i];
        else {
            std::cerr << "usage: garmin-sim [--unit NAME] [--data small|track] [--points N] [--baud N] "
                         "[--uploads FILE]\n";
            return 2;
        }
    }
    const garminsim::Unit* pUnit = garminsim::FindUnit(strUnit);
    if (!pUnit) {
        std::cerr << "garmin-sim: no unit named " << strUnit << "\n";
        return 2;
    }
    // The pacing sleeps twice a packet; the default slack of 50 us would add up to the line's time.
    prctl(PR_SET_TIMERSLACK, 1UL);
    garminsim::CUnit unit(*pUnit, strData == "track" ? garminsim::TrackData(nPoints) : garminsim::SmallData());
    garminsim::CSerialUnit line(unit, nBaud);
    if (!line.IsOpen()) {
        std::cerr << "garmin-sim: no pseudo-terminal\n";
        return 1;
    }
    simulators::CatchStopSignals();
    std::cout << line.SlavePath() << std::endl;
    simulators::ServeUntilInputCloses();
    std::vector<int64_t> delays = line.AckDelays();
    std::sort(delays.begin(), delays.end());
    auto at = [&delays](double dShare) {
        return delays.empty() ? 0 : delays[std::min(delays.size() - 1, static_cast<size_t>(dShare * delays.size()))];
    };
    std::cerr << "bytes-in " << line.BytesIn() << "\nbytes-out " << line.BytesOut() << "\nack-median-us " << at(0.5)
              << "\nack-p99-us " << at(0.99) << "\nack-total-us "
              << std::accumulate(delays.begin(), delays.end(), int64_t{0}) << "\nlate-us " << line.LateMicroseconds()
              << "\n";
    if (!strUploads.empty()) {
        std::ofstream out(strUploads);
        for (const std::string& strLine : unit.UploadLines())
            out << strLine << "\n";
    }
    return 0;
}
