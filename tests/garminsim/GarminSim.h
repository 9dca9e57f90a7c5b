#pragma once
// A simulated Garmin unit: product data and protocol array, the transfer commands answered
// with records, and what a host uploads kept packet by packet. One core serves a serial line
// on a pseudo-terminal (DLE frames with checksums, ACK/NAK, optional pacing at a baud rate
// both ways: the unit sends no faster and takes what the host writes no sooner than the line
// carries it) and a device behind the USB transport's seam.

#include "garminusb/GarminUsb.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace garminsim {

using Bytes = std::vector<uint8_t>;

struct Packet
{
    int nId = 0;
    Bytes data;
};

// A unit: its identity and the record layouts its protocol array names.
struct Unit
{
    std::string strName;
    int16_t nProductId = 0;
    int16_t nVersion = 0;
    std::string strDescription;
    std::vector<std::pair<char, uint16_t>> protocols;
    bool bSendArray = true;
    int nWaypoint = 110;
    int nRouteHeader = 202;
    int nRouteWaypoint = 110;
    int nLink = 210;        // 0: no link records
    int nTrackHeader = 310; // 0: no headers (A300)
    int nTrackPoint = 301;
    bool bPacked = false; // the published packed sizes (D301 of 21 bytes ...)
};
// The units of the table, by name: "modern" (A010 A100 D110 A201 D202 D110 D210 A301 D310
// D301 A400 D110), "modern-packed", "array" (the edge-case array), "d103" (A200 D200, A300
// D300), "d100", "d150" to "d155".
const std::vector<Unit>& Units();
const Unit* FindUnit(const std::string& strName);

struct Waypoint
{
    std::string strName;
    std::string strComment;
    int32_t nLat = 0;
    int32_t nLon = 0;
    float fAlt = 1e25f;
    uint16_t nSymbol = 0;
    uint32_t nTime = 0xFFFFFFFF;
    // Below 1e24: the unit also lists it among its proximity waypoints.
    float fProximity = 1e25f;
};
struct Route
{
    std::string strName;
    int nNumber = 0;
    std::vector<Waypoint> points;
};
struct TrackPoint
{
    int32_t nLat = 0;
    int32_t nLon = 0;
    uint32_t nTime = 0xFFFFFFFF;
    float fAlt = 1e25f;
    bool bNewTrack = false;
};
struct Track
{
    std::string strName;
    uint8_t nColor = 255;
    std::vector<TrackPoint> points;
};
struct Data
{
    std::vector<Waypoint> waypoints;
    std::vector<Route> routes;
    std::vector<Track> tracks;
};
// Waypoints with a factory "GARMIN" and one holding 0x10 bytes in its position, a route with
// links, two tracks (the second split by a two-hour gap).
Data SmallData();
// One track of that many points.
Data TrackData(int nPoints);

// The records as the unit sends them.
Bytes WaypointRecord(int nType, const Waypoint& waypoint);
Bytes TrackPointRecord(int nType, const TrackPoint& point, bool bPacked);

// Frames of the serial line.
Bytes SerialFrame(int nId, const Bytes& data);
Bytes UsbPacket(int nType, int nId, const Bytes& data);

// The protocol core: the replies to one packet of the host, in order.
class CUnit
{
public:
    CUnit(Unit unit, Data data);
    std::vector<Packet> Handle(const Packet& packet);
    // Every data packet the host sent but product requests and commands, in order.
    std::vector<Packet> Uploads() const;
    // "id: hex bytes" a line.
    std::vector<std::string> UploadLines() const;
    std::vector<int> Commands() const;
    int ProductRequests() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_nProductRequests;
    }
    const Unit& GetUnit() const { return m_unit; }

private:
    std::vector<Packet> Records(int nCommand);

    Unit m_unit;
    Data m_data;
    mutable std::mutex m_lock;
    std::vector<Packet> m_uploads;
    std::vector<int> m_commands;
    int m_nProductRequests = 0;
};

