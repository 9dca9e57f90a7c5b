// The Garmin driver: its defaults, the transaction that identifies the unit by its product
// data and protocol array, and the record layouts the array selects.
#include "receivers/Garmin.h"

#include "foundation/Errors.h"
#include "foundation/StringUtils.h"
#include "garminusb/GarminUsb.h"
#include "receivers/GPSReceiver.h"
#include "serial/SerialClock.h"

#include <cstring>
#include <mutex>

namespace {

// Identifies a Garmin unit over USB or a serial line and keeps what it learns for the transfers
// that follow. GPSBeginTransaction connects, asks for the product data and passes a protocol
// array, when that comes next, to ParsePCPArray, which sets the layout members that
// GetWaypointType and GetRouteHeaderType read back. GPSEndTransaction disconnects and logs the
// texts collected in m_packetLog. The count and transfer-complete packets need an open port, so
// they belong between those two calls. The clock is shared by all drivers and guarded by a mutex.
constexpr int kProductSeconds = 15;
// Damaged replies to the product request start the transaction over at most this often.
constexpr int kProductRestarts = 3;

std::mutex g_clockLock;
CGarmin::Clock g_clock;

} // namespace

CGarmin::CGarmin(CGPSReceiver* pReceiver) : CGPS(pReceiver), m_strProductDescription(_T("Unknown Garmin GPS"))
{
    SetLogging(1);
}

CGarmin::~CGarmin()
{
    // Covers a driver destroyed without GPSEndTransaction; the pointer is null when no USB
    // transport was made.
    if (m_pUsb)
        m_pUsb->Close();
}

CGarmin::Clock CGarmin::SetClock(Clock clock)
{
    std::lock_guard<std::mutex> guard(g_clockLock);
    Clock previous = std::move(g_clock);
    g_clock = std::move(clock);
    return previous;
}

time_t CGarmin::Now()
{
    // The lock is held while g_clock runs, so a clock set here must not call Now or SetClock
    // itself. The serial clock is cut to whole seconds: 15999 ms give 15.
    std::lock_guard<std::mutex> guard(g_clockLock);
    return g_clock ? g_clock() : static_cast<time_t>(GetSerialClock().NowMs() / 1000);
}

GarminWaypointType GarminWaypointTypeOfNumber(int nNumber)
{
    // D100 to D110 follow each other in the enum, so 108 gives index 8. Later numbers have gaps:
    // there is no 153, so 154 has index 14 and needs its own case.
    if (nNumber >= 100 && nNumber <= 110)
        return static_cast<GarminWaypointType>(nNumber - 100);
    switch (nNumber) {
    case 150:
        return GARMIN_D150;
    case 151:
        return GARMIN_D151;
    case 152:
        return GARMIN_D152;
    case 154:
        return GARMIN_D154;
    case 155:
        return GARMIN_D155;
    default:
        return GARMIN_WAYPOINT_NONE;
    }
}

void CGarmin::CloseConnection()
{
    if (ConnectsViaUSB())
        DisconnectUSB();
    else
        CloseSerialPort();
}

