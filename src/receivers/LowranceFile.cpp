// USR data files of Lowrance, Eagle, Simrad and B&G units: reading versions 1 to 6, writing 2
// and 4.
#include "receivers/LowranceFile.h"

#include "afx/AfxCursor.h"
#include "afx/AfxFile.h"
#include "afx/AfxFileDialog.h"
#include "controls/DlgGenericMessage.h"
#include "document/TerraDoc.h"
#include "fileformats/GPXLoad.h"
#include "foundation/Errors.h"
#include "foundation/FileReplace.h"
#include "foundation/FileUtils.h"
#include "foundation/MathConstants.h"
#include "foundation/MessageLog.h"
#include "foundation/NumberText.h"
#include "foundation/StringUtils.h"
#include "foundation/TextFile.h"
#include "geocaches/Geocache.h"
#include "geodesy/PositionValidation.h"
#include "geodesy/ReceiverEncodings.h"
#include "geodesy/TimeUtils.h"
#include "geodesy/Units.h"
#include "objects/Leg.h"
#include "objects/Route.h"
#include "objects/Segment.h"
#include "objects/SegmentGuard.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"
#include "receivers/GPSReceiver.h"
#include "receivers/GPXFileBasedGPSReceiver.h"
#include "shell/SolvantricApp.h"
#include "styles/SymbolRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <unordered_map>

#ifndef QUORVEL_SUPPORT_EMAIL
#define QUORVEL_SUPPORT_EMAIL ""
#endif

namespace {

constexpr LPCSTR kSourceFile = "src\\gps\\LowranceFile";
constexpr int kFailureLine = 810;
// Stands for a colour the file does not give. ReadUSR45Trail sets it for palette numbers above 15,
// and BuildUSRFile replaces it with the track's style colour before looking for the nearest
// palette entry.
constexpr int32_t kAutomaticColor = 0xF1F0F1;
// The gap must be exceeded to split a trail: kept points at 1000 s and 4600 s stay in one track,
// while 1000 s and 4601 s make two.
constexpr double kSplitSeconds = 3600.0;
constexpr uint32_t kLastJulianDay = 5373484; // 9999-12-31

// Missing values are held as a huge number, so the writers test against a threshold before
// converting units or casting to a narrower type.
bool IsNone(double dValue)
{
    return dValue > 9.99e24;
}

// Little-endian values out of the file's bytes; a read past the end marks the whole read bad
// and gives 0.
class CUSRReader
{
public:
    // Keeps a reference to the bytes, not a copy: the string must outlive the reader and stay
    // unchanged while it is in use. pDump is borrowed and may be null.
    CUSRReader(const std::string& bytes, CTextFileWrite* pDump) : m_bytes(bytes), m_pDump(pDump) {}

    template <class T>
    T Read()
    {
        // The bad flag stays set once raised, and the position moves to the end so that later
        // reads fail too. Callers can therefore read a whole record and test Good() once. With 2
        // bytes left, a 4-byte read takes neither of them and returns 0.
        T value{};
        if (m_nPosition + sizeof(T) > m_bytes.size()) {
            m_bGood = false;
            m_nPosition = m_bytes.size();
            return value;
        }
        // memcpy copes with values at odd offsets. It keeps the host's byte order, so the file's
        // little-endian layout relies on a little-endian host.
        std::memcpy(&value, m_bytes.data() + m_nPosition, sizeof(T));
        m_nPosition += sizeof(T);
        return value;
    }
    CString Ansi()
    {
        // The text has a 4-byte length before it, and a length outside 0 to 3999 or beyond the
        // bytes left is damage. The text ends at the first zero byte, but the position moves over
        // the full length, so the next field is still found.
        const int32_t nLength = Read<int32_t>();
        if (nLength < 0 || nLength > 3999 || static_cast<size_t>(nLength) > Left()) {
            m_bGood = false;
            return CString();
        }
        const std::string strText(m_bytes.data() + m_nPosition, static_cast<size_t>(nLength));
        m_nPosition += static_cast<size_t>(nLength);
        return AfxAnsiToString(strText.c_str());
    }
    CString Unicode()
    {
        // The length counts bytes, not characters. Zero or less means an empty text and is no
        // damage here, unlike in Ansi().
        const int32_t nBytes = Read<int32_t>();
        if (nBytes <= 0)
            return CString();
        if (nBytes > 79998 || static_cast<size_t>(nBytes) > Left()) {
            m_bGood = false;
            return CString();
        }
        std::u16string strText;
        // An odd length leaves its last byte out of the text: 7 bytes give three units, yet the
        // position below moves by all 7.
        for (int32_t i = 0; i + 1 < nBytes; i += 2) {
            char16_t c = 0;
            std::memcpy(&c, m_bytes.data() + m_nPosition + i, 2);
            if (c == 0)
                break;
            strText += c;
        }
        m_nPosition += static_cast<size_t>(nBytes);
        return CString(strText.c_str());
    }
    // Cannot wrap below zero, because the reads and Seek keep the position at or before the end.
    size_t Left() const { return m_bytes.size() - m_nPosition; }
    size_t Position() const { return m_nPosition; }
    // Moves the position but leaves the bad flag as it is, so going back does not undo an earlier
    // failure.
    void Seek(size_t nPosition) { m_nPosition = nPosition < m_bytes.size() ? nPosition : m_bytes.size(); }
    bool Good() const { return m_bGood; }
    void Fail() { m_bGood = false; }
    bool Dumping() const { return m_pDump != nullptr; }