// The core on the master side of a pseudo-terminal. Stop-and-wait: each packet waits for the
// host's ACK, a NAK gets it again, a frame with a wrong checksum is NAKed.
class CSerialUnit
{
public:
    explicit CSerialUnit(CUnit& unit, int nBaud = 0);
    ~CSerialUnit();
    CSerialUnit(const CSerialUnit&) = delete;
    CSerialUnit& operator=(const CSerialUnit&) = delete;
    bool IsOpen() const { return m_master >= 0; }
    std::string SlavePath() const { return m_strSlave; }
    // The unit goes away: the master side closes.
    void Disconnect();
    // The frame as it goes out, by the index of the packet and how often it was sent.
    using Mangler = std::function<Bytes(int nPacket, int nAttempt, const Bytes& frame)>;
    void SetMangler(Mangler mangler);
    // Packets the unit answers with a NAK instead of taking them.
    void SetRefusal(std::function<bool(const Packet&)> refuse)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_refuse = std::move(refuse);
    }
    // The unit goes away instead of sending its packet of that index (counted over the run).
    void SetHangUpBefore(int nPacket) { m_nHangUpBefore = nPacket; }

    uint64_t BytesIn() const { return m_nBytesIn; }
    uint64_t BytesOut() const { return m_nBytesOut; }
    // Microseconds from a packet's last byte on the line to its ACK.
    std::vector<int64_t> AckDelays() const;
    // Microseconds the unit's bytes reached the terminal after their line time ended, the write
    // itself included: the simulator's own share of a slow run.
    uint64_t LateMicroseconds() const { return m_nLateUs; }

private:
    void Run();
    void Write(const Bytes& bytes);
    void SendFront();
    void SleepUntilLineFree();

    CUnit& m_unit;
    int m_nBaud;
    int m_master = -1;
    int m_slave = -1;
    std::string m_strSlave;
    std::atomic<bool> m_bStop{false};
    std::mutex m_lock;
    Mangler m_mangler;
    std::function<bool(const Packet&)> m_refuse;
    std::deque<Packet> m_queue;
    bool m_bAwaiting = false;
    int m_nPacketIndex = 0;
    int m_nAttempt = 0;
    std::atomic<int> m_nHangUpBefore{-1};
    bool m_bHangUpDue = false;
    std::chrono::steady_clock::time_point m_lineFree;
    std::chrono::steady_clock::time_point m_lastSent;
    std::vector<int64_t> m_ackDelays;
    std::atomic<uint64_t> m_nBytesIn{0};
    std::atomic<uint64_t> m_nBytesOut{0};
    std::atomic<uint64_t> m_nLateUs{0};
    std::thread m_thread;
};

// The core behind the USB seam. In interrupt mode every packet comes from the interrupt pipe in
// 64-byte chunks; in bulk mode a Data_Available on the interrupt pipe announces the bulk pipe.
class CUsbUnit
{
public:
    struct Options
    {
        bool bBulk = false;
        bool bRefuseStart = false;
        bool bNoSessionStarted = false;
        bool bAbsent = false;
        int nGoneAfter = -1; // host packets answered before the device goes away
    };
    CUsbUnit(CUnit& unit, Options options);
    // A transport for the seam; every one made talks to this unit.
    std::unique_ptr<IGarminUsbTransport> MakeTransport();
    std::vector<Bytes> Written() const;

    // For the transport.
    GarminUsbOpen Open();
    bool Write(const uint8_t* p, size_t n);
    bool InterruptRead(uint8_t* p, size_t nMax, size_t& nRead);
    bool BulkRead(uint8_t* p, size_t nMax, size_t& nRead);

private:
    CUnit& m_unit;
    Options m_options;
    mutable std::mutex m_lock;
    std::deque<Bytes> m_interrupt;
    std::deque<Bytes> m_bulk;
    std::vector<Bytes> m_written;
    int m_nAnswered = 0;
    bool m_bGone = false;
};

} // namespace garminsim