// Each failure after the connect closes the connection before returning; on success it stays open
// until GPSEndTransaction.
int CGarmin::GPSBeginTransaction()
{
    for (int nRestart = 0;; ++nRestart) {
        // Bytes held from an earlier connection would otherwise be taken for the start of the
        // first reply.
        m_nHeld = 0;
        const int nConnect = ConnectsViaUSB() ? ConnectUSB() : OpenSerialPort();
        if (nConnect != GPS_OK) {
            LogValueA("GPSBeginTransaction - no connect", static_cast<DWORD>(nConnect));
            return nConnect;
        }
        LogValueA("GPSBeginTransaction", 0);
        m_packetLog.RemoveAll();
        const int nSend = SendPacket(CGarminPacket(kGarminPidProductRqst, 0, nullptr));
        if (nSend != GPS_OK) {
            LogValueA("GPSBeginTransaction - bad send packet", static_cast<DWORD>(nSend));
            CloseConnection();
            return nSend;
        }
        std::unique_ptr<CGarminPacket> pPacket;
        int nResult = GetPacketAndAck(pPacket, kProductSeconds);
        if (nResult == GPS_ERROR_NOT_UNDERSTOOD) {
            CloseConnection();
            // nRestart is 0 on the first pass, so with a limit of 3 the fourth damaged reply is
            // the one that gives up. Other errors are not retried.
            if (nRestart >= kProductRestarts)
                return nResult;
            continue;
        }
        if (nResult != GPS_OK) {
            LogValueA("GPSBeginTransaction - no product data", static_cast<DWORD>(nResult));
            CloseConnection();
            return nResult;
        }
        if (pPacket->GetId() != kGarminPidProductData) {
            LogValueA("GPSBeginTransaction - unexpected packet", static_cast<DWORD>(pPacket->GetId()));
            CloseConnection();
            return GPS_ERROR_BAD_PACKET;
        }
        // Two 16-bit words come before the text; a shorter packet leaves id, version and
        // description as they were.
        if (pPacket->GetSize() >= 4) {
            m_nProductId = static_cast<int16_t>(pPacket->GetWord(0));
            m_nSoftwareVersion = static_cast<int16_t>(pPacket->GetWord(2));
            const char* pText = reinterpret_cast<const char*>(pPacket->GetData()) + 4;
            // Stops at the first zero or at the end of the packet, so a text without a terminator
            // is not read past the data.
            const size_t nText = strnlen(pText, static_cast<size_t>(pPacket->GetSize() - 4));
            m_strProductDescription = CString(std::string(pText, nText).c_str());
        }
        // Extended product packets are read and dropped, each wait having its own 15 seconds. The
        // first other packet ends the loop; if it is not the protocol array, the transaction still
        // succeeds with the layouts unchanged.
        do
            nResult = GetPacketAndAck(pPacket, kProductSeconds);
        while (nResult == GPS_OK && pPacket->GetId() == kGarminPidExtProductData);
        // An entry takes 3 bytes and a partial one at the end is dropped: 31 bytes make 10
        // entries.
        if (nResult == GPS_OK && pPacket->GetId() == kGarminPidProtocolArray)
            ParsePCPArray(this, pPacket->GetSize() / 3, pPacket->GetData());
        if (nResult != GPS_OK) {
            CloseConnection();
            return nResult;
        }
        LogValue(_T("Successfully connected to ") + m_strProductDescription, 0);
        return GPS_OK;
    }
}

int CGarmin::GPSEndTransaction()
{
    const bool bClosed = ConnectsViaUSB() ? DisconnectUSB() : CloseSerialPort();
    if (!bClosed)
        return GPS_NOT_IMPLEMENTED;
    // After a failed USB disconnect this is not reached, and the texts stay until the next
    // GPSBeginTransaction clears them.
    for (POSITION pos = m_packetLog.GetHeadPosition(); pos;)
        LogText(m_packetLog.GetNext(pos));
    m_packetLog.RemoveAll();
    LogValueA("GPSEndTransaction", 1);
    return GPS_OK;
}

int CGarmin::GPSSendNumRecords(uint16_t nCount)
{
    if (!m_bPortOpen)
        return GPS_ERROR_PROGRAM;
    // Low byte first: 300 is 0x012C and goes out as 2C 01.
    const BYTE data[2] = {static_cast<BYTE>(nCount & 0xFF), static_cast<BYTE>(nCount >> 8)};
    return SendPacket(CGarminPacket(kGarminPidRecords, 2, data));
}

int CGarmin::GPSSendXferCmplt(uint16_t nCommand)
{
    if (!m_bPortOpen)
        return GPS_ERROR_PROGRAM;
    const BYTE data[2] = {static_cast<BYTE>(nCommand & 0xFF), static_cast<BYTE>(nCommand >> 8)};
    return SendPacket(CGarminPacket(kGarminPidXferCmplt, 2, data));
}

int CGarmin::GetWaypointType(int nKind) const
{
    // Kind 0 is waypoints, 1 the points of a route, 2 proximity waypoints. A kind the protocol
    // array never named also gives GARMIN_WAYPOINT_NONE.
    switch (nKind) {
    case 0:
        return m_nWaypointType;
    case 1:
        return m_nRouteWaypointType;
    case 2:
        return m_nProximityType;
    default:
        return GARMIN_WAYPOINT_NONE;
    }
}