    // A line of the read's dump, when one is being written.
    template <class... Args>
    void Dump(LPCTSTR pszFormat, const Args&... args)
    {
        // Callers pass in.Read<...>() straight in as an argument, and those reads happen whether
        // or not a dump is written. Dump must therefore stay a function: a macro that skipped its
        // arguments would leave the fields unread and shift everything after them.
        if (!m_pDump)
            return;
        CString strLine;
        CStringUtils::Format(strLine, pszFormat, args...);
        m_pDump->WriteWideString(strLine + _T("\r\n"));
    }
    void DumpText(const CString& strText)
    {
        if (m_pDump)
            m_pDump->WriteWideString(strText + _T("\r\n"));
    }

private:
    const std::string& m_bytes;
    CTextFileWrite* m_pDump;
    size_t m_nPosition = 0;
    bool m_bGood = true;
};

// A route of more legs than any unit holds is damage. A route point of version 4 names one
// waypoint, so its legs are bounded by the file's bytes; one of version 5 or 6 names every
// waypoint of its first link ID, and a few IDs shared by many waypoints would make a small
// file build without bound: what the sharing adds over one leg a point is held to one unit's
// route in the whole file.
constexpr size_t kMostRouteLegs = 65535;
constexpr size_t kMostSharedLegs = kMostRouteLegs;

// Stores the code even when the registry does not know it, so that MakeWaypoint can report it.
// Code 10043 is turned into 10000 first, and it is 10000 that gets stored and looked up.
void LookUpUSR23Symbol(USRWaypoint& w, int nCode)
{
    if (nCode == 10043)
        nCode = 10000;
    w.nSymbolCode = nCode;
    if (CSymbolRegistry* pRegistry = GetSymbolRegistry())
        w.bSymbolKnown = pRegistry->GetSymbolIndexFromLowranceUSR23(nCode, 0x10000000, w.nSymbol);
}

// Reads one waypoint of versions 1 to 3, either from the waypoint list or from inside a route. The
// fields must be read in this order, unused ones included, and northing comes before easting here,
// the reverse of version 4. On false, the record ran past the end and w must not be kept.
bool ReadWaypointUSR23(CUSRReader& in, int nMajor, USRWaypoint& w)
{
    const int32_t nNorthing = in.Read<int32_t>();
    const int32_t nEasting = in.Read<int32_t>();
    const int32_t nAltitude = in.Read<int32_t>();
    w.strName = in.Ansi();
    w.strComment = in.Ansi();
    const uint32_t nTime = in.Read<uint32_t>();
    int nCode = in.Read<uint16_t>();
    // A code of 0 on a waypoint with a time and no "(" in its name announces two further words, of
    // which the second is the real code. StoreWaypointUSR23 writes such a pair under the same
    // condition; the two tests must stay alike or the fields after them shift.
    if (nCode == 0 && nTime != 0 && w.strName.Find('(') < 0) {
        in.Read<uint16_t>();
        nCode = in.Read<uint16_t>();
    }
    in.Read<uint16_t>();
    const uint16_t nDisplay = in.Read<uint16_t>();
    // 99999 means no depth. Version 1 and 2 records have no depth field, so the starting value
    // stays and the test below leaves dDepth unset.
    float fDepth = 99999;
    if (nMajor >= 3)
        fDepth = in.Read<float>();
    if (!in.Good())
        return false;
    LowranceMercatorToLatLon(nNorthing, nEasting, w.dLatitude, w.dLongitude);
    // The altitude is in whole feet: 1000 becomes 304.8 metres. Values outside -9999 to 38999
    // leave the elevation unset.
    if (nAltitude >= -9999 && nAltitude <= 38999)
        w.dElevation = FeetToMeters(nAltitude);
    if (fDepth < 99999)
        w.dDepth = FeetToMeters(fDepth);
    w.dTime = Seconds2000ToUnixTime(nTime);
    w.bSymbolOnly = nDisplay == 1;
    LookUpUSR23Symbol(w, nCode);
    return true;
}

// Reads one waypoint of versions 4 to 6. Version 5 and later put two 8-byte IDs in front and 4
// more bytes after the name. The reads whose results are dropped keep the position in step with
// the record, so none of them can go.
bool ReadWaypointUSR45(CUSRReader& in, int nMajor, USRWaypoint& w)
{
    if (nMajor >= 5) {
        w.nFirstLinkId = in.Read<int64_t>();
        in.Read<int64_t>();
    }
    in.Read<uint32_t>();
    w.nLinkId = in.Read<int64_t>();
    const uint16_t nRecordVersion = in.Read<uint16_t>();
    w.strName = in.Unicode();
    if (nMajor >= 5)
        in.Read<uint32_t>();
    const int32_t nEasting = in.Read<int32_t>();
    const int32_t nNorthing = in.Read<int32_t>();
    const uint32_t nFlags = in.Read<uint32_t>();
    const uint16_t nCode = in.Read<uint16_t>();
    in.Read<uint16_t>();
    w.strComment = in.Unicode();
    const float fAlarm = in.Read<float>();
    const uint32_t nDate = in.Read<uint32_t>();
    const uint32_t nTimeOfDay = in.Read<uint32_t>();
    in.Read<uint8_t>();
    const float fDepth = in.Read<float>();
    // Records of version 2 and later end in three more 4-byte values. StoreWaypointUSR45 marks its
    // records as version 2 and writes them.
    if (nRecordVersion >= 2)
        for (int i = 0; i < 3; ++i)
            in.Read<int32_t>();
    if (!in.Good())
        return false;
    LowranceMercatorToLatLon(nNorthing, nEasting, w.dLatitude, w.dLongitude);
    // The writer writes date 0 for a waypoint without time; days after the year 9999 are no
    // date either.
    if (nDate != 0 && nDate <= kLastJulianDay)
        w.dTime = JulianDayToUnixTime(static_cast<int>(nDate), nTimeOfDay);
    if (fDepth != 99999.0f)
        w.dDepth = FeetToMeters(fDepth);
    // The alarm distance is in nautical miles and is kept as an angle in radians. Zero, negative
    // values and values of 1000 or more mean no alarm.
    if (fAlarm > 0 && fAlarm < 1000)
        w.dProximity = NauticalMilesToRadians(fAlarm);
    // Bit 2 set means that the name is shown. The writer puts 2 for symbol and name and 1 for
    // symbol alone, and 1 leaves this bit clear.
    w.bSymbolOnly = (nFlags & 2) == 0;
    w.nSymbolCode = nCode;
    if (CSymbolRegistry* pRegistry = GetSymbolRegistry())
        w.bSymbolKnown = pRegistry->GetSymbolIndexFromLowranceUSR45(nCode, w.nSymbol);
    return true;
}

// USR 2/3 layout after the version word.
void ReadUSR23(CUSRReader& in, bool bNoIcons, USRContents& c, CString& strError)
{
    // Counts and loop positions live in the contents rather than in locals, so that when reading
    // stops early the damage message can say which waypoint, route, icon or track was reached.
    c.nWaypointCount = in.Read<uint16_t>();
    in.Dump(_T("Num Waypoints: %d"), c.nWaypointCount);
    for (c.nWaypoint = 0; c.nWaypoint < c.nWaypointCount && in.Good(); ++c.nWaypoint) {
        in.Dump(_T("Waypoint Object Number: %x"), static_cast<int>(in.Read<uint16_t>()));
        USRWaypoint w;
        if (ReadWaypointUSR23(in, c.nMajor, w))
            c.waypoints.push_back(w);
    }
    if (!in.Good())
        return;
    c.nRouteCount = in.Read<uint16_t>();
    in.Dump(_T("Number of Routes: %d"), c.nRouteCount);
    // Each route holds full copies of its waypoints, in the same record layout as the main list. A
    // route cut short is still stored, but the reader is bad by then and the caller gets Damaged.
    for (c.nRoute = 0; c.nRoute < c.nRouteCount && in.Good(); ++c.nRoute) {
        USRRoute route;
        route.strName = in.Ansi();
        const int nPoints = in.Read<uint16_t>();
        in.Read<uint8_t>();
        for (c.nPoint = 0; c.nPoint < nPoints && in.Good(); ++c.nPoint) {
            USRWaypoint w;
            if (ReadWaypointUSR23(in, c.nMajor, w))
                route.points.push_back(w);
        }
        c.routes.push_back(route);
    }
    if (!in.Good())
        return;
    if (!bNoIcons) {
        // Remembered from before the icon count, so that the check below can go back and have the
        // same word read again as the number of tracks.
        const size_t nIconStart = in.Position();
        c.nIconCount = in.Read<uint16_t>();
        in.Dump(_T("Number of Icons: %d"), c.nIconCount);
        for (c.nIcon = 0; c.nIcon < c.nIconCount && in.Good(); ++c.nIcon) {
            const int32_t nNorthing = in.Read<int32_t>();
            const int32_t nEasting = in.Read<int32_t>();
            const uint32_t nCode = in.Read<uint32_t>();
            if (!in.Good())
                break;
            // Version 3.0 files may go from the routes to the trails: what reads as a first
            // icon with a tiny northing is the length of a trail's name.
            if (c.nMajor == 3 && c.nMinor == 0 && c.nIcon == 0 && nNorthing >= 0 && nNorthing <= 39) {
                // Say a file has 2 trails and no icons: the 2 was taken as the icon count and the
                // name length, such as 8, as a northing. Going back lets the 2 be read as the
                // track count.
                in.Seek(nIconStart);
                c.nIconCount = 0;
                break;
            }
            USRWaypoint icon;
            icon.bIcon = true;
            LowranceMercatorToLatLon(nNorthing, nEasting, icon.dLatitude, icon.dLongitude);
            icon.nSymbolCode = static_cast<int>(nCode & 0xFFFF);
            if (CSymbolRegistry* pRegistry = GetSymbolRegistry())
                icon.bSymbolKnown = pRegistry->GetSymbolIndexFromGPSCode(icon.nSymbolCode, icon.nSymbol);
            c.icons.push_back(icon);
        }
        if (!in.Good())
            return;
    }
    c.nTrackCount = in.Read<uint16_t>();
    in.Dump(_T("Number of Tracks: %d"), c.nTrackCount);
    for (c.nTrack = 0; c.nTrack < c.nTrackCount && in.Good(); ++c.nTrack) {
        USRTrack track;
        track.strName = in.Ansi();
        in.Read<uint8_t>();
        const int nPoints = in.Read<uint16_t>();
        const int nSecond = in.Read<uint16_t>();
        // A trail without points carries one more word when its second count is 0 or 9999.
        // BuildUSRFile writes that word for its empty tracks.
        if (nPoints == 0 && (nSecond == 0 || nSecond == 9999))
            in.Read<uint16_t>();
        // The points come in blocks, each with its own count, and the inner loop advances
        // c.nPoint. For 450 points the writer makes blocks of 200, 200 and 50. A block is read to
        // its end even if it passes the trail's count.
        for (c.nPoint = 0; c.nPoint < nPoints && in.Good();) {
            const int nBlock = in.Read<uint16_t>();
            if (!in.Good()) {
                CStringUtils::Format(strError, _T("Track %s is incomplete."), track.strName);
                break;
            }
            // A block of no points while points remain would never end the trail.
            if (nBlock == 0) {
                in.Fail();
                break;
            }
            for (int i = 0; i < nBlock && in.Good(); ++i, ++c.nPoint) {
                const int32_t nNorthing = in.Read<int32_t>();
                const int32_t nEasting = in.Read<int32_t>();
                const uint8_t nContinue = in.Read<uint8_t>();
                if (!in.Good())
                    break;
                USRTrackPoint p;
                LowranceMercatorToLatLon(nNorthing, nEasting, p.dLatitude, p.dLongitude);
                // A byte of 0 starts a new segment. The first point of a trail is left unmarked,
                // since there is nothing before it to break from.
                p.bNewSegment = nContinue == 0 && !track.points.empty();
                track.points.push_back(p);
            }
        }
        if (!track.points.empty())
            c.tracks.push_back(track);
    }
}

using USRLinkTable = std::unordered_map<int64_t, std::vector<size_t>>;

// Reads one route of versions 4 to 6 and resolves its points through the link table, so the
// waypoints must have been read first. nSharedLegs is the caller's running total for the whole
// file, not for this route. A route is kept when it was read to its end.
void ReadUSR45Route(CUSRReader& in, USRContents& c, const USRLinkTable& links, size_t& nSharedLegs)
{
    const int nMajor = c.nMajor;
    if (nMajor >= 5)
        for (int i = 0; i < 4; ++i)
            in.Read<uint32_t>();
    in.Read<uint32_t>();
    in.Read<int64_t>();
    in.Read<uint16_t>();
    USRRoute route;
    route.strName = in.Unicode();
    if (nMajor >= 5)
        in.Read<uint32_t>();
    const uint32_t nPoints = in.Read<uint32_t>();
    for (c.nPoint = 0; static_cast<uint32_t>(c.nPoint) < nPoints && in.Good(); ++c.nPoint) {
        int64_t nId = 0;
        // Version 4 has 4 other bytes before the link ID, while later versions have the ID first
        // and 8 other bytes after it.
        if (nMajor == 4) {
            in.Read<uint32_t>();
            nId = in.Read<int64_t>();
        } else {
            nId = in.Read<int64_t>();
            in.Read<int64_t>();
        }
        if (!in.Good())
            break;
        const auto found = links.find(nId);
        // An ID that no waypoint has is skipped without failing the file, so a route may end up
        // with fewer points or none.
        if (found == links.end())
            continue;
        // Version 4 takes the first waypoint of that ID, later versions take them all. An ID
        // shared by 300 waypoints and named three times gives 900 legs and adds 3 x 299 = 897 to
        // the shared total. The list is never empty, so nTaken - 1 cannot wrap.
        const size_t nTaken = nMajor == 4 ? 1 : found->second.size();
        nSharedLegs += nTaken - 1;
        if (route.points.size() + nTaken > kMostRouteLegs || nSharedLegs > kMostSharedLegs) {
            in.Fail();
            break;
        }
        for (size_t i = 0; i < nTaken; ++i)
            route.points.push_back(c.waypoints[found->second[i]]);
    }
    in.Read<uint8_t>();
    if (nMajor >= 5) {
        in.Read<uint32_t>();
        in.Read<uint8_t>();
        in.Read<uint32_t>();
    }
    if (in.Good())
        c.routes.push_back(route);
}

// Reads one trail and stores it as one track or more, as long gaps in time split it. The
// descriptors belong to the caller and carry over from trail to trail. They tell the units of
// depth and temperature for points with three attributes.
void ReadUSR45Trail(CUSRReader& in, USRContents& c, uint8_t (&descriptors)[3])
{
    in.Dump(_T("\r\nTrack %d..."), c.nTrack);
    const uint32_t nUnit = in.Read<uint32_t>();
    in.Dump(_T("Unit ID: %x"), nUnit);
    const int64_t nSequence = in.Read<int64_t>();
    in.Dump(_T("Sequence Number: %llx"), static_cast<unsigned long long>(nSequence));
    const uint16_t nRecordVersion = in.Read<uint16_t>();
    in.Dump(_T("Trail Record Version: %d"), static_cast<int>(nRecordVersion));
    USRTrack track;
    track.strName = in.Unicode();
    in.Dump(_T("Trail Name: %s"), track.strName);
    in.Dump(_T("Flags: %x"), in.Read<uint32_t>());
    const uint32_t nColor = in.Read<uint32_t>();
    in.Dump(_T("Color: %x"), nColor);
    track.strDescription = in.Unicode();
    in.Dump(_T("Trail Description: %s"), track.strDescription);
    const uint32_t nDate = in.Read<uint32_t>();
    const uint32_t nTimeOfDay = in.Read<uint32_t>();
    // The date is used in the dump alone. The day is checked first because JulianDayToUnixTime
    // takes an int and the file may hold any 32-bit number.
    if (in.Dumping() && in.Good() && nDate <= kLastJulianDay) {
        CString strWhen;
        FormatDateTime(strWhen, JulianDayToUnixTime(static_cast<int>(nDate), nTimeOfDay), true);
        in.DumpText(strWhen);
    }
    const int nUnused = in.Read<uint8_t>();
    const int nVisible = in.Read<uint8_t>();
    const int nActive = in.Read<uint8_t>();
    in.Dump(_T("Unused: %d, Visible %d, Active: %d"), nUnused, nVisible, nActive);
    if (nRecordVersion < 6) {
        const uint32_t nDataCount = in.Read<uint32_t>();
        in.Dump(_T("Data Count: %d"), static_cast<int>(nDataCount));
        // A count of 6 is a different layout: six values that are skipped, one byte each below
        // record version 5 and four bytes each in version 5. The descriptors are then set to the
        // default three.
        if (nDataCount == 6) {
            for (int i = 0; i < 6; ++i) {
                if (nRecordVersion < 5)
                    in.Read<uint8_t>();
                else
                    in.Read<uint32_t>();
            }
            descriptors[0] = 76;
            descriptors[1] = 47;
            descriptors[2] = 40;
        } else {
            // One byte per datum; other writers give fewer than three (GPSBabel gives none),
            // and the missing ones keep what was there.
            for (uint32_t i = 0; i < nDataCount && in.Good(); ++i) {
                const uint8_t nDescriptor = in.Read<uint8_t>();
                if (i < 3)
                    descriptors[i] = nDescriptor;
            }
        }
    }
    // The low byte is a palette number. 0 to 15 are looked up; 16 and above give the automatic
    // colour.
    const uint32_t nCode = nColor & 0xFF;
    track.nColor =
        nCode > 15 ? kAutomaticColor : static_cast<int32_t>(LowranceColorIndexToARGB(static_cast<signed char>(nCode)));
    const uint32_t nPoints = in.Read<uint32_t>();
    bool bContinuous = true;
    // Lies above the largest 32-bit time, about 4.29e9, so the difference at the first kept point
    // is negative and cannot pass for a gap.
    double dPrevious = 5e9;
    for (uint32_t nPoint = 0; nPoint < nPoints && in.Good(); ++nPoint) {
        in.Read<uint16_t>();
        const uint8_t nFlag = in.Read<uint8_t>();
        const uint32_t nTime = in.Read<uint32_t>();
        const double dLonRadians = in.Read<double>();
        const double dLatRadians = in.Read<double>();
        const uint32_t nAttributes = in.Read<uint32_t>();
        USRTrackPoint p;
        // The place of an attribute tells what it is: first depth, second temperature, later ones
        // elevation. An attribute whose presence byte is 0 still has its four value bytes, which
        // are read and dropped.
        for (uint32_t i = 0; i < nAttributes && in.Good(); ++i) {
            const uint8_t nPresent = in.Read<uint8_t>();
            const float fValue = in.Read<float>();
            if (nPresent == 0)
                continue;
            // With three attributes, descriptor 76 means depth in feet, so 10 becomes 3.048
            // metres; another descriptor leaves the value as it is. For other attribute counts,
            // feet are assumed.
            if (i == 0)
                p.dDepth = nAttributes != 3 || descriptors[0] == 76 ? FeetToMeters(fValue) : fValue;
            else if (i == 1)
                p.dTemperature = nAttributes != 3 || descriptors[1] == 47 ? fValue : FahrenheitToCelsius(fValue);
            else if (nAttributes != 3)
                p.dElevation = FeetToMeters(fValue);
        }
        if (!in.Good())
            return;
        // Flag 0 is what GPSBabel writes for every point: an ordinary one.
        const bool bKept =
            nFlag == 1 || nFlag == 0 || (nFlag == 3 && nPoint == 0) || (nFlag == 5 && nPoint + 1 == nPoints);
        // A skipped point marks a break, and the next point kept starts a new segment. This is how
        // the break records written by BuildUSRFile become segments again.
        if (!bKept || nTime == 1) {
            bContinuous = false;
            continue;
        }
        p.dLatitude = dLatRadians * 57.29577951308232;
        p.dLongitude = dLonRadians * 57.29577951308232;
        CString strMessage;
        // A point with an impossible position is left out without marking a break. The first such
        // message is kept for the user, and the file still counts as read.
        if (!ValidateLatLon(p.dLatitude, p.dLongitude, strMessage, kSourceFile, __LINE__)) {
            if (c.strPositionReport.IsEmpty())
                c.strPositionReport = strMessage;
            continue;
        }
        p.bNewSegment = !bContinuous && !track.points.empty();
        bContinuous = true;
        // Stores a copy of the track so far, then empties its points and goes on with the same
        // name, description and colour. The current point opens the new track, so its segment mark
        // is cleared.
        if (static_cast<double>(nTime) - dPrevious > kSplitSeconds && !track.points.empty()) {
            c.tracks.push_back(track);
            track.points.clear();
            p.bNewSegment = false;
        }
        // Set for kept points only, so the gap is measured from the last point that reached the
        // track.
        dPrevious = nTime;
        p.dTime = nTime == 0 ? kNoValue : static_cast<double>(nTime);
        track.points.push_back(p);
    }
    if (!track.points.empty())
        c.tracks.push_back(track);
}

// Reads the sections of versions 4 to 6 in file order: header, waypoints, routes, trails. Many
// header fields are read inside the Dump arguments, so those calls are part of the parsing and
// must stay even where no dump is wanted.
void ReadUSR45(CUSRReader& in, USRContents& c)
{
    in.Dump(_T("Data stream version (should be 0A): %x"), in.Read<int32_t>());
    in.DumpText(in.Ansi());
    in.DumpText(in.Ansi());
    in.Read<int32_t>();
    in.Read<int32_t>();
    in.Dump(_T("Date, Time, Unused byte: %x"), static_cast<int>(in.Read<uint8_t>()));
    in.Dump(_T("Unit ID: %x"), in.Read<uint32_t>());
    in.DumpText(in.Ansi());
    // A negative count is taken as none, here and for the routes and trails below.
    c.nWaypointCount = std::max(0, in.Read<int32_t>());
    in.Dump(_T("Num Waypoints: %d"), c.nWaypointCount);
    for (c.nWaypoint = 0; c.nWaypoint < c.nWaypointCount && in.Good(); ++c.nWaypoint) {
        USRWaypoint w;
        if (ReadWaypointUSR45(in, c.nMajor, w))
            c.waypoints.push_back(w);
    }
    // Route points name waypoints by link ID: version 4 by the link ID, 5 and 6 by the first.
    USRLinkTable links;
    for (size_t i = 0; i < c.waypoints.size(); ++i)
        links[c.nMajor == 4 ? c.waypoints[i].nLinkId : c.waypoints[i].nFirstLinkId].push_back(i);
    c.nRouteCount = std::max(0, in.Read<int32_t>());
    in.Dump(_T("Number of Routes: %d"), c.nRouteCount);
    size_t nSharedLegs = 0;
    for (c.nRoute = 0; c.nRoute < c.nRouteCount && in.Good(); ++c.nRoute)
        ReadUSR45Route(in, c, links, nSharedLegs);
    c.nTrackCount = std::max(0, in.Read<int32_t>());
    in.Dump(_T("Number of Tracks: %d"), c.nTrackCount);
    // Trails of record version 6 carry no descriptors: they take the last ones given, and
    // those the writer writes before any.
    uint8_t descriptors[3] = {76, 47, 40};
    for (c.nTrack = 0; c.nTrack < c.nTrackCount && in.Good(); ++c.nTrack)
        ReadUSR45Trail(in, c, descriptors);
}

CString HexOfStart(const std::string& bytes)
{
    CString strHex;
    const size_t n = std::min<size_t>(bytes.size(), 1000);
    for (size_t i = 0; i < n; ++i) {
        CString strByte;
        // The cast to unsigned char prevents sign extension: byte 0xFF prints as "ff" and not as
        // "ffffffff".
        strByte.Format(_T("%02x"), static_cast<unsigned char>(bytes[i]));
        strHex += strByte;
    }
    return strHex;
}

// Makes a new waypoint that the caller owns; AddUSRContents hands it to KeepMade at once. The time
// is passed separately because icons have none in the file and take that of the command.
CWaypoint* MakeWaypoint(CGPS& gps, const USRWaypoint& w, double dTime)
{
    CString strType;
    if (CSymbolRegistry* pRegistry = GetSymbolRegistry())
        pRegistry->GetTypeFromSymbol(w.nSymbol, strType);
    auto* pWaypoint =
        new CWaypoint(w.dLatitude, w.dLongitude, static_cast<float>(w.dElevation), dTime, w.nSymbol, strType,
                      w.bSymbolOnly || w.bIcon ? CString() : w.strName, CString(), w.strName, w.strComment);
    // The symbol code from the file is noted along with the waypoint, since w.nSymbol holds no
    // match for it.
    if (!w.bSymbolKnown)
        gps.NoteUnknownSymbol(pWaypoint, w.nSymbolCode);
    pWaypoint->m_dDepth = w.dDepth;
    pWaypoint->m_dProximity = w.dProximity;
    pWaypoint->SetDisplayMode(w.bSymbolOnly ? DISPLAY_SYMBOL_ONLY : DISPLAY_SYMBOL_AND_NAME);
    return pWaypoint;
}

// ---- Writing ---------------------------------------------------------------------------------

class CUSRWriter
{
public:
    template <class T>
    void Put(T value)
    {
        // The width written is that of T, so calls name the type outright: Put<uint16_t>(0) gives
        // two bytes where a plain Put(0) would give four. Byte order is the host's, as in
        // CUSRReader.
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        m_bytes.append(bytes, sizeof(T));
    }
    // Each writes the text as far as the readers take it and returns what was written; a
    // shortened text is noted under its owner's name (the text itself when none is given).
    CString Ansi(const CString& strText, const CString& strOwner = CString())
    {
        CString strFitted = strText;
        std::string strNarrow = AfxStringToAnsi(strFitted);
        if (strNarrow.size() > kMostAnsiBytes) {
            // The limit is in bytes but the cut is made in characters, which may take several
            // bytes each. Every further round drops as many characters as there were surplus
            // bytes, and at least one, so the loop ends. 4100 one-byte characters start at 3999
            // and fit at once.
            int nLength = std::min(strText.GetLength(), static_cast<int>(kMostAnsiBytes));
            do {
                strFitted = CutWhole(strText, nLength);
                strNarrow = AfxStringToAnsi(strFitted);
                nLength = strFitted.GetLength() - std::max(1, static_cast<int>(strNarrow.size() - kMostAnsiBytes));
            } while (strNarrow.size() > kMostAnsiBytes);
            Shortened(strOwner.IsEmpty() ? strFitted : strOwner);
        }
        Put<int32_t>(static_cast<int32_t>(strNarrow.size()));
        m_bytes += strNarrow;
        return strFitted;
    }
    CString Unicode(const CString& strText, const CString& strOwner = CString())
    {
        CString strFitted = strText;
        if (strText.GetLength() > kMostUnicodeUnits) {
            strFitted = CutWhole(strText, kMostUnicodeUnits);
            Shortened(strOwner.IsEmpty() ? strFitted : strOwner);
        }
        const std::u16string strWide(static_cast<LPCTSTR>(strFitted), static_cast<size_t>(strFitted.GetLength()));
        // The length goes out in bytes, twice the number of UTF-16 units. The longest text, 39,999
        // units, gives 79,998, the most that CUSRReader::Unicode accepts.
        Put<int32_t>(static_cast<int32_t>(strWide.size() * 2));
        for (char16_t c : strWide)
            Put<uint16_t>(c);
        return strFitted;
    }
    std::string m_bytes;
    // Borrowed from the caller and may be null, in which case texts are shortened without a note.
    std::vector<CString>* m_pShortened = nullptr;

private:
    // What the readers take: a 4,000-byte buffer with its terminator, 39,999 UTF-16 units.
    static constexpr size_t kMostAnsiBytes = 3999;
    static constexpr int kMostUnicodeUnits = 39999;

