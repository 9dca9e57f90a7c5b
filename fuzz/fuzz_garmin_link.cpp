// What a Garmin unit sends: the bytes taken apart frame by frame as the driver does, as serial
// DLE frames and as USB packets; every frame read is built again and must read the same.

#include "FuzzSupport.h"

#include "receivers/Garmin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    for (size_t nOffset = 0; nOffset < size;) {
        GarminFrame frame;
        const GarminParse parse = ParseGarminSerialFrame(data + nOffset, size - nOffset, frame);
        if (parse != GarminParse::Complete)
            break;
        FuzzCheck(frame.nLength > 0 && frame.nLength <= size - nOffset && frame.data.size() <= 255);
        nOffset += frame.nLength;
        const std::vector<BYTE> built =
            BuildGarminSerialFrame(frame.nId, frame.data.data(), static_cast<int>(frame.data.size()));
        GarminFrame again;
        FuzzCheck(ParseGarminSerialFrame(built.data(), built.size(), again) == GarminParse::Complete);
        FuzzCheck(again.nId == frame.nId && again.data == frame.data && again.bChecksumOk);
        FuzzCheck(again.nLength == built.size());
    }
    for (size_t nOffset = 0; nOffset < size;) {
        GarminFrame frame;
        if (ParseGarminUsbPacket(data + nOffset, size - nOffset, frame) != GarminParse::Complete)
            break;
        FuzzCheck(frame.nLength >= static_cast<size_t>(kGarminUsbHeaderSize) && frame.nLength <= size - nOffset);
        nOffset += frame.nLength;
        const std::vector<BYTE> built =
            BuildGarminUsbFrame(20, frame.nId, frame.data.data(), static_cast<int>(frame.data.size()));
        GarminFrame again;
        FuzzCheck(ParseGarminUsbPacket(built.data(), built.size(), again) == GarminParse::Complete);
        FuzzCheck(again.nId == (frame.nId & 0xFF) && again.data == frame.data);
    }
    return 0;
}
