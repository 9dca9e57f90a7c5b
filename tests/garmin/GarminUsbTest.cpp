/*
 * These tests drive the Garmin driver through its USB transport factory, so that the pipes can be
 * replaced below the code under test. Most rounds install a factory, get a driver from
 * MakeDriver(true) and check result codes, error details and the raw packets written. The
 * replacement is either a script of canned reads or the simulated unit, and one test talks to
 * attached hardware instead. The script and the volume list are members that the factory and the
 * lister reach through the fixture, so they must be filled before the call that connects.
 */
#include "GarminFixture.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"

#include <deque>
#include <filesystem>
#include <fstream>

using namespace garminsim;
namespace fs = std::filesystem;

namespace {

// A device that answers from a script: each interrupt or bulk read takes the next entry (an
// empty entry or none is a read that timed out).
struct ScriptedDevice
{
    GarminUsbOpen open = GarminUsbOpen::Opened;
    bool bWriteFails = false;
    bool bReadsFail = false;
    std::deque<Bytes> interrupt;
    std::deque<Bytes> bulk;
    // One entry for each successful write, oldest first, so back() is the last packet the driver
    // sent.
    std::vector<Bytes> written;
};

// Holds a reference to the script, not a copy: the test can refill the queues after connecting and
// can still read what was written when the driver has dropped its transport.
class CScriptedTransport : public IGarminUsbTransport
{
public:
    explicit CScriptedTransport(ScriptedDevice& device) : m_device(device) {}
    GarminUsbOpen Open(CString& strReason) override
    {
        strReason = _T("scripted");
        return m_device.open;
    }
    bool BulkWrite(const BYTE* pData, DWORD nCount) override
    {
        if (m_device.bWriteFails)
            return false;
        m_device.written.emplace_back(pData, pData + nCount);
        return true;
    }
    bool InterruptRead(BYTE* pBuffer, DWORD nMax, DWORD& nRead) override
    {
        return Take(m_device.interrupt, pBuffer, nMax, nRead);
    }
    bool BulkRead(BYTE* pBuffer, DWORD nMax, DWORD& nRead) override
    {
        return Take(m_device.bulk, pBuffer, nMax, nRead);
    }
    void Close() override {}

private:
    // Serves one read from the front entry and never joins two entries. An entry longer than nMax
    // stays at the front with its rest: 64 bytes read with room for 40 give 40, then 24.
    bool Take(std::deque<Bytes>& queue, BYTE* pBuffer, DWORD nMax, DWORD& nRead)
    {
        nRead = 0;
        if (m_device.bReadsFail)
            return false;
        // Success with no bytes is how a time-out looks to the driver; false is kept for a broken
        // pipe.
        if (queue.empty())
            return true;
        Bytes& front = queue.front();
        nRead = static_cast<DWORD>(std::min<size_t>(nMax, front.size()));
        std::copy(front.begin(), front.begin() + nRead, pBuffer);
        front.erase(front.begin(), front.begin() + nRead);
        // An entry that was empty from the start is dropped here too, so it stands for exactly one
        // timed-out read.
        if (front.empty())
            queue.pop_front();
        return true;
    }
    ScriptedDevice& m_device;
};

// Type 0, id 6: the answer the driver waits for after its start packet. Without it ConnectUSB ends
// with "Start Session failed."
const Bytes kSessionStarted = UsbPacket(0, 6, {1, 2, 3, 4});

class GarminUsbTest : public GarminFixture
{
protected:
    void SetUp() override
    {
        GarminFixture::SetUp();
        // The lambda reads volumes at each call, so a test may change the list after SetUp. It
        // captures this fixture, which is why the previous lister has to be put back in TearDown.
        m_previousLister = CGarmin::SetVolumeLister([this] { return volumes; });
    }
    void TearDown() override
    {
        GarminFixture::TearDown();
        CGarmin::SetVolumeLister(m_previousLister);
    }
    // The factory refers to the device member, so a round may assign a new ScriptedDevice to it
    // and call this again for a new driver.
    CGarmin& OnScript()
    {
        SetGarminUsbFactory([this] { return std::make_unique<CScriptedTransport>(device); });
        return MakeDriver(true);
    }
    // The factory keeps the unit by reference: anything that opens USB must run while that unit is
    // alive.
    CGarmin& OnUnit(CUsbUnit& unit)
    {
        SetGarminUsbFactory([&unit] { return unit.MakeTransport(); });
        return MakeDriver(true);
    }

    ScriptedDevice device;
    std::vector<std::pair<CString, CString>> volumes;

private:
    CGarmin::VolumeLister m_previousLister;
};

} // namespace