    // The first characters of the text, never half of a surrogate pair.
    static CString CutWhole(const CString& strText, int nLength)
    {
        // If the last unit kept is the first half of a pair (0xD800 to 0xDBFF), it is dropped too.
        // Cutting the units 'a', 'b', 0xD83D, 0xDE00 at 3 therefore gives "ab".
        if (nLength > 0 && nLength < strText.GetLength() && strText[nLength - 1] >= 0xD800 &&
            strText[nLength - 1] <= 0xDBFF)
            --nLength;
        return strText.Left(std::max(nLength, 0));
    }
    void Shortened(const CString& strOwner)
    {
        if (!m_pShortened)
            return;
        // Owners are cut to 40 characters to keep the warning readable. A name equal to the last
        // one noted is not repeated, so a waypoint whose name and comment were both shortened is
        // listed once.
        CString strName = strOwner.GetLength() > 40 ? strOwner.Left(40) + _T("...") : strOwner;
        if (m_pShortened->empty() || m_pShortened->back() != strName)
            m_pShortened->push_back(strName);
    }
};

// The poles themselves have no Mercator northing: they are written a hair short of them.
void ToLowranceMercator(double dLatitude, double dLongitude, int& nNorthing, int& nEasting)
{
    const double dLimit = 89.999999;
    dLatitude = dLatitude > dLimit ? dLimit : (dLatitude < -dLimit ? -dLimit : dLatitude);
    LatLonToLowranceMercator(dLatitude, dLongitude, nNorthing, nEasting);
}

int32_t SymbolOf(CTerraDoc* pDoc, CWaypoint* pWaypoint)
{
    return pWaypoint->GetSymbolIndex(pDoc, true);
}

// Writes the version 2 record that ReadWaypointUSR23 reads, so order and widths must match it,
// with no depth at the end. Both the waypoint list and the routes use it.
void StoreWaypointUSR23(CUSRWriter& out, CTerraDoc* pDoc, CWaypoint* pWaypoint, uint32_t nSymbolSet)
{
    int nNorthing = 0, nEasting = 0;
    ToLowranceMercator(pWaypoint->GetLatitude(), pWaypoint->GetLongitude(), nNorthing, nEasting);
    out.Put<int32_t>(nNorthing);
    out.Put<int32_t>(nEasting);
    const double dElevation = IsNone(pWaypoint->GetElevation()) ? 0.0 : pWaypoint->GetElevation();
    out.Put<int32_t>(static_cast<int32_t>(MetersToFeet(dElevation)));
    CString strName, strComment;
    pWaypoint->GetStr(pDoc, COLUMN_NAME, strName, 0, 0, false);
    pWaypoint->GetStr(pDoc, COLUMN_COMMENT, strComment, 0, 0, false);
    // Keeps the text as written, not as asked for: the test for "(" below must see the same name
    // the reader will see, and a shortened name may have lost its bracket.
    strName = out.Ansi(strName);
    out.Ansi(strComment, strName);
    const double dTime = pWaypoint->m_dCreatedTime;
    const uint32_t nTime = IsNone(dTime) ? 0u : static_cast<uint32_t>(UnixTimeToSeconds2000(dTime));
    out.Put<uint32_t>(nTime);
    uint16_t nCode = 0;
    if (CSymbolRegistry* pRegistry = GetSymbolRegistry()) {
        nCode = pRegistry->GetGPSCodeFromSymbolIndex(SymbolOf(pDoc, pWaypoint), false, nSymbolSet);
        // A code of 0 would make the reader expect a substitute pair.
        if (nCode == 0)
            nCode =
                pRegistry->GetGPSCodeFromSymbolIndex(pRegistry->GetDefaultSymbolIndex(nSymbolSet), true, nSymbolSet);
    }
    out.Put<uint16_t>(nCode);
    // Readers take a code 0 of a waypoint with a time and no "(" in its name for a substitute
    // pair that follows: one is written when 0 is all there is.
    if (nCode == 0 && nTime != 0 && strName.Find('(') < 0) {
        out.Put<uint16_t>(0);
        out.Put<uint16_t>(0);
    }
    out.Put<uint16_t>(0);
    out.Put<uint16_t>(pWaypoint->m_nDisplayOnGPS == DISPLAY_SYMBOL_ONLY ? 1 : 0);
}

// Writes the version 4 record that ReadWaypointUSR45 reads, with easting before northing. The link
// ID is 0 for every waypoint, so a route could not name one of them; BuildUSRFile writes no routes
// in this version.
void StoreWaypointUSR45(CUSRWriter& out, CTerraDoc* pDoc, CWaypoint* pWaypoint)
{
    out.Put<uint32_t>(0);
    out.Put<int64_t>(0);
    // The record version. A value of 2 or more makes the reader expect the three 4-byte values at
    // the end of this function.
    out.Put<uint16_t>(2);
    CString strName, strComment;
    pWaypoint->GetStr(pDoc, COLUMN_NAME, strName, 0, 0, false);
    pWaypoint->GetStr(pDoc, COLUMN_COMMENT, strComment, 0, 0, false);
    strName = out.Unicode(strName);
    int nNorthing = 0, nEasting = 0;
    ToLowranceMercator(pWaypoint->GetLatitude(), pWaypoint->GetLongitude(), nNorthing, nEasting);
    out.Put<int32_t>(nEasting);
    out.Put<int32_t>(nNorthing);
    out.Put<uint32_t>(pWaypoint->m_nDisplayOnGPS == DISPLAY_SYMBOL_ONLY ? 1u : 2u);
    CSymbolRegistry* pRegistry = GetSymbolRegistry();
    out.Put<uint16_t>(static_cast<uint16_t>(
        pRegistry ? pRegistry->GetLowranceUSR45CodeFromSymbolIndex(SymbolOf(pDoc, pWaypoint)) : 0));
    out.Put<uint16_t>(0);
    out.Unicode(strComment, strName);
    const double dProximity = pWaypoint->m_dProximity;
    out.Put<float>(IsNone(dProximity) ? 0.0f : static_cast<float>(RadiansToNauticalMiles(dProximity)));
    int nDay = 0, nMilliseconds = 0;
    UnixTimeToJulianDay(pWaypoint->m_dCreatedTime, nDay, nMilliseconds);
    out.Put<uint32_t>(static_cast<uint32_t>(nDay));
    out.Put<uint32_t>(static_cast<uint32_t>(nMilliseconds));
    out.Put<uint8_t>(0);
    const double dDepth = pWaypoint->m_dDepth;
    out.Put<float>(IsNone(dDepth) ? 0.0f : static_cast<float>(MetersToFeet(dDepth)));
    out.Put<int32_t>(-1);
    out.Put<int32_t>(0);
    out.Put<int32_t>(0);
}

// The segment of each of the first points of the track.
std::vector<int> SegmentsOfPoints(CTrack* pTrack, int nCount)
{
    std::vector<int> segments;
    for (int i = 0; i < nCount; ++i) {
        int nSegment = 0;
        pTrack->GetPoint(__LINE__, i, &nSegment);
        segments.push_back(nSegment);
    }
    return segments;
}

} // namespace

