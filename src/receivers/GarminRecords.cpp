// The record layouts of Garmin units: waypoints, route and track headers, track points, both
// ways. Fields past the end of a short record read as 0; texts end at the record's end.
#include "receivers/Garmin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A view over bytes the caller owns: nothing is copied, so the buffer must outlive the reader.
// Multi-byte values are read low byte first.
class CReader
{
public:
    // A negative size becomes 0 here; converted directly to size_t it would turn huge and defeat
    // the bounds checks below.
    CReader(const BYTE* p, int n) : m_p(p), m_n(n > 0 ? static_cast<size_t>(n) : 0) {}
    // Bytes are checked one by one, so a value cut by the record's end keeps its low bytes: U(4,
    // 4) on a 6-byte record ending in 34 12 gives 0x1234. The width must not exceed 4, or the
    // shift would pass 31 bits.
    uint32_t U(size_t nOffset, size_t nWidth) const
    {
        uint32_t v = 0;
        for (size_t i = 0; i < nWidth; ++i)
            if (nOffset + i < m_n)
                v |= static_cast<uint32_t>(m_p[nOffset + i]) << (8 * i);
        return v;
    }
    BYTE U8(size_t nOffset) const { return static_cast<BYTE>(U(nOffset, 1)); }
    // The cast brings the sign back: bytes FE FF are read as 0xFFFE and returned as -2.
    int16_t I16(size_t nOffset) const { return static_cast<int16_t>(U(nOffset, 2)); }
    int32_t I32(size_t nOffset) const { return static_cast<int32_t>(U(nOffset, 4)); }
    // The four bytes are taken as a bit pattern, not converted as a number, hence memcpy.
    float F32(size_t nOffset) const
    {
        const uint32_t v = U(nOffset, 4);
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    // The bytes up to a zero, at most nMax, trailing blanks removed when asked.
    std::string Text(size_t nOffset, size_t nMax, bool bTrim, size_t* pEnd = nullptr) const
    {
        std::string s;
        size_t i = nOffset;
        for (; i < m_n && s.size() < nMax && m_p[i] != 0; ++i)
            s += static_cast<char>(m_p[i]);
        // Set before trimming, so it is a position in the record: that of the zero, of the
        // record's end, or of the first byte left unread when nMax stopped the loop.
        if (pEnd)
            *pEnd = i;
        if (bTrim)
            while (!s.empty() && s.back() == ' ')
                s.pop_back();
        return s;
    }
    size_t Size() const { return m_n; }

private:
    const BYTE* m_p;
    size_t m_n;
};

// Builds a record at fixed offsets, low byte first, and grows when a write passes the end.
// Encoders set up the fixed part first and append the texts last.
class CWriter
{
public:
    explicit CWriter(size_t nSize = 0, BYTE fill = 0) : m_data(nSize, fill) {}
    void Put(size_t nOffset, uint32_t v, size_t nWidth)
    {
        Grow(nOffset + nWidth);
        // Bits above the width are dropped: writing 0x1234 with width 1 stores 0x34.
        for (size_t i = 0; i < nWidth; ++i)
            m_data[nOffset + i] = static_cast<BYTE>(v >> (8 * i));
    }
    void PutFloat(size_t nOffset, float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        Put(nOffset, v, 4);
    }
    void Fill(size_t nOffset, size_t nWidth, BYTE b)
    {
        Grow(nOffset + nWidth);
        std::fill(m_data.begin() + static_cast<std::ptrdiff_t>(nOffset),
                  m_data.begin() + static_cast<std::ptrdiff_t>(nOffset + nWidth), b);
    }
    // The text padded with blanks to the width, no terminator.
    void Padded(size_t nOffset, const std::string& s, size_t nWidth)
    {
        // Fill must run first: it also grows the buffer, which makes the copy below stay in range.
        // Text beyond the width is cut.
        Fill(nOffset, nWidth, ' ');
        std::memcpy(m_data.data() + nOffset, s.data(), std::min(s.size(), nWidth));
    }
    // The text and a zero in a field of the width; a text as long as the field fills it.
    void Field(size_t nOffset, const std::string& s, size_t nWidth)
    {
        // A text that fills the field leaves no zero behind, so a reader has to limit its length
        // to the same width.
        Fill(nOffset, nWidth, 0);
        std::memcpy(m_data.data() + nOffset, s.data(), std::min(s.size(), nWidth));
    }
    // The text and its zero at the end.
    void Append(const std::string& s)
    {
        // Goes to the current end of the buffer, so the fixed part must have reached its full size
        // before the first call.
        m_data.insert(m_data.end(), s.begin(), s.end());
        m_data.push_back(0);
    }
    std::vector<BYTE>& Data() { return m_data; }

private:
    // Bytes added here are 0, whatever fill value the constructor was given.
    void Grow(size_t n)
    {
        if (m_data.size() < n)
            m_data.resize(n, 0);
    }
    std::vector<BYTE> m_data;
};

// The index is the one-byte D103 symbol and the value its 16-bit code, so the order is part of the
// format. The codes are distinct, which lets the reverse search give back the same index.
const int kD103Codes[16] = {18, 10, 8, 170, 7, 150, 0, 19, 157, 14, 175, 151, 179, 171, 156, 8196};

// Compares bits, not values: a not-a-number equals an identical one, so records holding it can
// still match, while 0.0 and -0.0 differ.
bool SameFloat(float a, float b)
{
    return std::memcmp(&a, &b, 4) == 0;
}

// Values of nDisplay other than 0 and 2 share the third code. For 2, D104 gives 5, D109 gives 0x5F
// and D108, through the default, gives 2.
BYTE DisplayCode(int nType, int nDisplay)
{
    switch (nType) {
    case GARMIN_D104:
    case GARMIN_D155:
        return nDisplay == 0 ? 1 : (nDisplay == 2 ? 5 : 3);
    case GARMIN_D109:
    case GARMIN_D110:
        return nDisplay == 0 ? 0x3F : (nDisplay == 2 ? 0x5F : 0x1F);
    default:
        return nDisplay == 0 ? 1 : (nDisplay == 2 ? 2 : 0);
    }
}

// Needed because CReader returns zeros for missing bytes: a record of the wrong length would
// otherwise decode into believable values. Fixed layouts need an exact size, those with texts at
// the end a range. Unknown types fail.
bool SizeFits(int nType, int nSize)
{
    switch (nType) {
    case GARMIN_D100:
        return nSize == 58;
    case GARMIN_D101:
        return nSize == 63;
    case GARMIN_D102:
        return nSize == 64;
    case GARMIN_D103:
        return nSize == 58 || nSize == 60 || nSize == 64 || nSize == 65;
    case GARMIN_D104:
    case GARMIN_D107:
        return nSize == 65;
    case GARMIN_D105:
        return nSize >= 10 && nSize <= 30;
    case GARMIN_D106:
        return nSize >= 3 && nSize <= 224;
    case GARMIN_D108:
        return nSize >= 40 && nSize <= 308;
    case GARMIN_D109:
        return nSize >= 40 && nSize <= 312;
    case GARMIN_D110:
        return nSize >= 40 && nSize <= 322;
    case GARMIN_D150:
        return nSize == 115;
    case GARMIN_D151:
    case GARMIN_D152:
        return nSize == 124;
    case GARMIN_D154:
        return nSize == 126;
    case GARMIN_D155:
        return nSize == 127;
    default:
        return false;
    }
}

} // namespace

