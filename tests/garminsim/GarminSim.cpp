// The simulated Garmin unit. Its framing and records are written here from the published
// layouts, apart from the program's own code, so that tests compare two readings of them.
#include "GarminSim.h"
#include "SlaveQueue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace garminsim {

namespace {

// Starts a frame, and before ETX ends it. Inside a frame the same value is sent twice so that it
// cannot be taken for either.
constexpr uint8_t DLE = 16;
constexpr uint8_t ETX = 3;

// Cuts toward zero rather than rounding. The product for 45 degrees is 536870911.95 and gives
// 536870911; for 180 it gives 2147483647, the largest value that still fits.
int32_t Semi(double dDegrees)
{
    return static_cast<int32_t>(dDegrees * 11930464.71);
}

// Writes v low byte first, growing the record with zeros when the field reaches past its end and
// never shrinking it, so fields may be set in any order. Put(b, 4, 35, 2) stores 23 00 at offsets
// 4 and 5. The width must not exceed 4, as v has no more bytes to shift out.
void Put(Bytes& b, size_t nOffset, uint32_t v, size_t nWidth)
{
    if (b.size() < nOffset + nWidth)
        b.resize(nOffset + nWidth, 0);
    for (size_t i = 0; i < nWidth; ++i)
        b[nOffset + i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutF(Bytes& b, size_t nOffset, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put(b, nOffset, v, 4);
}

// A fixed-width field: longer text is cut and shorter text is filled with pad. "12 TRIP" in a
// width of 6 becomes "12 TRI", with no closing zero.
void PutText(Bytes& b, size_t nOffset, const std::string& s, size_t nWidth, char pad)
{
    if (b.size() < nOffset + nWidth)
        b.resize(nOffset + nWidth, 0);
    for (size_t i = 0; i < nWidth; ++i)
        b[nOffset + i] = static_cast<uint8_t>(i < s.size() ? s[i] : pad);
}

// Adds at the end of the record, so the fixed fields before the text must already have their full
// size.
void AppendZ(Bytes& b, const std::string& s)
{
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

// Low byte first, cut to 16 bits: 695 is 0x2B7 and becomes B7 02.
Bytes Word(int v)
{
    return {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF)};
}

// Splits a name into its letter and number: "D110" becomes D and 110, "A010" becomes A and 10. The
// texts are read during the call and not kept.
std::vector<std::pair<char, uint16_t>> Array(std::initializer_list<const char*> entries)
{
    std::vector<std::pair<char, uint16_t>> out;
    for (const char* p : entries)
        out.emplace_back(p[0], static_cast<uint16_t>(std::atoi(p + 1)));
    return out;
}

// Layout 200 is the number alone, 201 the number and 20 bytes of name, and anything else just the
// name with its zero. "12 TRIP" takes 1, 21 or 8 bytes.
Bytes RouteHeader(const Unit& unit, const Route& route)
{
    Bytes b;
    if (unit.nRouteHeader == 200) {
        Put(b, 0, static_cast<uint32_t>(route.nNumber), 1);
    } else if (unit.nRouteHeader == 201) {
        Put(b, 0, static_cast<uint32_t>(route.nNumber), 1);
        PutText(b, 1, route.strName, 20, '\0');
    } else {
        AppendZ(b, route.strName);
    }
    return b;
}

// Layout 311 carries no name, just a zero number of 2 bytes, or 4 with padding. The others have
// two single bytes and the name, so "SAVED 1" takes 10 bytes.
Bytes TrackHeader(const Unit& unit, const Track& track)
{
    Bytes b;
    if (unit.nTrackHeader == 311) {
        b.assign(unit.bPacked ? 2 : 4, 0);
        return b;
    }
    Put(b, 0, 1, 1);
    Put(b, 1, track.nColor, 1);
    AppendZ(b, track.strName);
    return b;
}

} // namespace

// Built at the first call and kept for the whole run, so the references and the pointers from
// FindUnit stay valid. The protocols list is what a unit announces, while its number fields choose
// the records it sends; the two must be changed together.
const std::vector<Unit>& Units()
{
    static const std::vector<Unit> units = [] {
        std::vector<Unit> list;
        Unit modern;
        modern.strName = "modern";
        modern.nProductId = 695;
        modern.nVersion = 300;
        // Two words, eleven characters and a zero: 16 is also the value of DLE, so on the serial
        // line the size byte itself must be doubled.
        modern.strDescription = "Sim Unit 10"; // product data of 16 bytes
        modern.protocols = Array({"P000", "L001", "A010", "A100", "D110", "A201", "D202", "D110", "D210", "A301",
                                  "D310", "D301", "A400", "D110"});
        list.push_back(modern);
        Unit packed = modern;
        packed.strName = "modern-packed";
        packed.bPacked = true;
        list.push_back(packed);
        Unit array = modern;
        array.strName = "array";
        array.protocols = Array({"P000", "L001", "A010", "A100", "D108", "A201", "D202", "D108", "D210", "A301", "D312",
                                 "D302", "A400", "D108"});
        array.nWaypoint = array.nRouteWaypoint = 108;
        array.nTrackHeader = 312;
        array.nTrackPoint = 302;
        list.push_back(array);
        // Starts from a plain Unit and not from modern. With nLink and nTrackHeader at 0 the unit
        // sends neither route links nor track headers; the units after it are copied from this one
        // and inherit that.
        Unit d103;
        d103.strName = "d103";
        d103.nProductId = 18;
        d103.nVersion = 250;
        d103.strDescription = "Sim Classic";
        d103.protocols = Array({"L001", "A010", "A100", "D103", "A200", "D200", "D103", "A300", "D300"});
        d103.nWaypoint = d103.nRouteWaypoint = 103;
        d103.nRouteHeader = 200;
        d103.nLink = 0;
        d103.nTrackHeader = 0;
        d103.nTrackPoint = 300;
        list.push_back(d103);
        Unit d100 = d103;
        d100.strName = "d100";
        d100.protocols = Array({"L001", "A010", "A100", "D100", "A200", "D200", "D100", "A300", "D300"});
        d100.nWaypoint = d100.nRouteWaypoint = 100;
        list.push_back(d100);
        for (int n : {150, 151, 152, 154, 155}) {
            Unit aviation = d103;
            aviation.strName = "d" + std::to_string(n);
            aviation.strDescription = "Sim Aviation";
            aviation.nProductId = 100;
            // Must stay alive until Array has returned, as the list takes pointers into it.
            const std::string strD = "D" + std::to_string(n);
            aviation.protocols =
                Array({"L001", "A010", "A100", strD.c_str(), "A200", "D201", strD.c_str(), "A300", "D300"});
            aviation.nWaypoint = aviation.nRouteWaypoint = n;
            aviation.nRouteHeader = 201;
            list.push_back(aviation);
        }
        return list;
    }();
    return units;
}

// The name must match exactly. An unknown one gives null, which callers that dereference the
// result at once must not let happen.
const Unit* FindUnit(const std::string& strName)
{
    for (const Unit& unit : Units())
        if (unit.strName == strName)
            return &unit;
    return nullptr;
}

Data SmallData()
{
    Data data;
    Waypoint factory{"GARMIN", "", Semi(38.855), Semi(-94.799), 300.0f, 18, 0xFFFFFFFF};
    Waypoint home{"HOME", "Front door", Semi(47.376), Semi(8.541), 408.5f, 10, 0xFFFFFFFF};
    // Position and time are full of the byte 0x10, and the symbol and altitude take their place
    // beside them, so this record exercises the doubling of DLE throughout. The altitude of 1e25
    // stands for none.
    Waypoint dle{"DLE", "Sixteen", 0x10101010, 0x00101010, 1e25f, 18, 0x10101010};
    Waypoint peak{"PEAK", "Summit cross", Semi(46.558), Semi(7.979), 2061.0f, 18, 1000000000};
    data.waypoints = {factory, home, dle, peak};
    Route trip{"12 TRIP", 12, {home, peak, dle}};
    data.routes = {trip};
    Track active{"ACTIVE LOG", 255, {}};
    for (int i = 0; i < 5; ++i)
        active.points.push_back(
            {Semi(47.0 + i * 0.001), Semi(8.0 + i * 0.001), 1000000000u + 60u * i, 400.0f + i, i == 0});
    Track saved{"SAVED 1", 9, {}};
    // The points are 60 seconds apart, but the last two are moved by 7200 more, which leaves 7260
    // seconds between the second and the third. The new-track flag is set on the first point
    // alone, so the pause can be seen in the times only.
    for (int i = 0; i < 4; ++i)
        saved.points.push_back({Semi(46.0 + i * 0.001), Semi(7.0 + i * 0.001),
                                1000100000u + 60u * i + (i >= 2 ? 7200u : 0u), 500.0f, i == 0});
    data.tracks = {active, saved};
    return data;
}

// Latitude runs through 1000 steps and starts again while longitude moves on by one, so
// neighbouring points always differ. Point 39999 lies at 45.0999 and 9.0039. The times advance one
// second a point, without a pause.
Data TrackData(int nPoints)
{
    Data data;
    Track track{"BENCH", 3, {}};
    for (int i = 0; i < nPoints; ++i)
        track.points.push_back({Semi(45.0 + (i % 1000) * 0.0001), Semi(9.0 + (i / 1000) * 0.0001),
                                900000000u + static_cast<uint32_t>(i), 100.0f + static_cast<float>(i % 50), i == 0});
    data.tracks = {track};
    return data;
}

// Lays out one waypoint in the numbered format. An unknown number gives an empty record rather
// than an error, so a new unit needs its format added here.
Bytes WaypointRecord(int nType, const Waypoint& w)
{
    Bytes b;
    // Six characters of name, the position, four zero bytes and a comment of 40 from offset 18,
    // which ends at 58. Format 100 is just that long; 103 adds two bytes.
    auto oldLayout = [&](size_t nSize) {
        b.assign(nSize, 0);
        PutText(b, 0, w.strName, 6, ' ');
        Put(b, 6, static_cast<uint32_t>(w.nLat), 4);
        Put(b, 10, static_cast<uint32_t>(w.nLon), 4);
        PutText(b, 18, w.strComment, 40, '\0');
    };
    // The record starts as spaces, so text fields that are not set read as blank, while the
    // numeric ones must be written explicitly, even where they are 0.
    auto aviation = [&](size_t nSize, uint8_t nClass) {
        b.assign(nSize, ' ');
        PutText(b, 0, w.strName, 6, ' ');
        Put(b, 6, static_cast<uint32_t>(w.nLat), 4);
        Put(b, 10, static_cast<uint32_t>(w.nLon), 4);
        Put(b, 14, 0, 4);
        PutText(b, 18, w.strComment, 40, '\0');
        PutF(b, 58, 0.0f);
        const int nAlt = w.fAlt > 1e24f ? 0 : static_cast<int>(w.fAlt);
        // Whole units in two bytes; the mask keeps a negative altitude in two's complement, so -5
        // becomes FB FF.
        Put(b, 118, static_cast<uint32_t>(nAlt) & 0xFFFF, 2);
        Put(b, 122, 0, 1);
        Put(b, 123, nClass, 1);
        // The shorter formats end with the class byte at offset 123; 126 bytes leave room for a
        // symbol and 127 for one byte more.
        if (nSize >= 126)
            Put(b, 124, w.nSymbol, 2);
        if (nSize >= 127)
            Put(b, 126, 0, 1);
    };
    switch (nType) {
    case 100:
        oldLayout(58);
        break;
    case 103:
        oldLayout(60);
        Put(b, 58, 0, 1); // symbol number 0: the dot, code 18
        Put(b, 59, 0, 1);
        break;
    case 108:
    case 109:
    case 110: {
        // The offset where the name begins, and thus the size of the fixed part. It has to be
        // reserved first, because the texts are added at the end.
        const size_t nIdent = nType == 108 ? 48 : (nType == 109 ? 52 : 62);
        b.assign(nIdent, 0);
        Put(b, 0, nType == 108 ? 0 : 1, 1);
        Put(b, 1, nType == 108 ? 0xFF : 0, 1);
        Put(b, 2, nType == 108 ? 0 : 0x1F, 1);
        Put(b, 3, nType == 108 ? 0x60 : (nType == 109 ? 0x70 : 0x80), 1);
        Put(b, 4, w.nSymbol, 2);
        for (size_t i = 12; i < 24; ++i)
            b[i] = 0xFF;
        Put(b, 24, static_cast<uint32_t>(w.nLat), 4);
        Put(b, 28, static_cast<uint32_t>(w.nLon), 4);
        PutF(b, 32, w.fAlt);
        PutF(b, 36, 1e25f);
        PutF(b, 40, w.fProximity);
        PutText(b, 44, "", 4, ' ');
        // The longer two formats have four more bytes here, and 110 alone goes on with a float and
        // the time. Its last two fixed bytes, 60 and 61, stay zero.
        if (nType != 108)
            Put(b, 48, 0xFFFFFFFF, 4);
        if (nType == 110) {
            PutF(b, 52, 1e25f);
            Put(b, 56, w.nTime, 4);
        }
        AppendZ(b, w.strName);
        AppendZ(b, w.strComment);
        // Four empty texts after the name and the comment. For HOME in format 110 that makes 62 +
        // 5 + 11 + 4 = 82 bytes; the total must stay within 255 for the serial size byte.
        b.insert(b.end(), 4, 0);
        break;
    }
    // Not the shared aviation layout: the class stands before the position, which moves the later
    // fields, and the comment fills 75 to 114.
    case 150:
        b.assign(115, ' ');
        PutText(b, 0, w.strName, 6, ' ');
        Put(b, 8, 4, 1);
        Put(b, 9, static_cast<uint32_t>(w.nLat), 4);
        Put(b, 13, static_cast<uint32_t>(w.nLon), 4);
        Put(b, 17, static_cast<uint32_t>(w.fAlt > 1e24f ? 0 : static_cast<int>(w.fAlt)) & 0xFFFF, 2);
        PutText(b, 75, w.strComment, 40, '\0');
        break;
    case 151:
        aviation(124, 2);
        break;
    case 152:
        aviation(124, 4);
        break;
    case 154:
        aviation(126, 4);
        break;
    case 155:
        aviation(127, 4);
        break;
    default:
        break;
    }
    return b;
}

// The position and time take the first 12 bytes in each format. Packed records end with their last
// field, and the others are filled up to a multiple of 4, except format 300, which always has 13
// bytes: 301 has 21 or 24, 302 has 25 or 28, and 303 has 17 or 20.
Bytes TrackPointRecord(int nType, const TrackPoint& p, bool bPacked)
{
    Bytes b;
    Put(b, 0, static_cast<uint32_t>(p.nLat), 4);
    Put(b, 4, static_cast<uint32_t>(p.nLon), 4);
    Put(b, 8, p.nTime, 4);
    switch (nType) {
    case 300:
        Put(b, 12, p.bNewTrack ? 1 : 0, 1);
        break;
    case 301:
        PutF(b, 12, p.fAlt);
        PutF(b, 16, 1e25f);
        Put(b, 20, p.bNewTrack ? 1 : 0, 1);
        if (!bPacked)
            b.resize(24, 0);
        break;
    case 302:
        PutF(b, 12, p.fAlt);
        PutF(b, 16, 1e25f);
        PutF(b, 20, 1e25f);
        Put(b, 24, p.bNewTrack ? 1 : 0, 1);
        if (!bPacked)
            b.resize(28, 0);
        break;
    case 303:
        PutF(b, 12, p.fAlt);
        Put(b, 16, 0, 1);
        if (!bPacked)
            b.resize(20, 0);
        break;
    default:
        break;
    }
    return b;
}

// Builds DLE, id, size, data, checksum, DLE, ETX. The id is written once whatever its value, and
// the size is one byte, so data must not exceed 255 bytes.
Bytes SerialFrame(int nId, const Bytes& data)
{
    Bytes out{DLE, static_cast<uint8_t>(nId)};
    // Without the doubling, a data byte 16 followed by a 3 would end the frame early. The sum
    // counts such a byte once, as the receiver does after undoing it.
    auto stuff = [&out](uint8_t b) {
        out.push_back(b);
        if (b == DLE)
            out.push_back(DLE);
    };
    unsigned nSum = static_cast<uint8_t>(nId) + static_cast<uint8_t>(data.size());
    stuff(static_cast<uint8_t>(data.size()));
    for (uint8_t b : data) {
        nSum += b;
        stuff(b);
    }
    // Chosen so that id, size, data and checksum add up to 0 modulo 256. An ACK for id 254 has 6 +
    // 2 + 254 + 0 = 262, so the checksum is 250 and the total 512.
    stuff(static_cast<uint8_t>(-static_cast<int>(nSum) & 0xFF));
    out.push_back(DLE);
    out.push_back(ETX);
    return out;
}

// A header of 12 bytes with the type at 0, the id at 4 and the data size at 8, the rest zero. One
// byte of data makes a packet of 13, and no data leaves the bare header.
Bytes UsbPacket(int nType, int nId, const Bytes& data)
{
    Bytes out(12, 0);
    out[0] = static_cast<uint8_t>(nType);
    Put(out, 4, static_cast<uint32_t>(nId), 2);
    Put(out, 8, static_cast<uint32_t>(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// ---- Core -----------------------------------------------------------------------------------

CUnit::CUnit(Unit unit, Data data) : m_unit(std::move(unit)), m_data(std::move(data)) {}

// The unit's logic, shared by both kinds of line: a packet in, the packets to answer out, with no
// framing. The lock covers just the counters and lists that tests read from another thread. ACK
// and NAK belong to the line and are neither answered nor recorded.
std::vector<Packet> CUnit::Handle(const Packet& packet)
{
    std::vector<Packet> replies;
    switch (packet.nId) {
    case 6:
    case 21:
        return replies;
    case 254: {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            ++m_nProductRequests;
        }
        // Product id, version, then the text with its zero, as the driver shows them: 695 and 300
        // appear as "GPS model 695, version 300".
        Bytes product = Word(m_unit.nProductId);
        const Bytes version = Word(m_unit.nVersion);
        product.insert(product.end(), version.begin(), version.end());
        AppendZ(product, m_unit.strDescription);
        replies.push_back({255, product});
        if (m_unit.bSendArray) {
            Bytes array;
            for (const auto& entry : m_unit.protocols) {
                // Three bytes an entry: A010 becomes 41 0A 00.
                array.push_back(static_cast<uint8_t>(entry.first));
                const Bytes number = Word(entry.second);
                array.insert(array.end(), number.begin(), number.end());
            }
            replies.push_back({253, array});
        }
        return replies;
    }
    case 10: {
        // Data too short for a number counts as -1. It is still recorded, and Records answers it
        // with nothing.
        const int nCommand = packet.data.size() >= 2 ? packet.data[0] | (packet.data[1] << 8) : -1;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_commands.push_back(nCommand);
        }
        return Records(nCommand);
    }
    default: {
        // Whatever is not handled above is taken as part of an upload and kept in order of
        // arrival, the Records and Xfer_Cmplt packets included.
        std::lock_guard<std::mutex> guard(m_lock);
        m_uploads.push_back(packet);
        return replies;
    }
    }
}

// Builds the whole answer to a transfer command: the count, the records and the closing packet
// that repeats the command. Headers and links count as records. For SmallData the modern unit
// announces 4 waypoints, 6 route records (a header, 3 points, 2 links) and 11 track records (2
// headers, 9 points).
std::vector<Packet> CUnit::Records(int nCommand)
{
    std::vector<Packet> records;
    switch (nCommand) {
    case 7:
        for (const Waypoint& w : m_data.waypoints)
            records.push_back({35, WaypointRecord(m_unit.nWaypoint, w)});
        break;
    // A value of 1e24 or more means that no proximity is set, and such waypoints are left out of
    // this list.
    case 3:
        for (const Waypoint& w : m_data.waypoints)
            if (w.fProximity < 1e24f)
                records.push_back({19, WaypointRecord(m_unit.nWaypoint, w)});
        break;
    case 4:
        for (const Route& route : m_data.routes) {
            records.push_back({29, RouteHeader(m_unit, route)});
            for (size_t i = 0; i < route.points.size(); ++i) {
                // A link stands between two points, so none comes before the first: three points
                // have two.
                if (i > 0 && m_unit.nLink != 0)
                    records.push_back({98, Bytes(m_unit.bPacked ? 21 : 54, 0)});
                records.push_back({30, WaypointRecord(m_unit.nRouteWaypoint, route.points[i])});
            }
        }
        break;
    case 6:
        for (const Track& track : m_data.tracks) {
            if (m_unit.nTrackHeader != 0)
                records.push_back({99, TrackHeader(m_unit, track)});
            for (const TrackPoint& point : track.points)
                records.push_back({34, TrackPointRecord(m_unit.nTrackPoint, point, m_unit.bPacked)});
        }
        break;
    // No packets at all, not even a count of 0, so a host that sends another command gets silence.
    default:
        return {};
    }
    std::vector<Packet> out;
    // The count has 16 bits, which is enough for up to 65535 records in one transfer.
    out.push_back({27, Word(static_cast<int>(records.size()))});
    out.insert(out.end(), records.begin(), records.end());
    out.push_back({12, Word(nCommand)});
    return out;
}

// Returns a copy made under the lock, since the line's thread may be adding packets while a test
// looks.
std::vector<Packet> CUnit::Uploads() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_uploads;
}

std::vector<int> CUnit::Commands() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_commands;
}

std::vector<std::string> CUnit::UploadLines() const
{
    std::vector<std::string> lines;
    for (const Packet& packet : Uploads()) {
        std::string line = std::to_string(packet.nId) + ":";
        for (uint8_t b : packet.data) {
            // A space, two digits and the closing zero fill it exactly. An id of 27 with the value
            // 2 becomes "27: 02 00".
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", b);
            line += hex;
        }
        lines.push_back(line);
    }
    return lines;
}

// ---- Serial line ----------------------------------------------------------------------------

CSerialUnit::CSerialUnit(CUnit& unit, int nBaud) : m_unit(unit), m_nBaud(nBaud)
{
    char name[128] = {};
    // On failure no thread is started and the slave path stays empty; the -1 values keep the
    // destructor from closing anything.
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    m_strSlave = name;
    struct termios tio;
    tcgetattr(m_master, &tio);
    // In raw mode the terminal passes each byte on as it is. Otherwise it would echo input and
    // could change or swallow control values, which frames are full of.
    cfmakeraw(&tio);
    tcsetattr(m_master, TCSANOW, &tio);
    tcgetattr(m_slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(m_slave, TCSANOW, &tio);
    m_lineFree = std::chrono::steady_clock::now();
    // Started last, because Run uses the descriptors and the line time at once.
    m_thread = std::thread([this] { Run(); });
}

CSerialUnit::~CSerialUnit()
{
    // The thread must have ended before the descriptors are closed, or it could poll a number that
    // the system has given to another file. Run waits at most 20 milliseconds in a poll before it
    // looks at the flag again.
    m_bStop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_master >= 0)
        close(m_master);
    if (m_slave >= 0)
        close(m_slave);
}

void CSerialUnit::Disconnect()
{
    m_bStop = true;
    // A thread cannot join itself, so a call from within the unit's own callbacks just sets the
    // flag and leaves the join to the destructor.
    if (m_thread.joinable() && std::this_thread::get_id() != m_thread.get_id())
        m_thread.join();
    if (m_master >= 0)
        close(m_master);
    // Marked as closed, so that the destructor does not close the number a second time and Run
    // leaves its loop.
    m_master = -1;
    // The slave the test held open keeps the line alive; without it the driver's reads fail.
    if (m_slave >= 0)
        close(m_slave);
    m_slave = -1;
}

void CSerialUnit::SetMangler(Mangler mangler)
{
    // Run calls the mangler while it holds this lock, so the swap never happens in the middle of a
    // frame. For the same reason a mangler must not call this method or AckDelays.
    std::lock_guard<std::mutex> guard(m_lock);
    m_mangler = std::move(mangler);
}

std::vector<int64_t> CSerialUnit::AckDelays() const
{
    std::lock_guard<std::mutex> guard(const_cast<std::mutex&>(m_lock));
    return m_ackDelays;
}

// Sends bytes to the host at the pace of the line. A byte costs ten bits with its start and stop
// bit, so 12 bytes at 9600 baud take 12500 microseconds. A rate of 0 turns the pacing off.
void CSerialUnit::Write(const Bytes& bytes)
{
    if (m_nBaud > 0) {
        // The bytes are on the line when their last bit has gone out. Every frame answers what
        // just came whole, so it starts where that ended: the unit's own time to answer, and a
        // wake-up later than asked, are not the line's.
        m_lineFree += std::chrono::microseconds(static_cast<int64_t>(bytes.size()) * 10'000'000 / m_nBaud);
        SleepUntilLineFree();
    }
    size_t nDone = 0;
    while (nDone < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.data() + nDone, bytes.size() - nDone);
        if (n <= 0) {
            // The terminal's buffer is full: wait up to 50 milliseconds for room and try again. On
            // another error the rest of the bytes is dropped, and the host sees a broken frame or
            // none.
            if (n < 0 && errno == EAGAIN) {
                struct pollfd poller = {m_master, POLLOUT, 0};
                ::poll(&poller, 1, 50);
                continue;
            }
            return;
        }
        nDone += static_cast<size_t>(n);
    }
    m_nBytesOut += bytes.size();
    // What the unit's own lateness cost: the bytes were due when their line time ended. A late
    // wake-up for the host's bytes is not counted, as the next write's deadline absorbs it.
    if (m_nBaud > 0)
        m_nLateUs += static_cast<uint64_t>(std::max<int64_t>(
            0, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_lineFree)
                   .count()));
}

