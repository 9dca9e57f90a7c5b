// What a unit sends on its serial line: every sentence the parser takes out of the bytes, in
// order, as the driver does; each sentence read is built again and must read the same.

#include "FuzzSupport.h"

#include "receivers/NMEAPacket.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (bool bLineEndOptional : {false, true}) {
        size_t nOffset = 0;
        while (nOffset < input.size()) {
            CNMEAPacket packet;
            const char* pStart = nullptr;
            int nLength = static_cast<int>(input.size() - nOffset);
            const int nResult = packet.ParseSentence(bLineEndOptional, input.data() + nOffset, &pStart, nLength);
            FuzzCheck(nResult >= NMEA_PARSED && nResult <= NMEA_TOO_LONG);
            if (nResult == NMEA_INCOMPLETE)
                break;
            FuzzCheck(nLength > 0 && static_cast<size_t>(nLength) <= input.size() - nOffset);
            nOffset += static_cast<size_t>(nLength);
            // The separator row and addresses of no known type name no sentence to send.
            if (nResult != NMEA_PARSED || packet.GetType() == 14 || packet.GetType() == kNMEAUnknownType)
                continue;
            FuzzCheck(packet.GetLastFieldIndex() < kNMEAFieldCount);
            const std::string strBuilt = packet.BuildSentence();
            CNMEAPacket again;
            int nAgain = static_cast<int>(strBuilt.size());
            FuzzCheck(again.ParseSentence(false, strBuilt.c_str(), nullptr, nAgain) == NMEA_PARSED);
            FuzzCheck(nAgain == static_cast<int>(strBuilt.size()));
            FuzzCheck(again.GetType() == packet.GetType());
            FuzzCheck(again.BuildSentence() == strBuilt);
        }
    }
    return 0;
}