// Reads the whole file into memory, or refuses it with a message when it is over the size limit.
// An empty file gives true and no bytes; ReadUSRContents then refuses it for its version. File
// errors come out as exceptions, which the calling method turns into a message.
bool ReadUSRFileBytes(CFile& file, std::string& bytes, CString& strError)
{
    bytes.clear();
    const ULONGLONG nSize = file.GetLength();
    const auto refuseSize = [&](ULONGLONG nBytes) {
        CStringUtils::Format(strError,
                             _T("The file %s holds %s bytes: no Lowrance unit writes a USR file above %s bytes, so it ")
                             _T("is not read."),
                             file.GetFilePath(), CNumberText::Int(static_cast<int64_t>(nBytes)),
                             CNumberText::Int(static_cast<int64_t>(kMostUSRFileBytes)));
        return false;
    };
    // Checked before the reserve below, so that an oversized file costs no memory.
    if (nSize > kMostUSRFileBytes)
        return refuseSize(nSize);
    bytes.reserve(static_cast<size_t>(nSize));
    // In pieces up to the bound, so that a file that grows while it is read stays bounded.
    char piece[64 * 1024];
    for (;;) {
        const UINT nRead = file.Read(piece, sizeof piece);
        if (nRead == 0)
            break;
        if (bytes.size() + nRead > kMostUSRFileBytes)
            return refuseSize(bytes.size() + nRead);
        bytes.append(piece, nRead);
    }
    return true;
}

// Indexes the document's waypoints in list order and reserves room for nMore that the caller is
// about to add. It holds borrowed pointers: the waypoints must outlive it, and one that changes
// name or position needs a call to Update.
CUSRWaypointIndex::CUSRWaypointIndex(const CGPSWaypointList* pList, size_t nMore)
{
    const size_t nAll = static_cast<size_t>(pList ? pList->GetCount() : 0) + nMore;
    m_entries.reserve(nAll);
    m_byWaypoint.reserve(nAll);
    if (pList)
        for (POSITION pos = pList->GetHeadPosition(); pos;)
            Add(pList->GetNext(pos));
}

