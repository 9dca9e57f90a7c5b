// What a unit sends on its serial line, read by the driver's sentence reader through a real
// pseudo-terminal, as a download waits for sentences: the input's bytes reach the line in
// pieces, a 0x01 byte pausing 100 ms and a 0x02 byte 3 s (more than a wait for a sentence),
// then a line end and a good sentence. Each sentence read must build again to what the line
// carried, the buffer holds no more than its room, nothing is reported as a program fault, the
// reader comes to an end, and the good sentence at the end is read.

#include "FuzzSupport.h"

#include "foundation/Errors.h"
#include "geodesy/Datum.h"
#include "geodesy/DatumCatalogue.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "receivers/NMEA.h"
#include "serial/SerialClock.h"
#include "serial/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const std::string kLastSentence = "$GPGGA,1,,3*78\r\n";

struct Piece
{
    int64_t nDueMs;
    std::string bytes;
};

// The unit's end of the line and the time of every serial wait: a wait lets the pieces due by
// its end reach the line, and time passes only in waits.
class CUnitClock : public CSerialClock
{
public:
    CUnitClock(int nMaster, std::deque<Piece> pieces) : m_nMaster(nMaster), m_pieces(std::move(pieces)) {}

    // The unit starts sending once the line is open: the open drops what came before.
    void Start()
    {
        m_nStartMs = m_nNowMs;
        m_bStarted = true;
        Send();
    }
    int64_t NowMs() override { return m_nNowMs; }
    bool WaitForLine(int, bool, int64_t nMs) override
    {
        if (Send())
            return false;
        const int64_t nUntil = m_nNowMs + std::max<int64_t>(nMs, 1);
        m_nNowMs = !m_bStarted || m_pieces.empty()
                       ? nUntil
                       : std::min(nUntil, std::max(m_nStartMs + m_pieces.front().nDueMs, m_nNowMs + 1));
        Send();
        return false;
    }
    void Sleep(int64_t nMs) override
    {
        m_nNowMs += std::max<int64_t>(nMs, 1);
        Send();
    }
    bool AllSent() const { return m_pieces.empty(); }

private:
    // Writes what is due and fits on the line; whether anything was written.
    bool Send()
    {
        bool bWrote = false;
        while (m_bStarted && !m_pieces.empty() && m_nStartMs + m_pieces.front().nDueMs <= m_nNowMs) {
            std::string& bytes = m_pieces.front().bytes;
            const ssize_t n = bytes.empty() ? 0 : ::write(m_nMaster, bytes.data(), bytes.size());
            if (n > 0) {
                bytes.erase(0, static_cast<size_t>(n));
                bWrote = true;
            }
            if (!bytes.empty())
                break;
            m_pieces.pop_front();
        }
        return bWrote;
    }

    int m_nMaster;
    std::deque<Piece> m_pieces;
    int64_t m_nNowMs = 0;
    int64_t m_nStartMs = 0;
    bool m_bStarted = false;
};

std::deque<Piece> Pieces(const uint8_t* data, size_t size)
{
    std::deque<Piece> pieces(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0x01 || data[i] == 0x02)
            pieces.push_back({pieces.back().nDueMs + (data[i] == 0x01 ? 100 : 3000), std::string()});
        else
            pieces.back().bytes += static_cast<char>(data[i]);
    }
    pieces.back().bytes += "\r\n" + kLastSentence;
    return pieces;
}

// A master without blocking and the path of its slave; -1 when there is none.
int OpenMaster(std::string& strSlave)
{
    const int nMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (nMaster < 0)
        return -1;
    const char* pszSlave = ::grantpt(nMaster) == 0 && ::unlockpt(nMaster) == 0 ? ::ptsname(nMaster) : nullptr;
    if (!pszSlave) {
        ::close(nMaster);
        return -1;
    }
    strSlave = pszSlave;
    return nMaster;
}

int g_nReports = 0;

// FuzzCheck that names what failed, since the reader's state is gone by the time a finding is
// looked at.
#define READER_CHECK(condition)                                                                                        \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "fuzz_nmea_reader: %s does not hold\n", #condition);                                  \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    static const bool bReady = [] {
        if (GetDatumList().IsEmpty())
            BuildDatumTable();
        SetErrorReportPresenter([](const CString&, const CString&) {
            ++g_nReports;
            return false;
        });
        return true;
    }();
    (void)bReady;

    std::string strSlave;
    const int nMaster = OpenMaster(strSlave);
    if (nMaster < 0)
        std::abort();
    CUnitClock clock(nMaster, Pieces(data, size));
    CSerialClock* pPrevious = SetSerialClock(&clock);
    const CString strPreviousRedirect = SetSerialOpenRedirect(AfxUtf8ToString(strSlave.c_str()));
    g_nReports = 0;
    {
        CGPSReceiver receiver(GPSModelTable::FindModelByName(_T("Windows Generic NMEA GPS Receiver")));
        CNMEA nmea(&receiver);
        READER_CHECK(nmea.GPSBeginTransaction() == GPS_OK);
        clock.Start();
        std::string strLast;
        int nQuiet = 0;
        // Each call takes bytes or waits out its time, so the input is read within this many.
        for (int nCalls = 0; nQuiet < 2; ++nCalls) {
            READER_CHECK(nCalls < 100000);
            std::unique_ptr<CNMEAPacket> pPacket;
            const int nResult = nmea.GetPacketOrTimeout(pPacket, 2);
            READER_CHECK(nmea.GetBufferedLength() >= 0 && nmea.GetBufferedLength() <= kNMEABufferSize);
            READER_CHECK(nResult == GPS_OK || nResult == GPS_ERROR_NO_DATA || nResult == GPS_ERROR_NOT_UNDERSTOOD ||
                         nResult == GPS_ERROR_NMEA_DATA);
            READER_CHECK((nResult == GPS_OK) == (pPacket != nullptr));
            if (pPacket) {
                READER_CHECK(nmea.GetReceivedList().GetCount() > 0);
                const std::string strBuilt = pPacket->BuildSentence();
                strLast = strBuilt;
                // The separator row and addresses of no known type (ended by a line feed) name
                // no sentence to send.
                if (pPacket->GetType() != 14 && pPacket->GetType() != kNMEAUnknownType) {
                    CNMEAPacket again;
                    int nLength = static_cast<int>(strBuilt.size());
                    READER_CHECK(again.ParseSentence(false, strBuilt.c_str(), nullptr, nLength) == NMEA_PARSED);
                    READER_CHECK(again.BuildSentence() == strBuilt);
                }
            }
            nQuiet = nResult == GPS_ERROR_NO_DATA && clock.AllSent() && nmea.GetBufferedLength() == 0 ? nQuiet + 1 : 0;
        }
        READER_CHECK(strLast == kLastSentence);
        nmea.GPSEndTransaction();
    }
    READER_CHECK(g_nReports == 0);
    SetSerialOpenRedirect(strPreviousRedirect);
    SetSerialClock(pPrevious);
    ::close(nMaster);
    return 0;
}
