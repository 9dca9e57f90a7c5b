// gpsunit: a simulated Magellan or NMEA unit on a pseudo-terminal. Prints the terminal's path,
// serves until its standard input closes or it is told to stop, then writes what was uploaded
// and ends with 0 when the script's expectations were met, 1 when not, 2 on a wrong call.
//   gpsunit [--script FILE] [--record FILE] [--stats] [OPTION...]
// Options, also a script's lines without the dashes: magellan | nmea, memory FILE, log FILE,
// pause MS, handshaking, burst (answers reach the terminal whole), long N (a waypoint sentence
// of N bytes after the first waypoint of the answer), fault silent | stop N | garbage |
// checksum N | unknown N | split N | slow N | late N | close N | handshake-wrong, expect BODY (a
// sentence the host must send, in order), expect-record FILE (the upload byte for byte).
#include "GPSUnit.h"
#include "ServeLoop.h"

#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// A script's line is an option and its value; the value of "expect" is the rest of the line.
bool ReadScript(const std::string& strPath, std::vector<std::string>& words)
{
    std::ifstream in(strPath);
    if (!in)
        return false;
    for (std::string strLine; std::getline(in, strLine);) {
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        std::istringstream line(strLine);
        std::string strKey;
        if (!(line >> strKey) || strKey[0] == '#')
            continue;
        words.push_back(strKey);
        if (strKey == "expect") {
            std::string strRest;
            std::getline(line >> std::ws, strRest);
            words.push_back(strRest);
        } else
            for (std::string strWord; line >> strWord;)
                words.push_back(strWord);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // A unit left behind by a test that died ends with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    prctl(PR_SET_TIMERSLACK, 1UL);
    std::vector<std::string> words;
    std::string strRecord;
    bool bStats = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--script" && i + 1 < argc) {
            if (!ReadScript(argv[++i], words)) {
                std::cerr << "gpsunit: cannot read " << argv[i] << "\n";
                return 2;
            }
        } else if (arg == "--record" && i + 1 < argc)
            strRecord = argv[++i];
        else if (arg == "--stats")
            bStats = true;
        else
            words.push_back(arg);
    }
    gpsunit::Script script;
    std::string strError;
    if (!gpsunit::ParseScriptWords(words, script, strError)) {
        std::cerr << "gpsunit: " << strError << "\n";
        return 2;
    }
    gpsunit::CLineUnit unit(script);
    if (!unit.IsOpen()) {
        std::cerr << "gpsunit: no pseudo-terminal\n";
        return 2;
    }
    simulators::CatchStopSignals();
    std::signal(SIGPIPE, SIG_IGN);
    std::cout << unit.SlavePath() << std::endl;
    simulators::ServeUntilInputCloses();
    unit.Stop();
    if (!strRecord.empty())
        std::ofstream(strRecord, std::ios::binary) << unit.Record();
    if (bStats) {
        const gpsunit::CLineUnit::Stats stats = unit.GetStats();
        std::cerr << "baud " << stats.nBaud << "\nbytes-in " << stats.nBytesIn << "\nbytes-out " << stats.nBytesOut
                  << "\nin-seconds " << stats.dInSeconds << "\nout-seconds " << stats.dOutSeconds
                  << "\nheld-back-seconds " << stats.dHeldBackSeconds << "\n";
    }
    std::string strWhy;
    if (!unit.ExpectationsMet(strWhy)) {
        std::cerr << "gpsunit: " << strWhy;
        return 1;
    }
    return 0;
}