namespace {

// A cell is twice the widest tolerance asked for (the 0.00005 degrees of a received point), so
// every match lies in the probe's cell or a neighbour.
constexpr double kCellDegrees = 1e-4;
// Keeps cell numbers small: 1e6 / 1e-4 is 1e10, far inside the range of int64_t.
constexpr double kMostCellDegrees = 1e6;

bool WithinTolerance(double dIncoming, double dExisting, double dTolerance)
{
    // Both comparisons are strict, so a difference of exactly the tolerance is no match, and
    // neither is NaN.
    const double d = dIncoming - dExisting;
    return d > -dTolerance && d < dTolerance;
}

bool AgreeOverShorterLength(const CString& strFirst, const CString& strSecond)
{
    // Names agree when the shorter one begins the longer: "WPT1" agrees with "WPT10", and an empty
    // name agrees with any. Position still has to match as well.
    const int n = std::min(strFirst.GetLength(), strSecond.GetLength());
    return strFirst.Left(n) == strSecond.Left(n);
}

CString GPSNameOf(const CWaypoint& waypoint)
{
    CString strName;
    waypoint.GetWaypointStr(strName);
    return strName;
}

} // namespace

bool CUSRWaypointIndex::CellOf(double dLatitude, double dLongitude, int64_t& nLatCell, int64_t& nLonCell)
{
    // Written as a negated "less than" so that NaN is turned away along with positions that are
    // too large.
    if (!(std::fabs(dLatitude) < kMostCellDegrees) || !(std::fabs(dLongitude) < kMostCellDegrees))
        return false;
    // floor keeps the cells equally wide across zero. -0.00005 falls in cell -1 and 0.00005 in
    // cell 0, while rounding toward zero would put both in cell 0.
    nLatCell = static_cast<int64_t>(std::floor(dLatitude / kCellDegrees));
    nLonCell = static_cast<int64_t>(std::floor(dLongitude / kCellDegrees));
    return true;
}

uint64_t CUSRWaypointIndex::CellKey(int64_t nLatCell, int64_t nLonCell)
{
    // Two cells may share a key. That costs time but not correctness, as Find compares the real
    // position and name of each entry. The casts to unsigned make negative cells wrap in a defined
    // way.
    return static_cast<uint64_t>(nLatCell) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(nLonCell);
}

// Takes the waypoint's present name and position and stores the name and cell in the entry. Find's
// early exit relies on each bucket being sorted by entry number.
void CUSRWaypointIndex::Place(size_t nEntry)
{
    Entry& e = m_entries[nEntry];
    e.strName = GPSNameOf(*e.pWaypoint);
    e.bInCell = CellOf(e.pWaypoint->GetLatitude(), e.pWaypoint->GetLongitude(), e.nLatCell, e.nLonCell);
    std::vector<size_t>& bucket = e.bInCell ? m_cells[CellKey(e.nLatCell, e.nLonCell)] : m_outside;
    // Entries keep the list's order within a bucket.
    bucket.insert(std::upper_bound(bucket.begin(), bucket.end(), nEntry), nEntry);
}

void CUSRWaypointIndex::Unplace(size_t nEntry)
{
    const Entry& e = m_entries[nEntry];
    // Uses the cell stored by Place and not the waypoint's present position, which may already
    // have changed when Update is called. Computing it anew could look in the wrong bucket and
    // leave the old entry behind.
    std::vector<size_t>& bucket = e.bInCell ? m_cells[CellKey(e.nLatCell, e.nLonCell)] : m_outside;
    const auto at = std::lower_bound(bucket.begin(), bucket.end(), nEntry);
    if (at != bucket.end() && *at == nEntry)
        bucket.erase(at);
}

// A new waypoint gets the highest number so far, so Find prefers those that were there before it.
void CUSRWaypointIndex::Add(CWaypoint* pWaypoint)
{
    m_byWaypoint[pWaypoint] = m_entries.size();
    m_entries.push_back(Entry{pWaypoint, CString(), false, 0, 0});
    Place(m_entries.size() - 1);
}

void CUSRWaypointIndex::Update(CWaypoint* pWaypoint)
{
    const auto found = m_byWaypoint.find(pWaypoint);
    if (found == m_byWaypoint.end())
        return;
    // Take out first, then put back: Place overwrites the stored cell that Unplace needs. The
    // entry keeps its number and with it its precedence.
    Unplace(found->second);
    Place(found->second);
}

// Returns the match with the lowest entry number, the same one a walk through the list from its
// start would meet first, or null if there is none.
CWaypoint* CUSRWaypointIndex::Find(const CWaypoint& probe, double dTolerance) const
{
    const double dLatitude = probe.GetLatitude();
    const double dLongitude = probe.GetLongitude();
    const CString strName = GPSNameOf(probe);
    // The number of entries serves as "nothing found yet", since it is one past the last valid
    // number.
    size_t nBest = m_entries.size();
    const auto matches = [&](size_t nEntry) {
        const Entry& e = m_entries[nEntry];
        return WithinTolerance(dLongitude, e.pWaypoint->GetLongitude(), dTolerance) &&
               WithinTolerance(dLatitude, e.pWaypoint->GetLatitude(), dTolerance) &&
               AgreeOverShorterLength(strName, e.strName);
    };
    const auto consider = [&](const std::vector<size_t>& bucket) {
        for (size_t nEntry : bucket) {
            // Buckets are sorted, so from here on no entry can beat the best one found. The search
            // still goes on in the other buckets, as a neighbouring cell may hold a lower number.
            if (nEntry >= nBest)
                break;
            if (matches(nEntry)) {
                nBest = nEntry;
                break;
            }
        }
    };
    int64_t nLatCell = 0, nLonCell = 0;
    // Far beyond any cell, or a tolerance wider than a cell: the walk itself.
    if (!CellOf(dLatitude, dLongitude, nLatCell, nLonCell) || dTolerance > kCellDegrees / 2 ||
        std::fabs(dLatitude) > kMostCellDegrees / 2 || std::fabs(dLongitude) > kMostCellDegrees / 2) {
        for (size_t nEntry = 0; nEntry < m_entries.size(); ++nEntry)
            if (matches(nEntry))
                return m_entries[nEntry].pWaypoint;
        return nullptr;
    }
    // Looks in the probe's cell and its eight neighbours. With a tolerance of at most half a cell,
    // a match cannot lie further away.
    for (int64_t dLat = -1; dLat <= 1; ++dLat)
        for (int64_t dLon = -1; dLon <= 1; ++dLon) {
            const auto found = m_cells.find(CellKey(nLatCell + dLat, nLonCell + dLon));
            if (found != m_cells.end())
                consider(found->second);
        }
    consider(m_outside);
    return nBest < m_entries.size() ? m_entries[nBest].pWaypoint : nullptr;
}

// The result goes into the middle of sentences such as "Please contact ...", so the substitute for
// an unset address is a phrase that fits there.
CString USRSupportAddress()
{
    const CString strAddress = AfxUtf8ToString(QUORVEL_SUPPORT_EMAIL);
    return strAddress.IsEmpty() ? CString(_T("the program's support")) : strAddress;
}

// Reads the bytes into contents without touching the document. Refused means a version that is not
// handled, with strError set. Damaged means the data ended early or broke a rule, with the
// counters in contents showing where. What contents held before is discarded, so a second pass
// starts afresh.
EUSRRead ReadUSRContents(const std::string& bytes, bool bNoIcons, USRContents& contents, CString& strError,
                         CTextFileWrite* pDump)
{
    contents = USRContents();
    CUSRReader in(bytes, pDump);
    contents.nMajor = in.Read<uint16_t>();
    contents.nMinor = in.Read<uint16_t>();
    // A file too short for its two version words is treated as version 0 and refused below instead
    // of being called damaged.
    if (!in.Good())
        contents.nMajor = 0;
    in.Dump(_T("Version %d.%d"), contents.nMajor, contents.nMinor);
    if (contents.nMajor == 7) {
        strError = _T("This release of Quorvel does not support Lowrance USR version 7. Please contact ") +
                   USRSupportAddress() + _T(" for a version that does.");
        return EUSRRead::Refused;
    }
    if (contents.nMajor < 1 || contents.nMajor > 6) {
        strError = _T("This does not appear to be a valid Lowrance GPS user data file. If this file works correctly ")
                   _T("on your Lowrance GPS, please email it to ") +
                   USRSupportAddress() + _T(" for assistance.");
        return EUSRRead::Refused;
    }
    if (contents.nMajor <= 3)
        ReadUSR23(in, bNoIcons, contents, strError);
    else
        ReadUSR45(in, contents);
    return in.Good() ? EUSRRead::Read : EUSRRead::Damaged;
}