bool GarminWaypointRecord::operator==(const GarminWaypointRecord& o) const
{
    // nDisplay is left out: decoding does not fill it, so a record read back from a unit could not
    // match on it.
    return strName == o.strName && strComment == o.strComment && nLatitude == o.nLatitude &&
           nLongitude == o.nLongitude && SameFloat(fAltitude, o.fAltitude) && SameFloat(fDepth, o.fDepth) &&
           SameFloat(fProximity, o.fProximity) && SameFloat(fTemperature, o.fTemperature) && nTime == o.nTime &&
           bHasTime == o.bHasTime && nSymbol == o.nSymbol && bHasSymbol == o.bHasSymbol;
}

int GetGPSCodeFromD103Symbol(BYTE nSymbol)
{
    // Bytes past the table get 18, the same code as symbol 0.
    return nSymbol < 16 ? kD103Codes[nSymbol] : 18;
}

BYTE GetD103SymbolFromGPSCode(int16_t nCode)
{
    // Codes missing from the table become symbol 0, so the way back is not exact: 170 gives 3 and
    // returns as 170, but 5 gives 0 and returns as 18.
    for (BYTE i = 0; i < 16; ++i)
        if (kD103Codes[i] == nCode)
            return i;
    return 0;
}

bool IsGarminFactoryWaypointName(const std::string& strName)
{
    static const char* const names[] = {"GARMIN", "GRMEUR",        "GRMTWN",         "GRMPHX",
                                        "Garmin", "Garmin Europe", "Garmin Phoenix", "Garmin Taiwan"};
    // The match is exact and case-sensitive, so blanks padding a name must be gone first, as
    // DecodeGarminWaypoint leaves it.
    return std::any_of(std::begin(names), std::end(names), [&](const char* p) { return strName == p; });
}