void CSerialUnit::SleepUntilLineFree()
{
    // A sleep wakes tens of microseconds late, which a stop-and-wait link adds up at every
    // frame: sleep until just before the line is free and wait out the rest awake.
    constexpr auto kAwake = std::chrono::microseconds(200);
    if (m_lineFree - std::chrono::steady_clock::now() > kAwake)
        std::this_thread::sleep_until(m_lineFree - kAwake);
    while (std::chrono::steady_clock::now() < m_lineFree) {}
}

// Sends the front packet and leaves it in the queue until its ACK, so the same call serves to
// repeat it after a NAK. Run holds the lock around each call.
void CSerialUnit::SendFront()
{
    if (m_queue.empty()) {
        m_bAwaiting = false;
        return;
    }
    // With a limit of 3, packets 0, 1 and 2 go out and the line closes in place of the fourth. A
    // negative limit means never.
    if (m_nHangUpBefore >= 0 && m_nPacketIndex >= m_nHangUpBefore) {
        // Gone, once the host has read what came before (an ACK may still be on its way).
        m_bHangUpDue = true;
        m_queue.clear();
        m_bAwaiting = false;
        return;
    }
    Bytes frame = SerialFrame(m_queue.front().nId, m_queue.front().data);
    // The attempt counts from 0 for each packet, so a mangler can spoil the first sending and let
    // the repeat through.
    if (m_mangler)
        frame = m_mangler(m_nPacketIndex, m_nAttempt, frame);
    ++m_nAttempt;
    m_bAwaiting = true;
    Write(frame);
    // Taken after the write, so the delay recorded at the ACK does not include the time the frame
    // itself was on the line.
    m_lastSent = std::chrono::steady_clock::now();
}