// Builds the whole file in memory: waypoints, routes, an icon count in version 2, then tracks. The
// order must be that of the matching reader. Lists over a limit are cut, and the message number
// for that limit goes to exceeded. Routes that version 4 leaves out go to droppedRoutes, for
// StoreUSR to report.
std::string BuildUSRFile(CTerraDoc* pDoc, int nMajor, const USRWriteLimits& limits, CGPSWaypointList* pWaypoints,
                         CGPSRouteList* pRoutes, CGPSTrackList* pTracks, CGPSGeocacheList* pGeocaches,
                         std::vector<UINT>& exceeded, std::vector<CString>& droppedRoutes,
                         std::vector<CString>* pShortened)
{
    CUSRWriter out;
    out.m_pShortened = pShortened;
    out.Put<uint16_t>(static_cast<uint16_t>(nMajor));
    out.Put<uint16_t>(0);
    std::vector<CWaypoint*> waypoints;
    // Geocaches go first, so when the limit cuts the list it is the ordinary waypoints at the end
    // that are lost.
    if (pGeocaches)
        for (POSITION pos = pGeocaches->GetHeadPosition(); pos;)
            waypoints.push_back(pGeocaches->GetNext(pos));
    if (pWaypoints)
        for (POSITION pos = pWaypoints->GetHeadPosition(); pos;)
            waypoints.push_back(pWaypoints->GetNext(pos));
    if (static_cast<int>(waypoints.size()) > limits.nWaypoints) {
        waypoints.resize(static_cast<size_t>(limits.nWaypoints));
        exceeded.push_back(2468);
    }
    if (nMajor == 2) {
        out.Put<uint16_t>(static_cast<uint16_t>(waypoints.size()));
        uint16_t nObject = 0;
        for (CWaypoint* pWaypoint : waypoints) {
            out.Put<uint16_t>(nObject++);
            StoreWaypointUSR23(out, pDoc, pWaypoint, limits.nSymbolSet);
        }
    } else {
        // The header fields must match in order and width what ReadUSR45 reads before the waypoint
        // count, including the 10 that its dump expects as 0A.
        out.Put<int32_t>(10);
        out.Ansi(_T("Navico export data file"));
        out.Ansi(_T("01/01/2014"));
        out.Put<int32_t>(1);
        out.Put<int32_t>(1);
        out.Put<uint8_t>(0);
        out.Put<uint32_t>(0xFFFFFFFF);
        out.Ansi(_T("Waypoints, routes, and trails"));
        out.Put<int32_t>(static_cast<int32_t>(waypoints.size()));
        for (CWaypoint* pWaypoint : waypoints)
            StoreWaypointUSR45(out, pDoc, pWaypoint);
    }

    std::vector<CRoute*> routes;
    if (pRoutes)
        for (POSITION pos = pRoutes->GetHeadPosition(); pos;)
            routes.push_back(pRoutes->GetNext(pos));
    if (static_cast<int>(routes.size()) > limits.nRoutes) {
        routes.resize(static_cast<size_t>(limits.nRoutes));
        exceeded.push_back(2462);
    }
    if (nMajor == 2) {
        out.Put<uint16_t>(static_cast<uint16_t>(routes.size()));
        bool bTurnsCut = false;
        for (CRoute* pRoute : routes) {
            CString strName;
            pRoute->GetStr(pDoc, COLUMN_NAME, strName, false);
            out.Ansi(strName);
            std::vector<CWaypoint*> legs;
            // Legs without a waypoint are left out before the limit is applied and the count
            // written, so the count agrees with the records that follow.
            for (int i = 0; i < pRoute->GetLegCount(); ++i)
                if (CWaypoint* pWaypoint = pRoute->GetLeg(i)->GetWaypoint())
                    legs.push_back(pWaypoint);
            if (static_cast<int>(legs.size()) > limits.nRouteWaypoints) {
                legs.resize(static_cast<size_t>(limits.nRouteWaypoints));
                bTurnsCut = true;
            }
            out.Put<uint16_t>(static_cast<uint16_t>(legs.size()));
            out.Put<uint8_t>(0);
            for (CWaypoint* pWaypoint : legs)
                StoreWaypointUSR23(out, pDoc, pWaypoint, limits.nSymbolSet);
        }
        // The number of icons. ReadUSR23 looks for it between routes and tracks even when there
        // are none.
        out.Put<uint16_t>(0);
        if (bTurnsCut)
            exceeded.push_back(2460);
    } else {
        out.Put<int32_t>(0);
        for (CRoute* pRoute : routes) {
            CString strName;
            pRoute->GetStr(pDoc, COLUMN_NAME, strName, false);
            droppedRoutes.push_back(strName);
        }
    }

    std::vector<CTrack*> tracks;
    if (pTracks)
        for (POSITION pos = pTracks->GetHeadPosition(); pos;)
            tracks.push_back(pTracks->GetNext(pos));
    if (static_cast<int>(tracks.size()) > limits.nTracks) {
        tracks.resize(static_cast<size_t>(limits.nTracks));
        exceeded.push_back(2466);
    }
    bool bPointsCut = false;
    if (nMajor == 2)
        out.Put<uint16_t>(static_cast<uint16_t>(tracks.size()));
    else
        out.Put<int32_t>(static_cast<int32_t>(tracks.size()));
    // Gives each trail of the file its own sequence number, starting at 500.
    int64_t nSequence = 500;
    for (CTrack* pTrack : tracks) {
        int nPoints = pTrack->GetPointCount();
        if (nPoints > limits.nTrackPoints) {
            nPoints = limits.nTrackPoints;
            bPointsCut = true;
        }
        const std::vector<int> segments = SegmentsOfPoints(pTrack, nPoints);
        CString strName;
        pTrack->GetStr(pDoc, COLUMN_NAME, strName, false);
        if (nMajor == 2) {
            out.Ansi(strName);
            out.Put<uint8_t>(1);
            out.Put<uint16_t>(static_cast<uint16_t>(nPoints));
            out.Put<uint16_t>(static_cast<uint16_t>(nPoints));
            if (nPoints == 0)
                out.Put<uint16_t>(0);
            // The points go out in blocks of up to 200, each with its count first, so 450 points
            // make 200, 200 and 50.
            for (int nFirst = 0; nFirst < nPoints; nFirst += 200) {
                const int nBlock = std::min(200, nPoints - nFirst);
                out.Put<uint16_t>(static_cast<uint16_t>(nBlock));
                for (int i = nFirst; i < nFirst + nBlock; ++i) {
                    CTrackpointBase* pPoint = pTrack->GetPoint(__LINE__, i);
                    int nNorthing = 0, nEasting = 0;
                    ToLowranceMercator(pPoint->GetLatitude(), pPoint->GetLongitude(), nNorthing, nEasting);
                    out.Put<int32_t>(nNorthing);
                    out.Put<int32_t>(nEasting);
                    const int nBefore = i == 0 ? 0 : segments[static_cast<size_t>(i - 1)];
                    // 1 continues the segment of the point before, 0 begins a new one. With
                    // segments 0, 0, 1 the bytes are 1, 1, 0.
                    out.Put<uint8_t>(segments[static_cast<size_t>(i)] == nBefore ? 1 : 0);
                }
            }
        } else {
            out.Put<uint32_t>(0);
            out.Put<int64_t>(nSequence++);
            // The trail record version. Being below 6, it makes the reader expect the descriptor
            // count and the descriptor bytes written further down.
            out.Put<uint16_t>(3);
            out.Unicode(strName);
            out.Put<uint32_t>(0);
            int32_t nColor = pTrack->GetInt(pDoc, COLUMN_COLOR);
            if (nColor == kAutomaticColor)
                nColor = pTrack->GetStyleColor(pDoc);
            // The mask drops the top byte and leaves the 24 bits of colour for the palette search.
            out.Put<uint32_t>(GetNearestLowranceColorIndex(static_cast<DWORD>(nColor) & 0xFFFFFF));
            out.Unicode(CString());
            int nDay = 0, nMilliseconds = 0;
            UnixTimeToJulianDay(pTrack->GetDouble(COLUMN_CREATED), nDay, nMilliseconds);
            out.Put<uint32_t>(static_cast<uint32_t>(nDay));
            out.Put<uint32_t>(static_cast<uint32_t>(nMilliseconds));
            out.Put<uint8_t>(0);
            out.Put<uint8_t>(1);
            out.Put<uint8_t>(0);
            out.Put<uint32_t>(3);
            out.Put<uint8_t>(76);
            out.Put<uint8_t>(47);
            out.Put<uint8_t>(40);
            // Readers take a 3 after a trail's first point and a 5 before its last as a break
            // point and skip it, so a segment join is written as a break record (a copy of
            // the next point flagged 3) ahead of that point, which keeps every point.
            int nJoins = 0;
            // The joins are counted beforehand because the number of records comes before the
            // records. Five points in segments 0, 0, 1, 1, 1 have one join and make six records,
            // flagged 3, 1, 3, 1, 1, 5.
            for (int i = 1; i < nPoints; ++i)
                nJoins += segments[static_cast<size_t>(i)] != segments[static_cast<size_t>(i - 1)];
            out.Put<uint32_t>(static_cast<uint32_t>(nPoints + nJoins));
            const auto putPoint = [&](CTrackpoint* pPoint, uint8_t nFlag) {
                out.Put<uint16_t>(3);
                out.Put<uint8_t>(nFlag);
                const double dTime = pPoint->GetTime();
                // Goes through int64_t because converting a negative double straight to an
                // unsigned type is undefined in C++. A missing time is written as 0, which the
                // reader takes as none.
                out.Put<uint32_t>(IsNone(dTime) ? 0u : static_cast<uint32_t>(static_cast<int64_t>(dTime)));
                out.Put<double>(pPoint->GetLongitude() * 0.017453292519943295);
                out.Put<double>(pPoint->GetLatitude() * 0.017453292519943295);
                out.Put<uint32_t>(3);
                const double dDepth = pPoint->GetDepth();
                // A presence byte of 0 makes the reader ignore the value after it, but the four
                // bytes must be there all the same.
                out.Put<uint8_t>(IsNone(dDepth) ? 0 : 1);
                out.Put<float>(IsNone(dDepth) ? 0.0f : static_cast<float>(MetersToFeet(dDepth)));
                const double dTemperature = pPoint->GetTemperature();
                out.Put<uint8_t>(IsNone(dTemperature) ? 0 : 1);
                out.Put<float>(IsNone(dTemperature) ? 0.0f : static_cast<float>(dTemperature));
                // The third attribute is marked absent. The reader does not use a third value when
                // a point has exactly three.
                out.Put<uint8_t>(0);
                out.Put<float>(0.0f);
            };
            for (int i = 0; i < nPoints; ++i) {
                auto* pPoint = static_cast<CTrackpoint*>(pTrack->GetPoint(__LINE__, i));
                const bool bJoin = i > 0 && segments[static_cast<size_t>(i - 1)] != segments[static_cast<size_t>(i)];
                if (bJoin)
                    putPoint(pPoint, 3);
                // The first point is flagged 3 and the last 5, the two places where the reader
                // accepts those flags. A track of one point gets 3, which the reader accepts as
                // well.
                putPoint(pPoint, i == 0 ? 3 : (i + 1 == nPoints ? 5 : 1));
            }
        }
    }
    if (bPointsCut)
        exceeded.push_back(2464);
    return out.m_bytes;
}

// ---- The driver --------------------------------------------------------------------------

CLowranceFileUSR::CLowranceFileUSR(CGPSReceiver* pReceiver) : CGPS(pReceiver)
{
    if (!pReceiver)
        ReportPointerAssertion(pReceiver, nullptr, kSourceFile, __LINE__);
    // The symbol set decides the version written, by way of GetFileMajorVersion. Without a
    // receiver it is 0, which gives version 2.
    m_nSymbolSet = pReceiver ? pReceiver->GetSymbolSet() : 0;
}

int CLowranceFileUSR::GetFileMajorVersion() const
{
    return m_nSymbolSet == 0x20000000 ? 4 : 2;
}