int DecodeGarminWaypoint(int nType, const BYTE* pData, int nSize, GarminWaypointRecord& r)
{
    // Reset before the size check, so after an error the caller holds a default record, not values
    // from an earlier call.
    r = GarminWaypointRecord();
    if (!SizeFits(nType, nSize))
        return GPS_ERROR_BAD_PACKET;
    const CReader in(pData, nSize);
    auto position = [&](size_t nOffset) {
        r.nLatitude = in.I32(nOffset);
        r.nLongitude = in.I32(nOffset + 4);
    };
    auto symbol16 = [&](size_t nOffset) {
        r.nSymbol = static_cast<uint16_t>(in.U(nOffset, 2));
        r.bHasSymbol = true;
    };
    // Translated through the table so that nSymbol holds a 16-bit code here as well; D101 stores
    // its byte untranslated.
    auto d103Symbol = [&](size_t nOffset) {
        r.nSymbol = GetGPSCodeFromD103Symbol(in.U8(nOffset));
        r.bHasSymbol = true;
    };
    switch (nType) {
    case GARMIN_D100:
    case GARMIN_D101:
    case GARMIN_D102:
    case GARMIN_D103:
    case GARMIN_D104:
    case GARMIN_D107:
        // These six layouts agree up to byte 57: name at 0, position at 6, comment at 18. They
        // differ in what follows, above all in where the symbol lies.
        r.strName = in.Text(0, 6, true);
        position(6);
        r.strComment = in.Text(18, 40, true);
        // For D103 the size decides: 60 bytes put a table symbol at 58, 64 bytes a 16-bit code at
        // 62. With 58 or 65 bytes no symbol is read and bHasSymbol keeps its default.
        if (nType == GARMIN_D101) {
            r.nSymbol = in.U8(62);
            r.bHasSymbol = true;
        } else if (nType == GARMIN_D102 || nType == GARMIN_D104 || (nType == GARMIN_D103 && nSize == 64))
            symbol16(62);
        else if (nType == GARMIN_D107 || (nType == GARMIN_D103 && nSize == 60))
            d103Symbol(58);
        break;
    case GARMIN_D105:
        position(0);
        symbol16(8);
        r.strName = in.Text(10, 20, true);
        break;
    case GARMIN_D106:
        position(14);
        symbol16(22);
        r.strName = in.Text(24, 200, true);
        break;
    case GARMIN_D108:
    case GARMIN_D109:
    case GARMIN_D110: {
        symbol16(4);
        position(24);
        r.fAltitude = in.F32(32);
        r.fDepth = in.F32(36);
        r.fProximity = in.F32(40);
        // The name follows the fixed part, whose length depends on the type. D110 has 10 bytes
        // more than D109: temperature at 52, time at 56 and two bytes at 60, hence 62.
        const size_t nIdent = nType == GARMIN_D108 ? 48 : (nType == GARMIN_D109 ? 52 : 62);
        if (nType == GARMIN_D110) {
            r.fTemperature = in.F32(52);
            r.nTime = in.U(56, 4);
            r.bHasTime = true;
        }
        size_t nEnd = 0;
        r.strName = in.Text(nIdent, 255, true, &nEnd);
        // The comment starts after the name's zero: in D108, "HOME" at 48 has its zero at 52 and
        // the comment begins at 53. The size test must come first, as pData is read here without
        // CReader's bounds check.
        if (nEnd + 1 < in.Size() && pData[nEnd + 1] != 0)
            r.strComment = in.Text(nEnd + 1, 255, true);
        break;
    }
    case GARMIN_D150:
        r.strName = in.Text(0, 6, true);
        position(9);
        r.fAltitude = in.I16(17);
        r.strComment = in.Text(75, 40, true);
        break;
    // SizeFits has already turned away unknown types, so the default needs no error return.
    default: // D151 to D155
        r.strName = in.Text(0, 6, true);
        position(6);
        r.fProximity = in.F32(58);
        r.fAltitude = in.I16(118);
        r.strComment = in.Text(18, 40, true);
        if (nType == GARMIN_D154 || nType == GARMIN_D155)
            symbol16(124);
        break;
    }
    return GPS_OK;
}