TEST_F(GarminUsbTest, UsbPacketsAreReadAsTheyArrive)
{
    Bytes big = UsbPacket(20, 35, Bytes(128, 0x41)); // 140 bytes: chunks of 64, 64 and 12
    // The oversized case announces 20 4E, which is 0x4E20 or 20000 data bytes, in a header with
    // nothing behind it. The short case stops after 8 of the 12 header bytes.
    const struct
    {
        const char* pszWhat;
        std::vector<Bytes> interrupt;
        std::vector<Bytes> bulk;
        int nResult;
        int nSize;
        // 2 once the interrupt pipe is settled on, 1 after the turn to the bulk pipe, 0 while
        // nothing has arrived to decide it.
        int nMode;
        // The one expected here reads as type 0x14, id 0x15 (21, the NAK), two data bytes, and the
        // refused id 0x23, which is 35.
        std::string strNak; // the frame written for it, if any
    } cases[] = {
        {"a packet over three interrupt chunks",
         {Bytes(big.begin(), big.begin() + 64), Bytes(big.begin() + 64, big.begin() + 128),
          Bytes(big.begin() + 128, big.end())},
         {},
         GPS_OK,
         128,
         2,
         ""},
        {"a first read of type 0 turns to the bulk pipe",
         {UsbPacket(0, 2, {})},
         {UsbPacket(20, 35, {7})},
         GPS_OK,
         1,
         1,
         ""},
        {"a size beyond the buffer",
         {Bytes{20, 0, 0, 0, 35, 0, 0, 0, 0x20, 0x4E, 0, 0}},
         {},
         GPS_ERROR_NOT_UNDERSTOOD,
         0,
         2,
         ""},
        {"a short header",
         {Bytes{20, 0, 0, 0, 35, 0, 0, 0}},
         {},
         GPS_ERROR_NO_DATA,
         0,
         2,
         "14 00 00 00 15 00 00 00 02 00 00 00 23 00"},
        {"nothing at first", {}, {}, GPS_ERROR_NO_DATA, 0, 0, ""},
    };
    for (const auto& c : cases) {
        device = ScriptedDevice();
        // Just the session answer is queued, so connecting uses it up and the case's own reads
        // begin with GetPacket.
        device.interrupt = {kSessionStarted};
        OnScript();
        ASSERT_EQ(garmin->ConnectUSB(), GPS_OK) << c.pszWhat;
        EXPECT_EQ(HexOf(device.written.at(0)), "00 00 00 00 05 00 00 00 00 00 00 00");
        // The start packet is removed, so an empty list after the read means that no NAK went out.
        device.written.clear();
        device.interrupt.assign(c.interrupt.begin(), c.interrupt.end());
        device.bulk.assign(c.bulk.begin(), c.bulk.end());
        std::unique_ptr<CGarminPacket> pPacket;
        EXPECT_EQ(garmin->GetPacket(pPacket), c.nResult) << c.pszWhat;
        EXPECT_EQ(pPacket ? pPacket->GetSize() : 0, c.nSize) << c.pszWhat;
        EXPECT_EQ(garmin->GetUsbMode(), c.nMode) << c.pszWhat;
        EXPECT_EQ(device.written.empty() ? "" : HexOf(device.written.back()), c.strNak) << c.pszWhat;
    }
    // Once the interrupt pipe is chosen, a protocol-layer packet is bad data.
    device = ScriptedDevice();
    // The last packet has the same bytes that turned the driver to the bulk pipe in the table;
    // coming second, after a data packet, it is refused.
    device.interrupt = {kSessionStarted, UsbPacket(20, 35, {1}), UsbPacket(0, 2, {})};
    OnScript();
    ASSERT_EQ(garmin->ConnectUSB(), GPS_OK);
    std::unique_ptr<CGarminPacket> pPacket;
    EXPECT_EQ(garmin->GetPacket(pPacket), GPS_OK);
    EXPECT_EQ(garmin->GetPacket(pPacket), GPS_ERROR_NOT_UNDERSTOOD);
}