// Lets the user choose files and reads them one after the other. A cancel also returns true, so
// callers must look at m_bCancelled to tell it from a finished read. The first file that fails
// ends the run with strError set; files read before it stay in the document.
bool CLowranceFileUSR::GPSReadFromFile(CTerraDoc* pDoc, const GPSReadOptions& options, CString& strError, CString&)
{
    m_bCancelled = false;
    try {
        CString strFilter, strBar;
        strFilter.LoadString(1400);
        strBar.LoadString(1392);
        for (;;) {
            std::vector<CString> paths;
            if (!ChooseReceiverFiles(strFilter + strBar, nullptr, paths)) {
                m_bCancelled = true;
                return true;
            }
            bool bChooseAgain = false;
            for (const CString& strPath : paths) {
                if (strPath.IsEmpty())
                    continue;
                LogValue(_T("Opening Lowrance File ") + strPath, 0);
                CFile file;
                bool bRetry = true;
                CString strOpenError;
                if (!CFileUtils::OpenFileReportError(file, strPath, false, &bRetry, strOpenError)) {
                    // The box has told the user why; their Cancel ends the receive quietly.
                    if (!bRetry) {
                        m_bCancelled = true;
                        return true;
                    }
                    // The file could not be opened and the user wants to go on, so the rest of
                    // this choice is dropped and the file dialog comes up again.
                    bChooseAgain = true;
                    break;
                }
                const bool bRead = GPSReadFromFileInternal(pDoc, file, options, nullptr, strError);
                file.Close();
                if (!bRead)
                    return false;
            }
            if (!bChooseAgain)
                return true;
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "GPSReadFromFile", e);
        e->Delete();
        return false;
    }
}

// Reads a file by its path without a dialog. A failure to open goes into strError instead of a
// message box, and the CFile closes itself on return.
bool CLowranceFileUSR::GPSReadFromFileInternal(CTerraDoc* pDoc, const CString& strPath, const GPSReadOptions& options,
                                               CString& strError)
{
    CFile file;
    CFileException error;
    if (!file.Open(strPath, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary, &error)) {
        TCHAR szReason[1024] = {};
        error.GetErrorMessage(szReason, 1024);
        CStringUtils::Format(strError, _T("The file %s could not be read: %s"), strPath, CString(szReason));
        return false;
    }
    return GPSReadFromFileInternal(pDoc, file, options, nullptr, strError);
}

namespace {

// As the document's look-ups: a received waypoint is the document's within 0.00005 degrees,
// a route point merges into one within 0.0000005 degrees.
constexpr double kFindTolerance = 5e-5;
constexpr double kMergeTolerance = 5e-7;

// What a file brings, made whole before any of it reaches the document. Whatever the
// hand-over has not taken when the read ends is deleted with it.
struct CMadeRoute
{
    CMadeRoute() = default;
    // Copying is ruled out because the destructor deletes the points: two copies would delete the
    // same ones.
    CMadeRoute(const CMadeRoute&) = delete;
    CMadeRoute& operator=(const CMadeRoute&) = delete;
    ~CMadeRoute()
    {
        while (!points.IsEmpty())
            delete points.RemoveHead();
    }
    std::unique_ptr<CRoute> pRoute;
    CWaypointList points;
};

// Owns what was built from the file until AddUSRContents passes it on. The lists hold plain
// pointers and do not delete their objects, so the destructor has to. Objects taken out of a list
// on the way are no longer its concern.
struct CMadeUSRRead
{
    CMadeUSRRead() = default;
    CMadeUSRRead(const CMadeUSRRead&) = delete;
    CMadeUSRRead& operator=(const CMadeUSRRead&) = delete;
    ~CMadeUSRRead()
    {
        while (!waypoints.IsEmpty())
            delete waypoints.RemoveHead();
        while (!icons.IsEmpty())
            delete icons.RemoveHead();
        // The flag is needed besides emptying the list: should the merge throw midway, the list
        // may still hold tracks that the document's merge has taken over.
        while (!bTracksHanded && !tracks.IsEmpty())
            delete tracks.RemoveHead();
    }
    CWaypointList waypoints;
    std::vector<std::unique_ptr<CMadeRoute>> routes;
    CWaypointList icons;
    CTrackList tracks;
    // From then on the document's merge owns the tracks.
    bool bTracksHanded = false;
};

// Deletes the route points that never reached the document when a hand-over ends early.
template <class TList>
struct CDeleteUnadded
{
    explicit CDeleteUnadded(TList& list) : m_list(list) {}
    ~CDeleteUnadded()
    {
        for (POSITION pos = m_list.GetHeadPosition(); pos;)
            delete m_list.GetNext(pos);
    }
    TList& m_list;
};

template <class TList, class TObject>
void KeepMade(TList& list, TObject* pMade)
{
    // AddTail may run out of memory. Until it has succeeded the unique_ptr owns the object and
    // frees it; afterwards the list does.
    std::unique_ptr<TObject> pObject(pMade);
    list.AddTail(pObject.get());
    pObject.release();
}

} // namespace

// Loads the bytes, passes them to AddUSRContents and turns exceptions into messages. Memory
// shortages of both kinds, the MFC exception and std::bad_alloc, get the same text. MFC exceptions
// are caught by pointer and must be released with Delete.
bool CLowranceFileUSR::GPSReadFromFileInternal(CTerraDoc* pDoc, CFile& file, const GPSReadOptions& options,
                                               CTextFileWrite* pDump, CString& strError)
{
    const CString strPath = file.GetFilePath();
    std::string bytes;
    int64_t nFileBytes = 0;
    const auto outOfMemory = [&] {
        CStringUtils::Format(strError,
                             _T("There is not enough memory to read the Lowrance USR file %s (%s bytes). Nothing ")
                             _T("of it was read."),
                             strPath, CNumberText::Int(nFileBytes));
        return false;
    };
    try {
        CStorageMemoryToReader memoryToReader;
        if (!ReadUSRFileBytes(file, bytes, strError))
            return false;
        nFileBytes = static_cast<int64_t>(bytes.size());
        return AddUSRContents(pDoc, strPath, bytes, options, pDump, strError);
    } catch (CMemoryException* e) {
        e->Delete();
        return outOfMemory();
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    } catch (CFileException* e) {
        TCHAR szReason[1024] = {};
        e->GetErrorMessage(szReason, 1024);
        e->Delete();
        CStringUtils::Format(strError, _T("The file %s could not be read: %s"), strPath, CString(szReason));
        return false;
    }
}

// Works in three stages: parse the bytes, build the objects outside the document, then hand them
// over in one step that can be undone. Problems with the file's data show up in the first stage,
// before the document is touched. bytes is emptied on the way, so the caller cannot use it
// afterwards.
bool CLowranceFileUSR::AddUSRContents(CTerraDoc* pDoc, const CString& strPath, std::string& bytes,
                                      const GPSReadOptions& options, CTextFileWrite* pDump, CString& strError)
{
    USRContents contents;
    CString strPassError;
    EUSRRead result = ReadUSRContents(bytes, false, contents, strPassError, pDump);
    // A version 3.0 file may lack the icon section in a way the check in ReadUSR23 does not catch.
    // It is read once more with that section left out. If that fails too, the message below
    // describes the second attempt.
    if (result == EUSRRead::Damaged && contents.nMajor == 3 && contents.nMinor == 0) {
        strPassError.Empty();
        result = ReadUSRContents(bytes, true, contents, strPassError, pDump);
    }
    if (result == EUSRRead::Refused) {
        strError = strPassError;
        return false;
    }
    if (result == EUSRRead::Damaged) {
        // The file's data, not the program: told as the read's error, with where the read
        // stopped; the first bytes go to the message log for a report.
        LogValueA("Lowrance GPSReadFromFileInternal - Fail", kFailureLine);
        LogMessage(strPath + _T("\r\n") + HexOfStart(bytes));
        CStringUtils::FormatResource(strError, 3710, strPath, USRSupportAddress(), contents.nMajor, contents.nMinor,
                                     contents.nWaypoint, contents.nWaypointCount, contents.nRoute, contents.nRouteCount,
                                     contents.nPoint, contents.nIcon, contents.nIconCount, contents.nTrack,
                                     contents.nTrackCount, contents.nPoint);
        if (!strPassError.IsEmpty())
            strError += _T("\r\n") + strPassError;
        return false;
    }
    // The unit's data, not the program: told once the read has ended, as the other units' are.
    if (!contents.strPositionReport.IsEmpty())
        NotePositionReport(contents.strPositionReport + _T("\r\n") + strPath);

    const int nToken = options.nToken;
    CMadeUSRRead made;
    for (const USRWaypoint& w : contents.waypoints)
        KeepMade(made.waypoints, MakeWaypoint(*this, w, w.dTime));
    CString strRouteType;
    strRouteType.LoadString(1927);
    for (const USRRoute& r : contents.routes) {
        made.routes.push_back(std::make_unique<CMadeRoute>());
        CMadeRoute& route = *made.routes.back();
        route.pRoute = std::make_unique<CRoute>(pDoc, r.strName, CString(), strRouteType, r.strName);
        for (const USRWaypoint& w : r.points)
            KeepMade(route.points, MakeWaypoint(*this, w, w.dTime));
    }
    for (const USRWaypoint& w : contents.icons)
        KeepMade(made.icons, MakeWaypoint(*this, w, pDoc->GetCommandTime(nToken)));
    for (const USRTrack& t : contents.tracks) {
        auto pTrack = std::make_unique<CTrack>(t.strName, t.strDescription, _T("GPS Tracklog"), CString(), t.nColor);
        for (const USRTrackPoint& p : t.points) {
            auto* pPoint = new CTrackpoint(pTrack.get(), p.dLatitude, p.dLongitude, p.dElevation, p.dTime,
                                           p.dTemperature, p.dDepth, 0, 0);
            CString strAddError;
            // A point that was refused still belongs to this code and must be deleted here; an
            // accepted one belongs to the track.
            if (!pTrack->AddPoint(nullptr, 0, pPoint, p.bNewSegment, static_cast<int>(t.points.size()), true,
                                  strAddError))
                delete pPoint;
        }
        // A track that got no segment is dropped, and its unique_ptr frees it.
        if (pTrack->GetSegmentCount() == 0)
            continue;
        pTrack->UpdateStatsEntireTrack(__LINE__, true);
        KeepMade(made.tracks, pTrack.release());
    }
    // The look-ups of a large file would each walk the document's waypoints.
    size_t nHanded = static_cast<size_t>(made.waypoints.GetCount() + made.icons.GetCount() + made.tracks.GetCount());
    for (const auto& pRoute : made.routes)
        nHanded += static_cast<size_t>(pRoute->points.GetCount());
    CUSRWaypointIndex index(pDoc->m_pWaypointList, nHanded);
    // What the file said is all made now; its bytes and their reading make room for the
    // hand-over.
    contents = USRContents();
    // Swapping with an empty string gives the memory back, whereas clear() may keep it allocated.
    std::string().swap(bytes);
    // A shortage in the hand-over takes back what it handed.
    const bool bHanded = pDoc->HandOverOrTakeBack(nToken, [&] {
        const auto findOrAdd = [&](CWaypoint* pWaypoint) {
            // The index also holds what was added earlier in this read, so a waypoint that appears
            // twice in the file is added once. A match means the document's own one stays
            // unchanged and the new one is deleted.
            if (index.Find(*pWaypoint, kFindTolerance)) {
                delete pWaypoint;
                return;
            }
            try {
                pDoc->WaypointAdd(__LINE__, pWaypoint, nToken);
            } catch (...) {
                // An add that failed left the waypoint in none of the document's lists.
                delete pWaypoint;
                throw;
            }
            // Comes after the add has succeeded, so the index does not point to a waypoint that
            // was deleted above.
            index.Add(pWaypoint);
        };
        while (!made.waypoints.IsEmpty())
            findOrAdd(made.waypoints.RemoveHead());
        // Routes the document does not hold yet. One whose add ran short is unlinked from its
        // points and freed here, before the take-back undoes those points.
        CRouteList routes, newRoutes;
        // Must be declared after the two lists: locals are destroyed in reverse order, so its
        // destructor runs while they still exist.
        struct CUnaddedRoutes
        {
            CTerraDoc* pDoc;
            CRouteList& made;
            CRouteList& fresh;
            ~CUnaddedRoutes()
            {
                pDoc->DeleteRouteList(&made);
                pDoc->DeleteRouteList(&fresh);
            }
        } unadded{pDoc, routes, newRoutes};
        for (const auto& pMade : made.routes) {
            CWaypointList all, added;
            // What is not yet the document's goes with the route's points if memory runs out.
            CDeleteUnadded<CWaypointList> unaddedPoints(added);
            // A route point that is one of the document's brings it up to date; the others
            // are added after the route's points, as the document's merge does.
            while (!pMade->points.IsEmpty()) {
                std::unique_ptr<CWaypoint> pPoint(pMade->points.GetHead());
                pMade->points.RemoveHead();
                if (CWaypoint* pMatch = index.Find(*pPoint, kMergeTolerance)) {
                    pMatch->UpdateFromNewer(pPoint.get(), pDoc, nToken);
                    // The update may have changed the name or position, so the index entry is
                    // moved to match. The received point itself is freed at the end of this pass.
                    index.Update(pMatch);
                    all.AddTail(pMatch);
                } else {
                    // Order matters for ownership. If the first AddTail throws, the unique_ptr
                    // frees the point. If the second one throws, the point has been released but
                    // is already in "added", and unaddedPoints frees it.
                    added.AddTail(pPoint.get());
                    all.AddTail(pPoint.release());
                }
            }
            // Each point leaves the list once the document holds it: one whose add failed is
            // in none of the document's lists and goes with the rest.
            while (!added.IsEmpty()) {
                CWaypoint* pPoint = added.GetHead();
                pDoc->WaypointAdd(__LINE__, pPoint, nToken);
                added.RemoveHead();
                index.Add(pPoint);
            }
            CRoute* pRoute = pMade->pRoute.get();
            // The list owns the route from here on; pRoute stays as a plain pointer to it for
            // adding the points.
            KeepMade(routes, pMade->pRoute.release());
            for (POSITION pos = all.GetHeadPosition(); pos;)
                pDoc->RouteAddWaypoint(pRoute, all.GetNext(pos), nToken);
            // A route none of whose points could be resolved has no legs and is not added. It is
            // the last one in the list, as it was put there just above.
            if (pRoute->GetLegCount() == 0)
                delete routes.RemoveTail();
        }
        MergeReadKind(
            routes, newRoutes, [&](CRouteList* pIn, CRouteList* pNew) { pDoc->RouteMerge(pIn, nullptr, pNew, nToken); },
            [&](CRouteList* pNew) { pDoc->RouteAddList(pNew, nToken); });
        while (!made.icons.IsEmpty())
            findOrAdd(made.icons.RemoveHead());
        CTrackList newTracks;
        // Set before the merge and not after it, so that an exception inside TrackMerge cannot
        // lead to the tracks being deleted a second time.
        made.bTracksHanded = true;
        pDoc->TrackMerge(&made.tracks, nullptr, &newTracks, nToken);
        made.tracks.RemoveAll();
        pDoc->TrackAddList(&newTracks, nToken);
    });
    // The document has been put back as it was. The exception takes the caller to its
    // out-of-memory message, which says that nothing was read.
    if (!bHanded)
        AfxThrowMemoryException();
    return true;
}

