// What a unit sends on its serial line, read by the driver's sentence reader through a real
// pseudo-terminal as a download waits for sentences: the input's bytes in timed pieces
// (FuzzSerialLine.h), then a line end and a good sentence. Each sentence read must build again
// to what the line carried, the buffer holds no more than its room, nothing is reported as a
// program fault, the reader comes to an end, and the good sentence at the end is read.

#include "FuzzSerialLine.h"
#include "FuzzSupport.h"

#include "foundation/Errors.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "receivers/NMEA.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

const std::string kLastSentence = "$GPGGA,1,,3*78\r\n";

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
    int& nReports = FuzzReaderReports();

    CFuzzSerialLine line(data, size, "\r\n" + kLastSentence);
    nReports = 0;
    {
        CGPSReceiver receiver(GPSModelTable::FindModelByName(_T("Windows Generic NMEA GPS Receiver")));
        CNMEA nmea(&receiver);
        READER_CHECK(nmea.GPSBeginTransaction() == GPS_OK);
        line.Start();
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
            nQuiet = nResult == GPS_ERROR_NO_DATA && line.AllSent() && nmea.GetBufferedLength() == 0 ? nQuiet + 1 : 0;
        }
        READER_CHECK(strLast == kLastSentence);
        nmea.GPSEndTransaction();
    }
    READER_CHECK(nReports == 0);
    return 0;
}