// The unit's thread: takes bytes from the host, cuts them into frames and answers each. Bytes
// gather in held across reads, since one read may bring part of a frame or several at once.
void CSerialUnit::Run()
{
    Bytes held;
    while (!m_bStop && m_master >= 0) {
        if (m_bHangUpDue) {
            // The unit answers nothing more; both sides of the terminal close, so the driver's
            // reads fail.
            if (!simulators::SlaveQueueEmpty(m_slave)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            std::lock_guard<std::mutex> guard(m_lock);
            ::close(m_master);
            ::close(m_slave);
            m_master = m_slave = -1;
            break;
        }
        // A frame is answered within tens of microseconds: the unit watches for the ACK awake
        // rather than taking it a wake-up late, and yields in between, so that the kernel's worker
        // that hands the bytes over may run on this core. A longer watch only spins longer.
        constexpr auto kWatchForAck = std::chrono::microseconds(300);
        const bool bWatch = m_nBaud > 0 && m_bAwaiting && std::chrono::steady_clock::now() - m_lastSent < kWatchForAck;
        struct pollfd poller = {m_master, POLLIN, 0};
        if (::poll(&poller, 1, bWatch ? 0 : 20) <= 0) {
            if (bWatch)
                sched_yield();
            continue;
        }
        const auto arrived = std::chrono::steady_clock::now();
        uint8_t buffer[4096];
        size_t nDue = sizeof buffer;
        if (m_nBaud > 0) {
            // The bytes the host wrote are taken once the line has carried them, no sooner.
            int nWaiting = 0;
            if (::ioctl(m_master, FIONREAD, &nWaiting) != 0 || nWaiting <= 0)
                continue;
            nDue = std::min(nDue, static_cast<size_t>(nWaiting));
            // An idle line starts counting at the arrival; a busy one goes on from where it was,
            // so that frames in both directions share one line time.
            if (m_lineFree < arrived)
                m_lineFree = arrived;
            m_lineFree += std::chrono::microseconds(static_cast<int64_t>(nDue) * 10'000'000 / m_nBaud);
            SleepUntilLineFree();
        }
        // Takes no more than the bytes whose line time has passed; what came in during the wait is
        // left for the next round.
        const ssize_t n = ::read(m_master, buffer, nDue);
        if (n <= 0)
            continue;
        m_nBytesIn += static_cast<uint64_t>(n);
        held.insert(held.end(), buffer, buffer + n);
        for (;;) {
            // Drops anything before a possible start of frame, which also finds the way back after
            // a damaged one.
            while (!held.empty() && held[0] != DLE)
                held.erase(held.begin());
            // One frame: DLE id size data checksum DLE ETX, DLE doubled in size, data, checksum.
            size_t i = 2;
            // Collects size, data and checksum with the doubling undone. The scan starts behind
            // the first DLE and the id, which is never doubled.
            Bytes body;
            bool bWhole = held.size() >= 2;
            while (bWhole) {
                if (i >= held.size()) {
                    // Nothing has been removed from held yet, so the same frame is scanned again
                    // from its start when more bytes have come.
                    bWhole = false;
                    break;
                }
                if (held[i] == DLE) {
                    if (i + 1 >= held.size()) {
                        bWhole = false;
                        break;
                    }
                    if (held[i + 1] == ETX) {
                        i += 2;
                        break;
                    }
                    // Skips the first of a doubled pair, so 10 10 adds a single 10 to the body.
                    ++i;
                }
                body.push_back(held[i]);
                ++i;
            }
            if (!bWhole)
                break;
            const int nId = held[1];
            held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(i));
            unsigned nSum = static_cast<unsigned>(nId);
            for (uint8_t b : body)
                nSum += b;
            std::lock_guard<std::mutex> guard(m_lock);
            // The checksum is part of the sum, which must therefore be 0 in its low byte, and the
            // size must match what lies between it and the checksum. The ACK for 254 has the body
            // 02 FE 00 FA: four bytes less two is 2.
            if (body.size() < 2 || (nSum & 0xFF) != 0 || body[0] != body.size() - 2) {
                Write(SerialFrame(21, Word(nId)));
                continue;
            }
            Packet packet{nId, Bytes(body.begin() + 1, body.end() - 1)};
            if (nId == 6) {
                // An ACK that comes when nothing is outstanding is ignored; it must not remove a
                // packet that was never sent.
                if (m_bAwaiting) {
                    m_ackDelays.push_back(
                        std::chrono::duration_cast<std::chrono::microseconds>(arrived - m_lastSent).count());
                    m_queue.pop_front();
                    ++m_nPacketIndex;
                    m_nAttempt = 0;
                    SendFront();
                }
                continue;
            }
            if (nId == 21) {
                // The front packet is still queued, so this repeats it with the next attempt
                // number.
                if (m_bAwaiting)
                    SendFront();
                continue;
            }
            // A refused packet gets a NAK and never reaches the unit, so the host's repeat is not
            // recorded twice.
            if (m_refuse && m_refuse(packet)) {
                Write(SerialFrame(21, Word(nId)));
                continue;
            }
            // The ACK goes out before any answer, as the host is waiting for it before it turns to
            // reading.
            Write(SerialFrame(6, Word(nId)));
            // A product request starts a new session: what the last one left unsent is dropped.
            if (nId == 254) {
                m_queue.clear();
                m_bAwaiting = false;
            }
            // Replies join the end of the queue. If a packet is still waiting for its ACK, that
            // ACK sends the next one, so no more than one is ever outstanding.
            const std::vector<Packet> replies = m_unit.Handle(packet);
            m_queue.insert(m_queue.end(), replies.begin(), replies.end());
            if (!m_bAwaiting)
                SendFront();
        }
    }
}

