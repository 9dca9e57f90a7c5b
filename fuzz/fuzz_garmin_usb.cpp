// What a Garmin unit on USB sends, read by the driver's packet reader through the transport
// seam: each read of the interrupt or the bulk pipe takes one byte of the input as its length
// (0xFF: the read fails) and that many bytes; at the input's end the unit is gone. Packets read
// must frame again to the same bytes and the held bytes stay in the buffer. Then a whole
// session and track download run on the same input.

#include "FuzzSupport.h"

#include "garminusb/GarminUsb.h"
#include "geodesy/Datum.h"
#include "geodesy/DatumCatalogue.h"
#include "objects/Track.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "receivers/Garmin.h"

#include <algorithm>
#include <cstring>

namespace {

class CInputTransport : public IGarminUsbTransport
{
public:
    CInputTransport(const uint8_t* pData, size_t nSize) : m_pData(pData), m_nSize(nSize) {}
    GarminUsbOpen Open(CString&) override { return GarminUsbOpen::Opened; }
    bool BulkWrite(const BYTE*, DWORD) override { return m_nOffset < m_nSize; }
    bool InterruptRead(BYTE* pBuffer, DWORD nMax, DWORD& nRead) override { return Read(pBuffer, nMax, nRead); }
    bool BulkRead(BYTE* pBuffer, DWORD nMax, DWORD& nRead) override { return Read(pBuffer, nMax, nRead); }
    void Close() override {}

private:
    bool Read(BYTE* pBuffer, DWORD nMax, DWORD& nRead)
    {
        nRead = 0;
        if (m_nOffset >= m_nSize || m_pData[m_nOffset] == 0xFF)
            return false;
        const size_t nWanted = m_pData[m_nOffset++];
        const size_t n = std::min({nWanted, static_cast<size_t>(nMax), m_nSize - m_nOffset});
        std::memcpy(pBuffer, m_pData + m_nOffset, n);
        m_nOffset += n;
        nRead = static_cast<DWORD>(n);
        return true;
    }

    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nOffset = 0;
};

std::unique_ptr<CGPSReceiver> UsbReceiver()
{
    auto receiver = std::make_unique<CGPSReceiver>(GPSModelTable::FindModelByName(_T("Garmin GPSMAP 60CSx")));
    receiver->SetUseFile(false);
    receiver->SetUseMTP(false);
    receiver->SetUseUSB(true);
    return receiver;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    static const bool bReady = [] {
        if (GetDatumList().IsEmpty())
            BuildDatumTable();
        // Waits end after a few silent reads instead of after seconds.
        CGarmin::SetClock([] {
            static time_t now = 0;
            return now += 2;
        });
        CGarmin::SetVolumeLister([] { return std::vector<std::pair<CString, CString>>(); });
        return true;
    }();
    (void)bReady;
    SetGarminUsbFactory([data, size] { return std::make_unique<CInputTransport>(data, size); });

    FuzzRead([&] {
        std::unique_ptr<CGPSReceiver> receiver = UsbReceiver();
        CGarmin garmin(receiver.get());
        if (garmin.ConnectUSB() != GPS_OK)
            return;
        for (int nPackets = 0; nPackets < 1000; ++nPackets) {
            std::unique_ptr<CGarminPacket> pPacket;
            const int nResult = garmin.GetPacketUSB(pPacket);
            FuzzCheck(garmin.GetHeldCount() <= static_cast<uint32_t>(kGarminBufferSize));
            if (nResult == GPS_ERROR_NO_DATA || nResult == GPS_ERROR_NOT_UNDERSTOOD)
                continue;
            if (nResult != GPS_OK)
                break;
            FuzzCheck(pPacket != nullptr && pPacket->GetSize() <= kGarminBufferSize - kGarminUsbHeaderSize);
            const std::vector<BYTE> built =
                BuildGarminUsbFrame(20, pPacket->GetId(), pPacket->GetData(), pPacket->GetSize());
            GarminFrame again;
            FuzzCheck(ParseGarminUsbPacket(built.data(), built.size(), again) == GarminParse::Complete);
            // The program's own application packets carry ids below 256.
            FuzzCheck(again.nId == (pPacket->GetId() & 0xFF) &&
                      again.data == std::vector<BYTE>(pPacket->GetData(), pPacket->GetData() + pPacket->GetSize()));
        }
        garmin.DisconnectUSB();
    });

    FuzzRead([&] {
        std::unique_ptr<CGPSReceiver> receiver = UsbReceiver();
        CGarmin garmin(receiver.get());
        if (garmin.GPSBeginTransaction() == GPS_OK) {
            CPtrList tracks;
            int nWarnings = 0;
            garmin.ReceiveTracks(&tracks, &nWarnings, nullptr);
            while (!tracks.IsEmpty())
                delete static_cast<CTrack*>(tracks.RemoveHead());
        }
        garmin.GPSEndTransaction();
    });
    SetGarminUsbFactory(nullptr);
    return 0;
}