std::vector<BYTE> EncodeGarminWaypoint(int nType, const GarminWaypointRecord& r)
{
    // The same 255-character limit the decoder applies to the long texts; shorter fields cut
    // further.
    const std::string strName = r.strName.substr(0, 255);
    const std::string strComment = r.strComment.substr(0, 255);
    const uint32_t nLat = static_cast<uint32_t>(r.nLatitude);
    const uint32_t nLon = static_cast<uint32_t>(r.nLongitude);
    // The 16-bit altitude of the oldest aviation layouts: whole metres, 0 for none.
    // A value no integer holds (none, not a number) gives 0 rather than an undefined conversion.
    const double dAlt = static_cast<double>(r.fAltitude);
    // The bound of 9.0e18 lies inside the int64 range. The fraction is cut toward zero: -12.7
    // becomes -12, stored as 0xFFF4, which the decoder's I16 reads as -12.
    const bool bWhole = std::isfinite(dAlt) && std::fabs(dAlt) < 9.0e18 && r.fAltitude <= 9.99e24f;
    const uint32_t nShortAlt = bWhole ? static_cast<uint32_t>(static_cast<int64_t>(dAlt)) & 0xFFFF : 0;
    const uint32_t nSymbol = static_cast<uint32_t>(r.nSymbol) & 0xFFFF;
    const BYTE nDisplay = DisplayCode(nType, r.nDisplay);
    CWriter out;
    // Replaces the whole buffer, so it has to run before a case writes its own bytes. Zero filling
    // covers the bytes no one sets, such as 14 to 17.
    auto d100 = [&](size_t nSize) {
        out = CWriter(nSize);
        out.Padded(0, strName, 6);
        out.Put(6, nLat, 4);
        out.Put(10, nLon, 4);
        out.Field(18, strComment, 40);
    };
    // The buffer is made exactly nIdent long, so that the appended name lands right behind the
    // fixed part.
    auto modern = [&](size_t nIdent, BYTE attr) {
        out = CWriter(nIdent);
        out.Put(4, nSymbol, 2);
        out.Fill(12, 12, 0xFF);
        out.Put(24, nLat, 4);
        out.Put(28, nLon, 4);
        out.PutFloat(32, r.fAltitude);
        out.PutFloat(36, r.fDepth);
        out.PutFloat(40, r.fProximity);
        out.Padded(44, "", 4);
        out.Put(3, attr, 1);
    };
    // Makes the 124 bytes of D151 and D152. D154 and D155 write past that end and so grow it to
    // the 126 and 127 bytes that SizeFits expects.
    auto aviation = [&](BYTE wptClass) {
        out = CWriter(124);
        out.Padded(0, strName, 6);
        out.Put(6, nLat, 4);
        out.Put(10, nLon, 4);
        out.Field(18, strComment, 40);
        out.PutFloat(58, 0.0f);
        out.Padded(62, "", 30);
        out.Padded(92, "", 24);
        out.Padded(116, "", 2);
        out.Put(118, nShortAlt, 2);
        out.Padded(120, "", 2);
        out.Put(123, wptClass, 1);
    };
    switch (nType) {
    case GARMIN_D100:
        d100(58);
        break;
    case GARMIN_D101:
        d100(63);
        out.Put(62, nSymbol & 0xFF, 1);
        break;
    case GARMIN_D102:
        d100(64);
        out.Put(62, nSymbol, 2);
        break;
    case GARMIN_D103:
        // Of the four D103 sizes accepted when reading, the 60-byte one is written, which the
        // decoder takes as having its symbol at 58.
        d100(60);
        out.Put(58, GetD103SymbolFromGPSCode(static_cast<int16_t>(nSymbol)), 1);
        out.Put(59, nDisplay, 1);
        break;
    case GARMIN_D104:
        d100(65);
        out.Put(62, nSymbol, 2);
        out.Put(64, nDisplay, 1);
        break;
    case GARMIN_D107:
        d100(65);
        out.Put(58, GetD103SymbolFromGPSCode(static_cast<int16_t>(nSymbol)), 1);
        out.Put(59, nDisplay, 1);
        out.Put(64, 0, 1);
        break;
    case GARMIN_D105:
        out = CWriter(10);
        out.Put(0, nLat, 4);
        out.Put(4, nLon, 4);
        out.Put(8, nSymbol, 2);
        // The name's zero ends the record: "HOME" makes 10 + 5 = 15 bytes.
        out.Append(strName);
        break;
    case GARMIN_D106:
        out = CWriter(24);
        out.Put(14, nLat, 4);
        out.Put(18, nLon, 4);
        out.Put(22, nSymbol, 2);
        out.Append(strName);
        // The empty second text adds one more zero: "HOME" makes 24 + 5 + 1 = 30 bytes.
        out.Append("");
        break;
    case GARMIN_D108:
        modern(48, 0x60);
        out.Put(1, 0xFF, 1);
        out.Put(2, nDisplay, 1);
        break;
    case GARMIN_D109:
    case GARMIN_D110:
        modern(52, nType == GARMIN_D109 ? 0x70 : 0x80);
        out.Put(0, 0x01, 1);
        out.Put(2, nDisplay, 1);
        out.Put(48, 0xFFFFFFFF, 4);
        // D110 starts with D109's 52 bytes and these writes extend it to 56, 60 and 62. The last
        // one looks idle, since it stores 0, but without it the name would start at 60 while the
        // decoder looks at 62.
        if (nType == GARMIN_D110) {
            out.PutFloat(52, r.fTemperature);
            out.Put(56, r.nTime, 4);
            out.Put(60, 0, 2);
        }
        break;
    case GARMIN_D150:
        out = CWriter(115);
        out.Padded(0, strName, 6);
        out.Padded(6, "", 2);
        out.Put(8, 4, 1);
        out.Put(9, nLat, 4);
        out.Put(13, nLon, 4);
        out.Put(17, nShortAlt, 2);
        out.Padded(19, "", 24);
        out.Padded(43, "", 2);
        out.Padded(45, "", 30);
        out.Field(75, strComment, 40);
        break;
    case GARMIN_D151:
        aviation(2);
        break;
    case GARMIN_D152:
        aviation(4);
        break;
    case GARMIN_D154:
    case GARMIN_D155:
        aviation(4);
        out.Put(124, nSymbol, 2);
        if (nType == GARMIN_D155)
            out.Put(126, nDisplay, 1);
        break;
    default:
        // An empty vector means the type has no layout here; callers can tell it from a record, as
        // those have at least 10 bytes.
        return {};
    }
    // Name and comment are followed by four zeros: three empty texts and a closing byte. An empty
    // comment puts a second zero right after the name's, which the decoder takes as no comment.
    if (nType == GARMIN_D108 || nType == GARMIN_D109 || nType == GARMIN_D110) {
        out.Append(strName);
        out.Append(strComment);
        for (int i = 0; i < 3; ++i)
            out.Append("");
        out.Data().push_back(0);
    }
    // Data() returns a reference, so without the move the buffer would be copied.
    return std::move(out.Data());
}