// ---- USB ------------------------------------------------------------------------------------

namespace {

// Adapts the simulated unit to the driver's interface and holds no state of its own: the queues
// are in the unit, so they survive closing and a second transport. The separate counters are
// needed because the unit counts in size_t and the driver in DWORD.
class CSimTransport : public IGarminUsbTransport
{
public:
    explicit CSimTransport(CUsbUnit& unit) : m_unit(unit) {}
    GarminUsbOpen Open(CString&) override { return m_unit.Open(); }
    bool BulkWrite(const BYTE* pData, DWORD nCount) override { return m_unit.Write(pData, nCount); }
    bool InterruptRead(BYTE* pBuffer, DWORD nMax, DWORD& nRead) override
    {
        size_t n = 0;
        const bool bOk = m_unit.InterruptRead(pBuffer, nMax, n);
        nRead = static_cast<DWORD>(n);
        return bOk;
    }
    bool BulkRead(BYTE* pBuffer, DWORD nMax, DWORD& nRead) override
    {
        size_t n = 0;
        const bool bOk = m_unit.BulkRead(pBuffer, nMax, n);
        nRead = static_cast<DWORD>(n);
        return bOk;
    }
    void Close() override {}

private:
    CUsbUnit& m_unit;
};

} // namespace

CUsbUnit::CUsbUnit(CUnit& unit, Options options) : m_unit(unit), m_options(options) {}

