// Sending to Garmin units: one waypoint, route header, track header or track point a record.
#include "foundation/Errors.h"
#include "foundation/StringUtils.h"
#include "geodesy/ReceiverEncodings.h"
#include "geodesy/TimeUtils.h"
#include "geodesy/Units.h"
#include "objects/Route.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"
#include "receivers/GPSReceiver.h"
#include "receivers/Garmin.h"

#include <cerrno>
#include <cstdlib>

namespace {

// Label handed to ReportAssertion together with __LINE__, so a failed check can be traced to its
// place.
constexpr char kSourceFile[] = "receivers/GarminSend";
// Column numbers understood by the GetStr and GetInt calls of routes and tracks. They have to stay
// in step with the columns those objects define.
constexpr int kColumnName = 3;
constexpr int kColumnColor = 16;
// A marker, not a colour to send: a track holding it takes its colour from its style.
// GarminTransfer.cpp gives the same value to received tracks that have no colour of their own.
constexpr DWORD kAutomaticColor = 0xF1F0F1;
constexpr int kSerialPacketLimit = 255;

float ToFloat(double d)
{
    // 1e25 stands for "no value". The limit sits a little below it because 1e25 changes slightly
    // when it passes through a float, and such a value must still count as none. It also keeps
    // doubles too large for a float out of the cast.
    return d > 9.99e24 ? 1e25f : static_cast<float>(d);
}

// Times the 32 bits of the unit cannot hold are sent as no time.
uint32_t ToGarminTime(double dTime)
{
    // Written as a negated "less than" so that NaN, which fails every comparison, also ends up as
    // no time.
    if (!(dTime < 9.99e24))
        return 0xFFFFFFFF;
    // The unit counts seconds from the end of 1989, which is 631065600 in Unix time. A Unix time
    // of 631065700 is therefore 100 for the unit, and anything earlier would be negative.
    const double dGarmin = dTime - 631065600.0;
    // The upper bound is exclusive because 4294967295 is 0xFFFFFFFF, the value that already means
    // no time.
    if (!(dGarmin >= 0 && dGarmin < 4294967295.0))
        return 0xFFFFFFFF;
    return UnixTimeToGarminTime(dTime);
}

std::string ToAnsi(const CString& strText)
{
    // The cut is made after conversion, so the limit counts bytes of the ANSI text and not
    // characters of the original.
    return AfxStringToAnsi(strText).substr(0, 255);
}

// True for the waypoint layouts whose route waypoints are each followed by a link record; see the
// end of GPSSendWaypoint.
bool HasLinkRecords(int nType)
{
    return nType == GARMIN_D108 || nType == GARMIN_D109 || nType == GARMIN_D110;
}

} // namespace

// Shortens the record in place, so it has to run before the final encoding. The size depends on
// the layout, so the record is encoded again after each character removed. If a layout spends one
// byte per character, a record of 260 bytes loses the last five characters of its comment, and 255
// is accepted. The loop also ends once both texts are empty, whatever the size.
void CGarmin::FitSerialRecord(GarminWaypointRecord& record, int nType) const
{
    if (ConnectsViaUSB())
        return;
    // A serial packet carries 255 data bytes: the comment gives way first, then the name.
    while (EncodeGarminWaypoint(nType, record).size() > static_cast<size_t>(kSerialPacketLimit)) {
        if (!record.strComment.empty())
            record.strComment.pop_back();
        else if (!record.strName.empty())
            record.strName.pop_back();
        else
            break;
    }
}

// nKind 0 sends an entry of the waypoint list and 1 a waypoint inside a route. The kind selects
// both the record layout and the packet id, and a route waypoint may need a second packet.
int CGarmin::GPSSendWaypoint(CWaypoint* pWaypoint, CTerraDoc* pDoc, int, int nKind)
{
    if (!m_bPortOpen)
        return GPS_ERROR_PROGRAM;
    const int nType = GetWaypointType(nKind);
    if (nType == GARMIN_WAYPOINT_NONE)
        return NotCapable(_T("waypoints"), true);
    if (nKind != 0 && nKind != 1) {
        ReportAssertion(nKind, 0, kSourceFile, __LINE__);
        return GPS_ERROR_PROGRAM;
    }
    GarminWaypointRecord record;
    CString strText, strConverted;
    pWaypoint->GetWaypointStr(strText);
    ConvertWaypointName(strConverted, strText);
    record.strName = ToAnsi(strConverted);
    pWaypoint->GetGPSComment(strText);
    ConvertGPSComment(strConverted, strText);
    record.strComment = ToAnsi(strConverted);
    record.nSymbol = pWaypoint->GetGPSSymbolIndex(pDoc, true);
    record.nDisplay = pWaypoint->GetDisplayOnGPS();
    record.nLatitude = DegreesToSemicircles(pWaypoint->GetLatitude());
    record.nLongitude = DegreesToSemicircles(pWaypoint->GetLongitude());
    record.fAltitude = ToFloat(pWaypoint->GetElevation());
    record.fDepth = ToFloat(pWaypoint->m_dDepth);
    // Proximity is kept in radians and sent in metres. The "no value" marker has to bypass the
    // conversion, since multiplying it would give a different number that the unit would not take
    // as none.
    record.fProximity =
        pWaypoint->m_dProximity < 9.99e24 ? static_cast<float>(RadiansToMeters(pWaypoint->m_dProximity)) : 1e25f;
    record.fTemperature = ToFloat(pWaypoint->m_dTemperature);
    record.nTime = ToGarminTime(pWaypoint->m_dCreatedTime);
    // Must come after both texts are set and before the encoding below, which is the one that is
    // sent.
    FitSerialRecord(record, nType);
    const std::vector<BYTE> data = EncodeGarminWaypoint(nType, record);
    const int nResult = SendPacket(CGarminPacket(nKind == 0 ? kGarminPidWptData : kGarminPidRteWptData,
                                                 static_cast<int>(data.size()), data.data()));
    // The link is sent even if the waypoint packet failed. The waypoint's error is then the one
    // returned, and the link's result counts only when the waypoint went through.
    if (nKind == 1 && HasLinkRecords(nType)) {
        const std::vector<BYTE> link = EncodeGarminRouteLink();
        const int nLink = SendPacket(CGarminPacket(kGarminPidRteLnkData, static_cast<int>(link.size()), link.data()));
        return nResult != GPS_OK ? nResult : nLink;
    }
    return nResult;
}