std::vector<BYTE> EncodeGarminRouteLink()
{
    return std::vector<BYTE>(54, 0);
}

int DecodeGarminTrackPoint(int nType, const BYTE* pData, int nSize, GarminTrackPointRecord& r)
{
    r = GarminTrackPointRecord();
    // Two accepted sizes per type: the first is what EncodeGarminTrackPoint writes, the second
    // stops after the last field. D301 has its flag at byte 20, so 21 bytes suffice. The type is
    // itself the row index, so D300 to D304 must run from 0 to 4, and the range test must precede
    // the lookup.
    static const int sizes[][2] = {{13, 13}, {24, 21}, {28, 25}, {20, 17}, {24, 23}};
    if (nType < GARMIN_D300 || nType > GARMIN_D304 || (nSize != sizes[nType][0] && nSize != sizes[nType][1]))
        return GPS_ERROR_BAD_PACKET;
    const CReader in(pData, nSize);
    r.nLatitude = in.I32(0);
    r.nLongitude = in.I32(4);
    r.nTime = in.U(8, 4);
    switch (nType) {
    case GARMIN_D300:
        r.bNewTrack = in.U8(12) != 0;
        break;
    case GARMIN_D301:
        r.fAltitude = in.F32(12);
        r.fDepth = in.F32(16);
        r.bNewTrack = in.U8(20) != 0;
        break;
    case GARMIN_D302:
        r.fAltitude = in.F32(12);
        r.fDepth = in.F32(16);
        r.fTemperature = in.F32(20);
        r.bNewTrack = in.U8(24) != 0;
        break;
    // D303 and D304 have no new-track flag, so bNewTrack keeps its default.
    case GARMIN_D303:
        r.fAltitude = in.F32(12);
        r.nHeartRate = in.U8(16);
        break;
    default:
        r.fAltitude = in.F32(12);
        r.fDistance = in.F32(16);
        r.nHeartRate = in.U8(20);
        r.nCadence = in.U8(21);
        break;
    }
    // 0x7FFFFFFF in either coordinate stands for no position. The call still returns GPS_OK, and
    // the time, altitude and heart rate remain filled in. The older three layouts are not tested
    // for it.
    if (nType >= GARMIN_D303 && (r.nLatitude == 0x7FFFFFFF || r.nLongitude == 0x7FFFFFFF))
        r.bValid = false;
    return GPS_OK;
}