// The transport refers to this unit, which must outlive it.
std::unique_ptr<IGarminUsbTransport> CUsbUnit::MakeTransport()
{
    return std::make_unique<CSimTransport>(*this);
}

std::vector<Bytes> CUsbUnit::Written() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_written;
}

GarminUsbOpen CUsbUnit::Open()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_options.bAbsent || m_bGone ? GarminUsbOpen::NoDevice : GarminUsbOpen::Opened;
}

bool CUsbUnit::Write(const uint8_t* p, size_t n)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_bGone)
        return false;
    // Recorded before it is looked at, so packets that are refused or too short appear in Written
    // too.
    m_written.emplace_back(p, p + n);
    if (n < 12)
        return true;
    const int nId = p[4] | (p[5] << 8);
    // Type 0 packets concern the connection and not the unit: they are not passed to Handle and do
    // not count towards nGoneAfter.
    if (p[0] == 0) {
        if (nId == 5) {
            if (m_options.bRefuseStart)
                return false;
            if (!m_options.bNoSessionStarted)
                m_interrupt.push_back(UsbPacket(0, 6, {0x39, 0x30, 0, 0}));
        }
        return true;
    }
    const uint32_t nSize = p[8] | (p[9] << 8) | (p[10] << 16) | (static_cast<uint32_t>(p[11]) << 24);
    // Trusts the announced size just as far as bytes were really written.
    Packet packet{nId, Bytes(p + 12, p + 12 + std::min<size_t>(nSize, n - 12))};
    // The write during which the unit vanishes still succeeds and is not answered; the calls after
    // it fail. With a limit of 1 that is the second request.
    if (m_options.nGoneAfter >= 0 && m_nAnswered >= m_options.nGoneAfter) {
        m_bGone = true;
        return true;
    }
    ++m_nAnswered;
    for (const Packet& reply : m_unit.Handle(packet)) {
        const Bytes bytes = UsbPacket(20, reply.nId, reply.data);
        if (m_options.bBulk) {
            // The notice on the interrupt pipe is sent just when the bulk queue was empty, so an
            // answer of six packets brings one notice and not six.
            if (m_bulk.empty())
                m_interrupt.push_back(UsbPacket(0, 2, {}));
            m_bulk.push_back(bytes);
        } else {
            // The interrupt pipe delivers a packet in chunks of 64 bytes.
            for (size_t i = 0; i < bytes.size(); i += 64)
                m_interrupt.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), i + 64)));
        }
    }
    return true;
}