TEST_F(GarminUsbTest, TheSessionStartsOrTheConnectionSaysWhy)
{
    const fs::path root = fs::path(AfxTestTempDir()) / "usb-volume";
    // Clears what an earlier run left, so the volume holds just the description file written
    // below.
    fs::remove_all(root);
    fs::create_directories(root / "GARMIN");
    std::ofstream(root / "GARMIN" / "GarminDevice.xml") << "<Device/>";
    const struct
    {
        const char* pszWhat;
        GarminUsbOpen open;
        bool bWriteFails;
        bool bSessionStarted;
        bool bVolume;
        int nResult;
        const char* pszDetail;
    } cases[] = {
        {"a unit", GarminUsbOpen::Opened, false, true, false, GPS_OK, ""},
        {"start session refused", GarminUsbOpen::Opened, true, true, false, GPS_ERROR_USB_FAILED,
         "Start Session failed."},
        {"no session started", GarminUsbOpen::Opened, false, false, false, GPS_ERROR_USB_FAILED,
         "Start Session failed."},
        {"held by another program", GarminUsbOpen::Busy, false, true, false, GPS_ERROR_USB_FAILED, "already in use"},
        {"no permission", GarminUsbOpen::NoPermission, false, true, false, GPS_ERROR_USB_FAILED,
         "ATTR{idVendor}==\"091e\""},
        {"no unit but a described one on a volume", GarminUsbOpen::NoDevice, false, true, true, GPS_ERROR_USB_NO_DEVICE,
         "Found a different, file-based Garmin GPS attached as"},
    };
    for (const auto& c : cases) {
        device = ScriptedDevice();
        device.open = c.open;
        device.bWriteFails = c.bWriteFails;
        // Otherwise the queue stays empty, each read times out and the driver has to give up by
        // itself.
        if (c.bSessionStarted)
            device.interrupt = {kSessionStarted};
        volumes.clear();
        if (c.bVolume)
            volumes.emplace_back(AfxUtf8ToString(root.string()), _T("GARMIN"));
        OnScript();
        EXPECT_EQ(garmin->ConnectUSB(), c.nResult) << c.pszWhat;
        // The detail is searched for a part, as the message may carry more around it.
        EXPECT_NE(U8(garmin->GetErrorDetail()).find(c.pszDetail), std::string::npos)
            << c.pszWhat << ": " << U8(garmin->GetErrorDetail());
        EXPECT_EQ(garmin->IsPortOpen(), c.nResult == GPS_OK) << c.pszWhat;
        if (c.bVolume)
            EXPECT_NE(U8(garmin->GetErrorDetail()).find(root.string()), std::string::npos) << c.pszWhat;
    }
    // Without any unit the library's place is named, or the library is missing.
    device = ScriptedDevice();
    device.open = GarminUsbOpen::NoDevice;
    volumes.clear();
    OnScript();
    // The outcome depends on the machine running the test, so the library is looked up first and
    // both answers are accepted in their place.
    const bool bLibrary = !GetGarminUsbLibraryPath().IsEmpty();
    EXPECT_EQ(garmin->ConnectUSB(), bLibrary ? GPS_ERROR_USB_NO_DEVICE : GPS_ERROR_USB_NOT_INSTALLED);
    EXPECT_NE(U8(garmin->GetErrorDetail()).find(bLibrary ? "Garmin USB drivers are installed" : "need to be installed"),
              std::string::npos)
        << U8(garmin->GetErrorDetail());
}

TEST_F(GarminUsbTest, EveryCommandWorksOnUsbInBothModesWithoutAcknowledgements)
{
    for (bool bBulk : {false, true}) {
        CUnit sim(*FindUnit("modern"), SmallData());
        CUsbUnit::Options options;
        options.bBulk = bBulk;
        CUsbUnit unit(sim, options);
        OnUnit(unit);
        ASSERT_EQ(garmin->GPSBeginTransaction(), GPS_OK) << bBulk;
        EXPECT_EQ(garmin->GetUsbMode(), bBulk ? 1 : 2);
        EXPECT_EQ(U8(garmin->GetProductDescription()), "Sim Unit 10");
        ASSERT_EQ(garmin->GPSBeginReceiveWaypoints(), GPS_OK);
        uint16_t nCount = 0;
        ASSERT_EQ(garmin->GPSReceiveNumRecords(nCount), GPS_OK);
        EXPECT_EQ(nCount, 4);
        int nWaypoints = 0;
        for (int i = 0; i < nCount; ++i) {
            CWaypoint* pWaypoint = nullptr;
            ASSERT_EQ(garmin->GPSReceiveWaypoint(&pWaypoint, nullptr, i, 1e25), GPS_OK);
            // The unit announces four waypoints, and one of them returns GPS_OK with a null
            // pointer. Counting pointers rather than results gives the three below.
            nWaypoints += pWaypoint != nullptr;
            delete pWaypoint;
        }
        EXPECT_EQ(nWaypoints, 3);
        EXPECT_EQ(garmin->GPSReceiveXferCmplt(), GPS_OK);
        CPtrList tracks;
        EXPECT_EQ(garmin->ReceiveTracks(&tracks, nullptr, nullptr), GPS_OK);
        // The unit sends two tracks, but the second has a jump of 7260 seconds in its middle, and
        // three are expected.
        EXPECT_EQ(tracks.GetCount(), 3);
        while (!tracks.IsEmpty())
            delete static_cast<CTrack*>(tracks.RemoveHead());
        EXPECT_EQ(garmin->GPSSendNumRecords(2), GPS_OK);
        EXPECT_EQ(garmin->GPSEndTransaction(), GPS_OK);
        // Byte 4 is the low byte of the id in a USB header.
        for (const Bytes& frame : unit.Written())
            EXPECT_NE(frame.size() > 4 ? frame[4] : 0, kGarminPidAck) << "no ACK on USB";
        EXPECT_EQ(HexOf(unit.Written().back()), "00 00 00 00 05 00 00 00 00 00 00 00") << "the close";
        ASSERT_EQ(sim.UploadLines().size(), 1u);
        EXPECT_EQ(sim.UploadLines()[0], "27: 02 00");
    }
}