std::vector<BYTE> EncodeGarminTrackPoint(int nType, const GarminTrackPointRecord& r)
{
    // Indexed by the type, as in the decoder. The full length is allocated zeroed, so bytes after
    // the last field, such as 21 to 23 of D301, go out as 0.
    static const size_t sizes[] = {13, 24, 28, 20, 24};
    if (nType < GARMIN_D300 || nType > GARMIN_D304)
        return {};
    CWriter out(sizes[nType]);
    out.Put(0, static_cast<uint32_t>(r.nLatitude), 4);
    out.Put(4, static_cast<uint32_t>(r.nLongitude), 4);
    out.Put(8, r.nTime, 4);
    const uint32_t nNew = r.bNewTrack ? 1 : 0;
    switch (nType) {
    case GARMIN_D300:
        out.Put(12, nNew, 1);
        break;
    case GARMIN_D301:
        out.PutFloat(12, r.fAltitude);
        out.PutFloat(16, r.fDepth);
        out.Put(20, nNew, 1);
        break;
    case GARMIN_D302:
        out.PutFloat(12, r.fAltitude);
        out.PutFloat(16, r.fDepth);
        out.PutFloat(20, r.fTemperature);
        out.Put(24, nNew, 1);
        break;
    case GARMIN_D303:
        out.PutFloat(12, r.fAltitude);
        out.Put(16, r.nHeartRate, 1);
        break;
    default:
        out.PutFloat(12, r.fAltitude);
        out.PutFloat(16, r.fDistance);
        out.Put(20, r.nHeartRate, 1);
        out.Put(21, r.nCadence, 1);
        out.Put(22, 0, 1);
        out.Put(23, 0xFF, 1);
        break;
    }
    return std::move(out.Data());
}