// Gives at most one chunk a read, even if more would fit, as the driver must put longer packets
// together itself. An empty queue is success with no bytes.
bool CUsbUnit::InterruptRead(uint8_t* p, size_t nMax, size_t& nRead)
{
    std::lock_guard<std::mutex> guard(m_lock);
    nRead = 0;
    if (m_bGone)
        return false;
    if (m_interrupt.empty())
        return true;
    Bytes& front = m_interrupt.front();
    nRead = std::min(nMax, front.size());
    std::memcpy(p, front.data(), nRead);
    front.erase(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(nRead));
    if (front.empty())
        m_interrupt.pop_front();
    return true;
}

// Unlike the interrupt pipe, this one runs packets together until the buffer is full, so the
// reader must find their ends by the sizes in the headers. Packets of 14 and 82 bytes read 64 at a
// time give 14 and 50 bytes first, then the remaining 32.
bool CUsbUnit::BulkRead(uint8_t* p, size_t nMax, size_t& nRead)
{
    std::lock_guard<std::mutex> guard(m_lock);
    nRead = 0;
    if (m_bGone)
        return false;
    while (!m_bulk.empty() && nRead < nMax) {
        Bytes& front = m_bulk.front();
        const size_t n = std::min(nMax - nRead, front.size());
        std::memcpy(p + nRead, front.data(), n);
        nRead += n;
        front.erase(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(n));
        if (front.empty())
            m_bulk.pop_front();
    }
    return true;
}

} // namespace garminsim