int CGarmin::GPSSendRouteHeader(CTerraDoc* pDoc, CRoute* pRoute)
{
    if (!m_bPortOpen)
        return GPS_ERROR_PROGRAM;
    if (m_nRouteHeaderType == GARMIN_ROUTE_HEADER_NONE)
        return NotCapable(_T("routes"), true);
    CString strName, strConverted;
    pRoute->GetStr(pDoc, kColumnName, strName, false);
    ConvertTrackName(strConverted, strName);
    GarminRouteHeaderRecord record;
    record.strName = ToAnsi(strConverted);
    // strtoll saturates where atoi would overflow; only the low 8 bits are sent.
    errno = 0;
    // The number comes from the leading digits of the name: "12 Home" gives 12, "Home" gives 0,
    // and "300" gives 44 because 300 & 0xFF is 44.
    record.nNumber = static_cast<int>(std::strtoll(record.strName.c_str(), nullptr, 10) & 0xFF);
    const std::vector<BYTE> data = EncodeGarminRouteHeader(m_nRouteHeaderType, record);
    return SendPacket(CGarminPacket(kGarminPidRteHdr, static_cast<int>(data.size()), data.data()));
}

int CGarmin::GPSSendTrackHeader(CTrack* pTrack, CTerraDoc* pDoc)
{
    if (!m_bPortOpen)
        return GPS_ERROR_PROGRAM;
    if (m_nTrackHeaderType == GARMIN_TRACK_HEADER_NONE)
        return NotCapable(_T("tracks"), true);
    DWORD dwColor = static_cast<DWORD>(pTrack->GetInt(pDoc, kColumnColor));
    // The marker has to be replaced before the palette search, or the search would match the
    // marker's own bits as if they were a colour.
    if (dwColor == kAutomaticColor)
        dwColor = static_cast<DWORD>(pTrack->GetStyleColor(pDoc));
    BYTE nIndex = 0;
    GetNearestGarminColorName(dwColor, &nIndex);
    // These units take tracks but have no header record. Success with nothing sent lets the caller
    // go on to the points.
    if (m_nTrackHeaderType == GARMIN_TRACK_NO_HEADER)
        return GPS_OK;
    GarminTrackHeaderRecord record;
    // The palette has sixteen entries, so the index must stay within 0 to 15.
    record.nColorIndex = nIndex & 0x0F;
    // For D311 the name is left empty; the other layouts get the converted track name.
    if (m_nTrackHeaderType != GARMIN_D311) {
        CString strName, strConverted;
        pTrack->GetStr(pDoc, kColumnName, strName, false);
        ConvertTrackName(strConverted, strName);
        record.strName = ToAnsi(strConverted);
    }
    const std::vector<BYTE> data = EncodeGarminTrackHeader(m_nTrackHeaderType, record);
    return SendPacket(CGarminPacket(kGarminPidTrkHdr, static_cast<int>(data.size()), data.data()));
}

// The void pointer must have been made from a CTrackpoint pointer, as it is cast straight back
// without a check. bNewSegment marks the point as the first of a segment. Unlike the header, an
// unsupported type returns only the code and sets no detail text.
int CGarmin::GPSSendTracks(void* pTrackOrPoint, bool bNewSegment)
{
    if (!m_bPortOpen)
        return GPS_ERROR_PROGRAM;
    if (m_nTrackPointType == GARMIN_TRACK_POINT_NONE)
        return GPS_ERROR_UNSUPPORTED_COMMAND;
    const auto* pPoint = static_cast<const CTrackpoint*>(pTrackOrPoint);
    GarminTrackPointRecord record;
    record.nLatitude = DegreesToSemicircles(pPoint->GetLatitude());
    record.nLongitude = DegreesToSemicircles(pPoint->GetLongitude());
    record.nTime = ToGarminTime(pPoint->GetTime());
    record.fAltitude = ToFloat(pPoint->GetElevation());
    record.fDepth = ToFloat(pPoint->GetDepth());
    record.fTemperature = ToFloat(pPoint->GetTemperature());
    // Distance from the start of the track, converted from radians to metres.
    record.fDistance = static_cast<float>(RadiansToMeters(pPoint->GetCumulativeDistance()));
    record.nCadence = 0xFF;
    record.bNewTrack = bNewSegment;
    const std::vector<BYTE> data = EncodeGarminTrackPoint(m_nTrackPointType, record);
    return SendPacket(CGarminPacket(kGarminPidTrkData, static_cast<int>(data.size()), data.data()));
}

// Tells saved tracks from the active log by name alone. The name is lowered first, so "ACTIVE LOG"
// gives false and "Track 1" gives true. Without a receiver, or with one reporting -1 as its limit
// of saved track points, no track counts as saved.
bool CGarmin::IsSavedTrack(CTrack* pTrack)
{
    if (!GetGPSReceiver() || GetGPSReceiver()->GetMaxSavedTrackPoints() == -1)
        return false;
    CString strName;
    pTrack->GetStr(nullptr, kColumnName, strName, false);
    strName.MakeLower();
    return strName.Find(_T("active")) < 0;
}