int CGarmin::GetRouteHeaderType() const
{
    // A layout from the protocol array wins; the product id decides only without one, and ids not
    // listed, such as the initial -1, get D201.
    if (m_nRouteHeaderType != GARMIN_ROUTE_HEADER_NONE)
        return m_nRouteHeaderType;
    switch (m_nProductId) {
    case 7:
    case 13:
    case 14:
    case 15:
    case 18:
    case 22:
    case 23:
    case 24:
    case 25:
    case 35:
    case 36:
        return GARMIN_D200;
    default:
        return GARMIN_D201;
    }
}

// Order matters: an 'A' entry sets nProtocol, and the 'D' entries after it are read in its light.
// pEntries must hold 3 * nCount bytes. Layouts the array does not mention keep their earlier
// values, and unknown entries are skipped without failing.
bool ParsePCPArray(CGarmin* pGarmin, int nCount, const BYTE* pEntries)
{
    auto routeHeader = [](int nNumber) {
        return nNumber >= 200 && nNumber <= 202 ? nNumber - 200 : static_cast<int>(GARMIN_ROUTE_HEADER_NONE);
    };
    auto trackPoint = [](int nNumber) {
        return nNumber >= 300 && nNumber <= 304 ? nNumber - 300 : static_cast<int>(GARMIN_TRACK_POINT_NONE);
    };
    int nProtocol = 0;
    for (int i = 0; i < nCount; ++i) {
        const BYTE tag = pEntries[3 * i];
        // Low byte first: the bytes 'D', 0x6C, 0x00 name D108.
        const int nNumber = pEntries[3 * i + 1] | (pEntries[3 * i + 2] << 8);
        if (tag == 'A') {
            nProtocol = nNumber;
            continue;
        }
        if (tag == 'L' || tag == 'P' || tag == 'T')
            continue;
        if (tag != 'D') {
            LogValueA("ParsePCPArray unknown protocol", tag);
            continue;
        }
        switch (nProtocol) {
        case 100:
            pGarmin->m_nWaypointType = GarminWaypointTypeOfNumber(nNumber);
            break;
        case 200:
            pGarmin->m_nRouteHeaderType = routeHeader(nNumber);
            // 2001 is a step of this parser: the first D after A200 is the route header, the next
            // the route's waypoint layout. A200, D201, D108 set header index 1 and waypoint index
            // 8.
            nProtocol = 2001;
            break;
        case 201:
            pGarmin->m_nRouteHeaderType = routeHeader(nNumber);
            nProtocol = 2011;
            break;
        case 2001:
            pGarmin->m_nRouteWaypointType = GarminWaypointTypeOfNumber(nNumber);
            break;
        case 2011:
            pGarmin->m_nRouteWaypointType = GarminWaypointTypeOfNumber(nNumber);
            // 2012 has no case, so further D entries of A201 fall to the default and cannot
            // overwrite the waypoint layout.
            nProtocol = 2012;
            break;
        case 300:
            pGarmin->m_nTrackPointType = trackPoint(nNumber);
            // Protocol 300 names a point layout only, so the header becomes "no header" instead of
            // staying unknown.
            pGarmin->m_nTrackHeaderType = GARMIN_TRACK_NO_HEADER;
            break;
        case 301:
        case 302:
            // Index 0 is taken by "no header", hence 309 and not 310: D310 gives 1, D312 gives 3.
            pGarmin->m_nTrackHeaderType =
                nNumber >= 310 && nNumber <= 312 ? nNumber - 309 : static_cast<int>(GARMIN_TRACK_HEADER_NONE);
            nProtocol = 3001;
            break;
        case 3001:
            pGarmin->m_nTrackPointType = trackPoint(nNumber);
            break;
        case 400:
            pGarmin->m_nProximityType = GarminWaypointTypeOfNumber(nNumber);
            break;
        default:
            break;
        }
    }
    return true;
}

int CGarmin::GPSGetProductString(CString& strProduct)
{
    // The description outlives the connection, but it is handed out only while the port is open.
    if (!m_bPortOpen)
        return GPS_ERROR_PROGRAM;
    CStringUtils::FormatResource(strProduct, 1472, m_strProductDescription, static_cast<int>(m_nProductId),
                                 static_cast<int>(m_nSoftwareVersion));
    return GPS_OK;
}