// Builds the file in memory, replaces the file at strPath, then gathers everything that was cut,
// dropped or shortened into one warning. If building or writing fails, strError is set and false
// returned, and no warning is shown.
bool CLowranceFileUSR::StoreUSR(CTerraDoc* pDoc, const CString& strPath, CGPSWaypointList* pWaypoints,
                                CGPSRouteList* pRoutes, CGPSTrackList* pTracks, CGPSGeocacheList* pGeocaches,
                                CString& strError)
{
    USRWriteLimits limits;
    limits.nSymbolSet = m_nSymbolSet;
    if (m_pReceiver) {
        // Brings the receiver's limits into 0 to 65535, since version 2 stores its counts in 16
        // bits. 70000 becomes 65535, and a negative limit becomes 0.
        auto limit = [](int nValue) { return nValue > 0xFFFF ? 0xFFFF : (nValue < 0 ? 0 : nValue); };
        limits.nWaypoints = limit(m_pReceiver->GetMaxWaypoints());
        limits.nRoutes = limit(m_pReceiver->GetMaxRoutes());
        limits.nTracks = limit(m_pReceiver->GetMaxTracks());
        limits.nRouteWaypoints = limit(m_pReceiver->GetMaxRouteWaypoints());
        limits.nTrackPoints = limit(m_pReceiver->GetMaxSavedTrackPoints());
    }
    std::vector<UINT> exceeded;
    std::vector<CString> droppedRoutes;
    std::vector<CString> shortened;
    std::string bytes;
    try {
        bytes = BuildUSRFile(pDoc, GetFileMajorVersion(), limits, pWaypoints, pRoutes, pTracks, pGeocaches, exceeded,
                             droppedRoutes, &shortened);
    } catch (CException* e) {
        bool bOk = true;
        FormatExceptionText(e, bOk, strError, kSourceFile, __LINE__);
        e->Delete();
        return false;
    }
    DWORD dwError = 0;
    const EFileReplaceResult result = ReplaceFileContents(
        strPath,
        [&](const CString& strTemporary) {
            std::ofstream out(AfxStringToUtf8(strTemporary), std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // Flushed before the state is tested, because buffered bytes may fail only when they
            // reach the disk. Returning false reports the write as failed.
            out.flush();
            return static_cast<bool>(out);
        },
        dwError);
    if (result != EFileReplaceResult::Replaced) {
        CStringUtils::Format(strError, _T("The file %s could not be written (error %u)."), strPath,
                             static_cast<unsigned>(dwError));
        return false;
    }

    CString strWarning;
    // Fixes the order of the warnings: waypoints, routes, tracks, points of a route, points of a
    // track. BuildUSRFile adds the numbers in the order it meets the limits.
    static const UINT kOrder[] = {2468, 2462, 2466, 2460, 2464};
    for (UINT nId : kOrder) {
        if (std::find(exceeded.begin(), exceeded.end(), nId) == exceeded.end())
            continue;
        const int nLimit = nId == 2468   ? limits.nWaypoints
                           : nId == 2462 ? limits.nRoutes
                           : nId == 2466 ? limits.nTracks
                           : nId == 2460 ? limits.nRouteWaypoints
                                         : limits.nTrackPoints;
        CStringUtils::FormatResource(strWarning, nId, nLimit);
    }
    if (!droppedRoutes.empty()) {
        CString strNames;
        for (const CString& strName : droppedRoutes)
            strNames += (strNames.IsEmpty() ? _T("") : _T(", ")) + strName;
        const CString strRoutes =
            _T("Your GPS's USR files cannot hold routes.\r\nThese routes were not transferred: ") + strNames + _T(".");
        strWarning = strWarning.IsEmpty() ? strRoutes : strWarning + _T("\r\n\r\n") + strRoutes;
    }
    if (!shortened.empty()) {
        // Names at most ten of the shortened texts; with 12 the list shows ten and ends in ",
        // ...".
        constexpr size_t kMostNamed = 10;
        CString strNames;
        for (size_t i = 0; i < shortened.size() && i < kMostNamed; ++i)
            strNames += (strNames.IsEmpty() ? _T("") : _T(", ")) + shortened[i];
        if (shortened.size() > kMostNamed)
            strNames += _T(", ...");
        const CString strShortened =
            _T("Some names or comments are longer than a USR file holds and were shortened to fit: ") + strNames +
            _T(".");
        strWarning = strWarning.IsEmpty() ? strShortened : strWarning + _T("\r\n\r\n") + strShortened;
    }
    if (!strWarning.IsEmpty()) {
        GPSReport report;
        report.nKind = GPS_REPORT_WARNING;
        report.nTitleId = 1474;
        report.strMessage = strWarning;
        CString strHelpName = m_pReceiver ? m_pReceiver->GetDisplayName() : CString(_T("Lowrance GPS"));
        // The receiver's name becomes part of the help query, so the accented letters are made
        // plain and spaces become hyphens.
        strHelpName.Replace(_T("ü"), _T("u"));
        strHelpName.Replace(_T("ū"), _T("u"));
        strHelpName.Replace(_T(" "), _T("-"));
        CStringUtils::Format(report.strHelpQuery, _T("err-gps-error.asp?type=info&gps=%s&msg=%s"), strHelpName,
                             EncodeQueryText(strWarning));
        ShowGPSReport(report);
    }
    m_nRoutesNotSent = static_cast<int>(droppedRoutes.size());
    return true;
}

// Asks for a file name and leaves the writing to StoreUSR. As with reading, a cancel returns true
// and sets m_bCancelled. The count of routes not sent is cleared first, so a cancelled or failed
// write does not show an earlier one's.
bool CLowranceFileUSR::GPSWriteToFile(CTerraDoc* pDoc, CGPSWaypointList* pWaypoints, CGPSRouteList* pRoutes,
                                      CGPSTrackList* pTracks, CGPSGeocacheList* pGeocaches, CString& strError, CString&)
{
    m_bCancelled = false;
    m_nRoutesNotSent = 0;
    CString strFilter, strBar;
    strFilter.LoadString(1400);
    strBar.LoadString(1392);
    CFileDialog dlg(FALSE, _T("usr"), OfferedFileName(pDoc), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, strFilter + strBar,
                    nullptr);
    dlg.m_ofn.nFilterIndex = 1;
    if (dlg.DoModal() != IDOK) {
        m_bCancelled = true;
        return true;
    }
    // Made after the dialog has closed, so the busy cursor covers the writing and goes away on
    // return.
    CWaitCursor wait;
    return StoreUSR(pDoc, dlg.GetPathName(), pWaypoints, pRoutes, pTracks, pGeocaches, strError);
}