int DecodeGarminRouteHeader(int nType, const BYTE* pData, int nSize, GarminRouteHeaderRecord& r)
{
    r = GarminRouteHeaderRecord();
    const CReader in(pData, nSize);
    switch (nType) {
    case GARMIN_D200:
        if (nSize != 1)
            return GPS_ERROR_BAD_PACKET;
        r.nNumber = in.U8(0);
        return GPS_OK;
    case GARMIN_D201:
        if (nSize != 21)
            return GPS_ERROR_BAD_PACKET;
        r.nNumber = in.U8(0);
        // Trailing blanks stay in route and track names, unlike in waypoint names.
        r.strName = in.Text(1, 20, false);
        return GPS_OK;
    case GARMIN_D202:
        // One byte is enough: a lone zero is a valid header with an empty name.
        if (nSize < 1)
            return GPS_ERROR_BAD_PACKET;
        r.strName = in.Text(0, 255, false);
        return GPS_OK;
    default:
        return GPS_ERROR_BAD_PACKET;
    }
}

std::vector<BYTE> EncodeGarminRouteHeader(int nType, const GarminRouteHeaderRecord& r)
{
    CWriter out;
    switch (nType) {
    case GARMIN_D200:
        out = CWriter(1);
        // The number travels in one byte, so 256 is sent as 0.
        out.Put(0, static_cast<uint32_t>(r.nNumber) & 0xFF, 1);
        break;
    case GARMIN_D201:
        out = CWriter(21);
        out.Put(0, static_cast<uint32_t>(r.nNumber) & 0xFF, 1);
        out.Field(1, r.strName, 20);
        break;
    case GARMIN_D202:
        // Written at a fixed 20 bytes although reading takes up to 255 characters. A 20-character
        // name has no zero and is ended by the record's end when read back.
        out = CWriter(20);
        out.Field(0, r.strName, 20);
        break;
    default:
        return {};
    }
    return std::move(out.Data());
}

int DecodeGarminTrackHeader(int nType, const BYTE* pData, int nSize, GarminTrackHeaderRecord& r)
{
    r = GarminTrackHeaderRecord();
    const CReader in(pData, nSize);
    switch (nType) {
    case GARMIN_D310:
    case GARMIN_D312:
        // 53 is two leading bytes plus the 51 of the name field; the first of the two is not kept.
        if (nSize < 3 || nSize > 53)
            return GPS_ERROR_BAD_PACKET;
        r.nColorIndex = in.U8(1);
        r.strName = in.Text(2, 51, false);
        return GPS_OK;
    case GARMIN_D311:
        // D311 is checked for its size but yields no values: the record stays at its defaults.
        return nSize == 4 || nSize == 2 ? GPS_OK : GPS_ERROR_BAD_PACKET;
    default:
        return GPS_ERROR_BAD_PACKET;
    }
}

std::vector<BYTE> EncodeGarminTrackHeader(int nType, const GarminTrackHeaderRecord& r)
{
    CWriter out;
    switch (nType) {
    case GARMIN_D310:
    case GARMIN_D312:
        out = CWriter(53);
        out.Put(0, 1, 1);
        // The index is cut to one byte, so -1 goes out as 0xFF and comes back as 255.
        out.Put(1, static_cast<uint32_t>(r.nColorIndex) & 0xFF, 1);
        out.Field(2, r.strName, 51);
        break;
    case GARMIN_D311:
        // Neither name nor colour has a place in D311; its four bytes stay 0.
        out = CWriter(4);
        break;
    default:
        return {};
    }
    return std::move(out.Data());
}