TEST_F(GarminUsbTest, AUnitGoneMidTransferFailsTheRead)
{
    CUnit sim(*FindUnit("modern"), SmallData());
    CUsbUnit::Options options;
    // The first request is answered and the second makes the unit vanish. That second write still
    // succeeds, so the waypoint command reports GPS_OK and the loss shows at the read after it.
    options.nGoneAfter = 1;
    CUsbUnit unit(sim, options);
    OnUnit(unit);
    ASSERT_EQ(garmin->GPSBeginTransaction(), GPS_OK);
    EXPECT_EQ(garmin->GPSBeginReceiveWaypoints(), GPS_OK);
    uint16_t nCount = 0;
    EXPECT_EQ(garmin->GPSReceiveNumRecords(nCount), GPS_ERROR_RECEIVE);
    EXPECT_EQ(garmin->GPSEndTransaction(), GPS_OK) << "released though the closing packet cannot reach it";
    EXPECT_FALSE(garmin->IsPortOpen());
}

TEST_F(GarminUsbTest, ARealUnitOnUsbAnswersTheSessionStart)
{
    SetGarminUsbFactory(nullptr);
    auto transport = CreateGarminUsbTransport();
    CString strReason;
    // Any other outcome skips too, such as a unit held by another program or one without
    // permission.
    if (transport->Open(strReason) != GarminUsbOpen::Opened)
        GTEST_SKIP() << "no Garmin unit on USB";
    const Bytes start = UsbPacket(0, 5, {});
    ASSERT_TRUE(transport->BulkWrite(start.data(), static_cast<DWORD>(start.size())));
    BYTE reply[64];
    DWORD nRead = 0;
    bool bStarted = false;
    // A read may time out without bytes, so up to ten are tried; nRead is checked before the id in
    // byte 4 is looked at.
    for (int i = 0; i < 10 && !bStarted; ++i)
        bStarted = transport->InterruptRead(reply, sizeof reply, nRead) && nRead >= 6 && reply[4] == 6;
    EXPECT_TRUE(bStarted);
    transport->Close();
}

TEST_F(GarminUsbTest, ATrackLogOfMoreThan32767RecordsArrivesWhole)
{
    // 40000 points and a header make 40001 records: too many for a signed 16-bit count, but within
    // an unsigned one.
    CUnit sim(*FindUnit("modern"), TrackData(40000));
    CUsbUnit unit(sim, CUsbUnit::Options());
    OnUnit(unit);
    ASSERT_EQ(garmin->GPSBeginTransaction(), GPS_OK);
    CString strProduct;
    ASSERT_EQ(garmin->GPSGetProductString(strProduct), GPS_OK);
    EXPECT_EQ(U8(strProduct), "Garmin GPS:\r\nSim Unit 10\r\nGPS model 695, version 300");
    CPtrList tracks;
    ASSERT_EQ(garmin->ReceiveTracks(&tracks, nullptr, nullptr), GPS_OK);
    int nPoints = 0;
    while (!tracks.IsEmpty()) {
        auto* pTrack = static_cast<CTrack*>(tracks.RemoveHead());
        // Summed over the list, so the check holds however the driver divides the log into tracks.
        nPoints += pTrack->GetPointCount();
        delete pTrack;
    }
    EXPECT_EQ(nPoints, 40000);
    EXPECT_EQ(garmin->GPSEndTransaction(), GPS_OK);
}
