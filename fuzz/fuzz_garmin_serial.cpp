// What a Garmin unit sends on its serial line, read by the driver's frame reader through a
// real pseudo-terminal as a transfer waits for packets, each acknowledged: the input's bytes in
// timed pieces (FuzzSerialLine.h), then a good frame. Each packet read must frame again to the
// same id and data, the held bytes stay within the buffer, nothing is reported as a program
// fault and the reader comes to an end.

#include "FuzzSerialLine.h"
#include "FuzzSupport.h"

#include "foundation/Errors.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "receivers/Garmin.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// FuzzCheck that names what failed.
#define READER_CHECK(condition)                                                                                        \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "fuzz_garmin_serial: %s does not hold\n", #condition);                                \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

std::string LastFrame()
{
    const BYTE data[] = {0x10, 0x03, 0x42};
    const std::vector<BYTE> frame = BuildGarminSerialFrame(0x1B, data, 3);
    return std::string(frame.begin(), frame.end());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    int& nReports = FuzzReaderReports();

    CFuzzSerialLine line(data, size, LastFrame());
    nReports = 0;
    {
        CGPSReceiver receiver(GPSModelTable::FindModelByName(_T("Garmin GPSMAP 60CSx")));
        receiver.SetUseFile(false);
        receiver.SetUseMTP(false);
        receiver.SetUseUSB(false);
        CGarmin garmin(&receiver);
        READER_CHECK(garmin.OpenSerialPort() == GPS_OK);
        line.Start();
        int nQuiet = 0;
        for (int nCalls = 0; nQuiet < 2; ++nCalls) {
            READER_CHECK(nCalls < 100000);
            std::unique_ptr<CGarminPacket> pPacket;
            const int nResult = garmin.GetPacketAndAck(pPacket, 2);
            READER_CHECK(garmin.GetHeldCount() <= static_cast<uint32_t>(kGarminBufferSize));
            READER_CHECK(nResult == GPS_OK || nResult == GPS_ERROR_NO_DATA || nResult == GPS_ERROR_NOT_UNDERSTOOD);
            READER_CHECK((nResult == GPS_OK) == (pPacket != nullptr));
            if (pPacket) {
                const std::vector<BYTE> built =
                    BuildGarminSerialFrame(pPacket->GetId(), pPacket->GetData(), pPacket->GetSize());
                GarminFrame again;
                READER_CHECK(ParseGarminSerialFrame(built.data(), built.size(), again) == GarminParse::Complete);
                READER_CHECK(again.bChecksumOk && again.nId == pPacket->GetId() &&
                             again.data ==
                                 std::vector<BYTE>(pPacket->GetData(), pPacket->GetData() + pPacket->GetSize()));
            }
            nQuiet = nResult == GPS_ERROR_NO_DATA && line.AllSent() ? nQuiet + 1 : 0;
        }
        garmin.CloseSerialPort();
    }
    READER_CHECK(nReports == 0);
    return 0;
}
