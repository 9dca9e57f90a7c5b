// The record transfers of the Garmin driver: the records turned into waypoints, routes and
// tracks and back, the begin steps, the per-record steps and the whole track log.
#include "controls/DlgProgress.h"
#include "foundation/Errors.h"
#include "foundation/StringUtils.h"
#include "geodesy/Geodesic.h"
#include "geodesy/PositionValidation.h"
#include "geodesy/ReceiverEncodings.h"
#include "geodesy/TimeUtils.h"
#include "geodesy/Units.h"
#include "objects/Route.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"
#include "receivers/GPSReceiver.h"
#include "receivers/Garmin.h"
#include "styles/SymbolRegistry.h"

#include <cstdlib>

namespace {

constexpr char kSourceFile[] = "receivers/GarminTransfer";
// Wait passed to GetPacketAndAck for each record, so it applies per packet and not to a whole
// transfer.
constexpr int kRecordSeconds = 15;
constexpr DWORD kAutomaticColor = 0xF1F0F1;
// The "no value" marker for altitude, depth, temperature and time, matching the 1e25 used when
// sending.
constexpr double kNone = 1e25;

// The packet in the message log, for a record this driver could not read.
void LogBadRecord(LPCSTR pszWhat, int nType, const CGarminPacket& packet)
{
    LogValueA(pszWhat, static_cast<DWORD>(nType));
    LogValueA("len", static_cast<DWORD>(packet.GetSize()));
    LogValueA("id", static_cast<DWORD>(packet.GetId()));
    LogMessage(CString(CGPS::FormatLogBytes(packet.GetData(), packet.GetSize()).c_str()));
}

// Widening the float 1e25 does not give exactly the double 1e25, so anything above the limit is
// replaced by the exact marker. Other values go through GPSReceivedNumber.
double FromFloat(float f)
{
    return f > 9.99e24f ? kNone : GPSReceivedNumber(f);
}

// Times the 32 bits of the unit cannot hold are sent as no time.
CString LoadText(UINT nId)
{
    CString strText;
    CStringUtils::LoadString(__LINE__, strText, nId);
    return strText;
}

} // namespace

// ---- Records to objects -----------------------------------------------------------------

int GetWaypointFromPacket(CGarmin* pGarmin, const CGarminPacket& packet, int* pWarnings, int nSelector, double dTime,
                          bool bKeepFactory, CWaypoint** ppWaypoint)
{
    *ppWaypoint = nullptr;
    // The selector is 0 for the waypoint list and 1 for route waypoints, which may use different
    // layouts on the same unit.
    const int nType = pGarmin->GetWaypointType(nSelector);
    GarminWaypointRecord record;
    if (nType == GARMIN_WAYPOINT_NONE) {
        // A layout this driver does not know holds no position it could read: the waypoint is
        // left out, not made at 0, 0 without a name.
        LogBadRecord("GetWaypointFromPacket - bad A100", nType, packet);
        // Success with a null waypoint means "skip this record and go on". Only a packet that
        // fails to decode returns an error, so callers must test the pointer as well as the
        // result.
        pGarmin->NotePositionReport(LoadText(3711));
        return GPS_OK;
    }
    if (DecodeGarminWaypoint(nType, packet.GetData(), packet.GetSize(), record) != GPS_OK) {
        LogBadRecord("GetWaypointFromPacket - bad size", nType, packet);
        return GPS_ERROR_BAD_PACKET;
    }
    const double dLat = SemicirclesToDegrees(record.nLatitude);
    const double dLon = SemicirclesToDegrees(record.nLongitude);
    CString strMessage;
    // A waypoint the unit holds at no place on earth is left out, not moved to 0, 0.
    if (!ValidateLatLon(dLat, dLon, strMessage, kSourceFile, __LINE__)) {
        CString strReport;
        // For this layout the message also names the waypoint and gives the packet size, so the
        // user can find the entry on the unit.
        if (nType == GARMIN_D110)
            CStringUtils::Format(strReport, _T("Error reading waypoint %s from your GPS. %d. %s"),
                                 AfxAnsiToString(record.strName), packet.GetSize(), strMessage);
        else
            strReport = _T("Invalid position received from the GPS.\r\n") + strMessage;
        pGarmin->NotePositionReport(strReport);
        return GPS_OK;
    }
    // Layouts without a time field take the time supplied by the caller.
    const double dWhen = record.bHasTime ? GarminTimeToUnixTime(record.nTime) : dTime;
    CSymbolRegistry* pRegistry = GetSymbolRegistry();
    // Stays -1 when the layout has no symbol. bFound then remains true, so a missing symbol raises
    // no warning; only a code the registry cannot match does.
    int32_t nIndex = -1;
    bool bFound = true;
    if (record.bHasSymbol && pRegistry)
        bFound = pRegistry->GetSymbolIndexFromGPSCode(record.nSymbol, nIndex);
    // Or-ed in, so warnings from earlier records of the same transfer are kept.
    if (!bFound && pWarnings)
        *pWarnings |= GPS_WARNING_UNKNOWN_SYMBOL;
    double dElevation = FromFloat(record.fAltitude);
    // An altitude above 1000000 is taken as none. The marker itself also passes this test and is
    // simply set again.
    if (dElevation > 1000000)
        dElevation = kNone;
    CString strType;
    if (pRegistry)
        pRegistry->GetTypeFromSymbol(nIndex, strType);
    const CString strName = AfxAnsiToString(record.strName);
    auto pWaypoint = std::make_unique<CWaypoint>(dLat, dLon, static_cast<float>(dElevation), dWhen, nIndex, strType,
                                                 strName, CString(), strName, AfxAnsiToString(record.strComment));
    // The waypoint alone no longer tells which code the unit sent, so the raw code is passed along
    // with it.
    if (!bFound)
        pGarmin->NoteUnknownSymbol(pWaypoint.get(), record.nSymbol);
    // FromFloat turns a missing value into 1e25, which fails the test, so the property is left
    // unset. A real proximity is converted from metres to radians, the reverse of GPSSendWaypoint.
    // Temperature and depth follow the same pattern without conversion.
    if (FromFloat(record.fProximity) < 1000000)
        pWaypoint->SetProximity(nullptr, 0, MetersToRadians(record.fProximity));
    if (FromFloat(record.fTemperature) < 1000000)
        pWaypoint->SetTemperature(nullptr, 0, record.fTemperature);
    if (FromFloat(record.fDepth) < 1000000)
        pWaypoint->SetDepth(nullptr, 0, record.fDepth);
    // Names the unit comes with are dropped from the waypoint list. Route callers ask to keep
    // them, because leaving one out would remove a point from the route. On this return the
    // unique_ptr frees the waypoint; otherwise ownership goes to the caller.
    if (!bKeepFactory && IsGarminFactoryWaypointName(record.strName))
        return GPS_OK;
    *ppWaypoint = pWaypoint.release();
    return GPS_OK;
}

// Builds an empty route that the caller owns; its waypoints arrive in later packets. The name is
// used from the record, while the route number is not. On a decoding error the output stays null.
int GetRouteFromRouteHeaderPacket(CGarmin* pGarmin, CTerraDoc* pDoc, const CGarminPacket& packet, CRoute** ppRoute)
{
    *ppRoute = nullptr;
    const int nType = pGarmin->GetRouteHeaderType();
    GarminRouteHeaderRecord record;
    if (DecodeGarminRouteHeader(nType, packet.GetData(), packet.GetSize(), record) != GPS_OK) {
        LogBadRecord("GetRouteFromRouteHeaderPacket - bad size", nType, packet);
        return GPS_ERROR_BAD_PACKET;
    }
    CString strType;
    CStringUtils::LoadString(__LINE__, strType, 1927);
    const CString strName = AfxAnsiToString(record.strName);
    *ppRoute = new CRoute(pDoc, strName, CString(), strType, strName);
    return GPS_OK;
}

// Makes an empty track that the caller owns. A header from a unit whose type has no readable
// header is logged but not refused: the track is still made, with the default record and the
// automatic colour.
int GetTrackFromTrackHeaderPacket(CGarmin* pGarmin, const CGarminPacket& packet, CTrack** ppTrack)
{
    *ppTrack = nullptr;
    const int nType = pGarmin->GetTrackHeaderType();
    GarminTrackHeaderRecord record;
    if (nType == GARMIN_TRACK_NO_HEADER || nType == GARMIN_TRACK_HEADER_NONE) {
        LogValueA("GetTrackFromTrackHeaderPacket - bad Track Header Type", static_cast<DWORD>(nType));
    } else if (DecodeGarminTrackHeader(nType, packet.GetData(), packet.GetSize(), record) != GPS_OK) {
        LogBadRecord("GetTrackFromTrackHeaderPacket - bad size", nType, packet);
        return GPS_ERROR_BAD_PACKET;
    }
    CString strType;
    CStringUtils::LoadString(__LINE__, strType, 1989);
    // Indexes outside the unit's sixteen colours mean the track has none of its own.
    const DWORD dwColor = (nType == GARMIN_D310 || nType == GARMIN_D312) && record.nColorIndex < 16
                              ? GarminColorIndexToARGB(record.nColorIndex)
                              : kAutomaticColor;
    *ppTrack =
        new CTrack(AfxAnsiToString(record.strName), CString(), strType, CString(), static_cast<int32_t>(dwColor));
    return GPS_OK;
}

int GetTrackpointFromTrackPacket(CGarmin* pGarmin, const CGarminPacket& packet, CTrack* pTrack, bool& bNewTrack,
                                 CTrackpoint** ppPoint)
{
    *ppPoint = nullptr;
    bNewTrack = false;
    const int nType = pGarmin->GetTrackPointType();
    GarminTrackPointRecord record;
    if (nType == GARMIN_TRACK_POINT_NONE) {
        LogBadRecord("GetTrackpointFromTrackPacket - bad A300", nType, packet);
    } else if (DecodeGarminTrackPoint(nType, packet.GetData(), packet.GetSize(), record) != GPS_OK) {
        LogBadRecord("GetTrackpointFromTrackPacket - bad size", nType, packet);
        return GPS_ERROR_BAD_PACKET;
    }
    // Set before the validity test, so the caller learns of a segment start even when no point is
    // made.
    bNewTrack = record.bNewTrack;
    // A record without a position gives success and a null point, which ReceiveTracks treats as a
    // break in the track.
    if (!record.bValid)
        return GPS_OK;
    const double dTime = nType == GARMIN_TRACK_POINT_NONE ? kNone : GarminTimeToUnixTime(record.nTime);
    *ppPoint = new CTrackpoint(pTrack, SemicirclesToDegrees(record.nLatitude), SemicirclesToDegrees(record.nLongitude),
                               FromFloat(record.fAltitude), dTime, FromFloat(record.fTemperature),
                               FromFloat(record.fDepth), record.nHeartRate, record.nCadence);
    return GPS_OK;
}

// ---- Receiving ----------------------------------------------------------------------------

void CGarmin::NoteInvalidTrackpoint(const CString& strReason, const CTrackpoint& point)
{
    CString strReport;
    // Six decimals of a degree are about 0.1 m of latitude, enough to find the point again in the
    // unit's log.
    CStringUtils::Format(strReport, _T("Received an invalid trackpoint from GPS. %s\r\n%.6f, %.6f"), strReason,
                         point.GetLatitude(), point.GetLongitude());
    NotePositionReport(strReport);
}

// Fills the detail text and returns the matching code, so callers can end with a single return.
// lpszKind is placed inside the sentence and must be a plural noun such as "routes".
int CGarmin::NotCapable(LPCTSTR lpszKind, bool bSending)
{
    CStringUtils::Format(m_strErrorDetail,
                         bSending ? _T("Your %s is not capable of accepting %s sent from a computer over the Garmin ")
                                    _T("Device Interface Protocol.")
                                  : _T("Your %s is not capable of transferring %s to a computer over the Garmin ")
                                    _T("Device Interface Protocol."),
                         m_strProductDescription, CString(lpszKind));
    return GPS_ERROR_UNSUPPORTED_COMMAND;
}

// Shared first step of all four transfers: it checks the port, then the unit's ability, and only
// then sends the request. After success the caller reads the record count, that many records and
// the closing packet, in that order.
int CGarmin::BeginReceive(bool bCapable, LPCTSTR lpszKind, const char* pszLogName, BYTE nCommand)
{
    if (!m_bPortOpen)
        return GPS_ERROR_PROGRAM;
    if (!bCapable)
        return NotCapable(lpszKind, false);
    // A null name means the request is not logged here, as with tracks.
    if (pszLogName)
        LogPacket("->", pszLogName, kGarminPidCommandData, -1);
    // The command is a 16-bit number sent low byte first, so the second byte is zero for these
    // one-byte codes.
    const BYTE command[2] = {nCommand, 0};
    return SendPacket(CGarminPacket(kGarminPidCommandData, 2, command));
}

int CGarmin::GPSBeginReceiveWaypoints()
{
    return BeginReceive(m_nWaypointType != GARMIN_WAYPOINT_NONE, _T("waypoints"), "GPSBeginReceiveWaypoints",
                        kGarminCommandTransferWpt);
}

int CGarmin::GPSBeginReceiveProximityWaypoints()
{
    // Tests the proximity layout and not the waypoint layout, since a unit may support one without
    // the other.
    return BeginReceive(m_nProximityType != GARMIN_WAYPOINT_NONE, _T("proximity waypoints"),
                        "GPSBeginReceiveProximityWaypoints", kGarminCommandTransferPrx);
}

int CGarmin::GPSBeginReceiveRoutes()
{
    return BeginReceive(m_nRouteHeaderType != GARMIN_ROUTE_HEADER_NONE, _T("routes"), "GPSBeginReceiveRoutes",
                        kGarminCommandTransferRte);
}

int CGarmin::GPSBeginReceiveTracks()
{
    return BeginReceive(m_nTrackHeaderType != GARMIN_TRACK_HEADER_NONE, _T("tracks"), nullptr,
                        kGarminCommandTransferTrk);
}

// Second step of a transfer. The count is cleared first, so after an error the caller sees 0
// records instead of a leftover number.
int CGarmin::GPSReceiveNumRecords(uint16_t& nCount)
{
    nCount = 0;
    if (!m_bPortOpen)
        return GPS_ERROR_PROGRAM;
    std::unique_ptr<CGarminPacket> pPacket;
    const int nResult = GetPacketAndAck(pPacket, kRecordSeconds);
    if (nResult != GPS_OK)
        return nResult;
    if (pPacket->GetId() != kGarminPidRecords) {
        LogValueA("GPSReceiveNumRecords - bad ID", static_cast<DWORD>(pPacket->GetId()));
        return GPS_ERROR_RECEIVE;
    }
    nCount = static_cast<uint16_t>(pPacket->GetWord(0));
    return GPS_OK;
}

// Last step of a transfer: takes and acknowledges the closing packet. Only the result of the read
// is passed back; the packet is discarded.
int CGarmin::GPSReceiveXferCmplt()
{
    if (!m_bPortOpen)
        return GPS_ERROR_PROGRAM;
    std::unique_ptr<CGarminPacket> pPacket;
    return GetPacketAndAck(pPacket, kRecordSeconds);
}

// Reads one record. It may return success with a null waypoint, for a factory name, an impossible
// position or an unknown layout, and the caller should then go on to the next record.
int CGarmin::GPSReceiveWaypoint(CWaypoint** ppWaypoint, int* pWarnings, int, double dTime)
{
    *ppWaypoint = nullptr;
    if (!m_bPortOpen)
        return GPS_ERROR_PROGRAM;
    std::unique_ptr<CGarminPacket> pPacket;
    const int nResult = GetPacketAndAck(pPacket, kRecordSeconds);
    if (nResult != GPS_OK)
        return nResult;
    if (pPacket->GetId() == kGarminPidWptData || pPacket->GetId() == kGarminPidPrxWptData)
        return GetWaypointFromPacket(this, *pPacket, pWarnings, 0, dTime, false, ppWaypoint);
    LogValueA("CGarmin::GPSReceiveWaypoint bad packet", static_cast<DWORD>(pPacket->GetId()));
    return GPS_ERROR_BAD_PACKET;
}

// A route arrives as a header, then waypoints, with links between them on some units. nPacketId
// tells which type the void pointer holds, so the caller must read it before casting. When the
// port is closed, the read fails or the id is unknown, neither output is written, so the caller
// has to initialise both.
int CGarmin::GPSReceiveRouteHeaderWaypointOrLink(CTerraDoc* pDoc, void** ppObject, int* pWarnings, int& nPacketId,
                                                 double dTime)
{
    if (!m_bPortOpen)
        return GPS_ERROR_PROGRAM;
    std::unique_ptr<CGarminPacket> pPacket;
    const int nResult = GetPacketAndAck(pPacket, kRecordSeconds);
    if (nResult != GPS_OK)
        return nResult;
    switch (pPacket->GetId()) {
    case kGarminPidRteHdr: {
        CRoute* pRoute = nullptr;
        // Set before decoding, so the caller knows which kind of record failed.
        nPacketId = kGarminPidRteHdr;
        const int nDecode = GetRouteFromRouteHeaderPacket(this, pDoc, *pPacket, &pRoute);
        *ppObject = pRoute;
        return nDecode;
    }
    case kGarminPidRteWptData: {
        CWaypoint* pWaypoint = nullptr;
        nPacketId = kGarminPidRteWptData;
        // Factory names are kept here, unlike in GPSReceiveWaypoint, because the route needs all
        // its points.
        const int nDecode = GetWaypointFromPacket(this, *pPacket, pWarnings, 1, dTime, true, &pWaypoint);
        *ppObject = pWaypoint;
        return nDecode;
    }
    // Links are acknowledged but carry nothing used here; the id with a null object tells the
    // caller to move on.
    case kGarminPidRteLnkData:
        nPacketId = kGarminPidRteLnkData;
        *ppObject = nullptr;
        return GPS_OK;
    default:
        LogValueA("GPSReceiveRouteHeaderWaypointOrLink - bad ID", static_cast<DWORD>(pPacket->GetId()));
        return GPS_NOT_IMPLEMENTED;
    }
}

// Fetches the whole track log in two stages: first all packets are read, then they are decoded
// into tracks. Finished tracks are added to pTracks, which takes over ownership, only after every
// packet has been handled; an error before that frees them and leaves the list as it was.
int CGarmin::ReceiveTracks(CPtrList* pTracks, int*, CDlgProgress* pProgress)
{
    int nResult = GPSBeginReceiveTracks();
    if (nResult != GPS_OK)
        return nResult;
    uint16_t nCount = 0;
    if ((nResult = GPSReceiveNumRecords(nCount)) != GPS_OK)
        return nResult;
    std::vector<std::unique_ptr<CGarminPacket>> packets;
    packets.reserve(nCount);
    // Serial transfers are slow, so progress is shown every 5 records there and every 100 over
    // USB.
    const int nEvery = ConnectsViaUSB() ? 100 : 5;
    for (int i = 0; i < nCount; ++i) {
        if (pProgress && (i + 1) % nEvery == 0) {
            // Record 50 of 200 gives 50 * 100 / 200 = 25 percent. A count of 0 never enters the
            // loop, so there is no division by zero, and the largest 16-bit count times 100 still
            // fits an int.
            pProgress->SetProgress((i + 1) * 100 / nCount);
            CString strCount, strText;
            strCount.Format(_T("%d/%d"), i + 1, static_cast<int>(nCount));
            AfxFormatString1(strText, 1925, strCount);
            pProgress->SetStatusText(strText);
        }
        std::unique_ptr<CGarminPacket> pPacket;
        if ((nResult = GetPacketAndAck(pPacket, kRecordSeconds)) != GPS_OK)
            return nResult;
        packets.push_back(std::move(pPacket));
    }
    // The count is seldom an exact multiple of the step, so the bar is brought to its end here.
    if (pProgress) {
        pProgress->SetProgress(100);
        pProgress->SetStatusText(LoadText(1994));
    }
    // The exchange is completed before any decoding, so a bad record found later does not leave
    // the unit in the middle of a transfer.
    if ((nResult = GPSReceiveXferCmplt()) != GPS_OK)
        return nResult;
    if (pProgress)
        pProgress->SetStatusText(LoadText(1490));

    std::vector<std::unique_ptr<CTrack>> tracks;
    // Remembers that a point was lost where a segment break belongs. If B starts a segment but is
    // dropped, the next accepted point C starts it instead, and no line is drawn across the gap.
    bool bBreakPending = false;
    try {
        for (size_t i = 0; i < packets.size(); ++i) {
            const CGarminPacket& packet = *packets[i];
            // The closing packet among the records means fewer came than announced; those before
            // it are still decoded and kept.
            if (packet.GetId() == kGarminPidXferCmplt) {
                LogValueA("CGarmin::ReceiveTracks - transfer completed early", static_cast<DWORD>(i));
                LogValueA("CGarmin::ReceiveTracks - expected", nCount);
                break;
            }
            if (packet.GetId() == kGarminPidTrkHdr) {
                CTrack* pTrack = nullptr;
                if ((nResult = GetTrackFromTrackHeaderPacket(this, packet, &pTrack)) != GPS_OK)
                    return nResult;
                // The points that follow go to the last track in the vector, so each header starts
                // a new destination.
                tracks.emplace_back(pTrack);
                continue;
            }
            if (packet.GetId() != kGarminPidTrkData) {
                LogValueA("CGarmin::ReceiveTracks - bad ID", static_cast<DWORD>(packet.GetId()));
                return GPS_ERROR_BAD_PACKET;
            }
            // Points can come before any header, as from units that send none. They go into a
            // nameless track with the automatic colour.
            if (tracks.empty())
                tracks.push_back(std::make_unique<CTrack>(CString(), CString(), CString(), CString(),
                                                          static_cast<int32_t>(kAutomaticColor)));
            CTrackpoint* pRaw = nullptr;
            bool bNewTrack = false;
            if ((nResult = GetTrackpointFromTrackPacket(this, packet, tracks.back().get(), bNewTrack, &pRaw)) != GPS_OK)
                return nResult;
            std::unique_ptr<CTrackpoint> pPoint(pRaw);
            if (!pPoint) {
                // A record without a position always breaks the track, whether or not it was
                // flagged as a new one.
                bBreakPending = true;
                continue;
            }
            // One point out of range costs that point, not the unit's whole log.
            CString strMessage;
            if (!ValidateLatLon(pPoint->GetLatitude(), pPoint->GetLongitude(), strMessage, kSourceFile, __LINE__)) {
                NoteInvalidTrackpoint(strMessage, *pPoint);
                // An impossible position breaks the track only if this point was to start a
                // segment or a break was already waiting.
                bBreakPending = bBreakPending || bNewTrack;
                continue;
            }
            // The raw pointer stays valid while the vector grows, because growing moves the
            // unique_ptrs and not the tracks they own.
            CTrack* pCurrent = tracks.back().get();
            if (pCurrent->GetPointCount() > 0) {
                const auto* pLast =
                    static_cast<const CTrackpoint*>(pCurrent->GetPoint(__LINE__, pCurrent->GetPointCount() - 1));
                const double dt = pPoint->GetTime() - pLast->GetTime();
                const double d = RadiansToMiles(GetDistance(pLast->GetLatitude(), pLast->GetLongitude(),
                                                            pPoint->GetLatitude(), pPoint->GetLongitude()));
                // A gap of more than an hour or 20 miles starts another track even if the unit
                // marked none. Exactly 3600 seconds stays in the same track, 3601 does not, and a
                // step back in time never splits by itself.
                if (dt > 3600 || d > 20) {
                    tracks.push_back(std::make_unique<CTrack>(*pCurrent, false, false));
                    pCurrent = tracks.back().get();
                    // The point was created for the previous track and has to be moved to the new
                    // one before it is added.
                    pPoint->SetTrack(pCurrent);
                }
            }
            const bool bSegment = bBreakPending ? true : bNewTrack;
            bBreakPending = false;
            CString strError;
            // The track takes the point only when AddPoint succeeds. Until the release below, the
            // unique_ptr still owns it and frees it on refusal or on an exception.
            if (!pCurrent->AddPoint(nullptr, 0, pPoint.get(), bSegment, nCount, true, strError)) {
                NoteInvalidTrackpoint(strError, *pPoint);
                // The refused point may have been the start of a segment, so that duty passes to
                // the next one.
                bBreakPending = bSegment;
                continue;
            }
            pPoint.release();
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CGarmin::ReceiveTracks", e);
        // MFC exceptions are caught by pointer and must be freed with Delete, so the report has to
        // come first.
        e->Delete();
        // An exception must not come back as success: with nResult still GPS_OK, the general
        // program error is returned.
        return nResult != GPS_OK ? nResult : GPS_ERROR_PROGRAM;
    }
    for (auto& pTrack : tracks) {
        // A header without accepted points leaves an empty track, which is freed with the vector
        // and not handed over.
        if (pTrack->GetPointCount() == 0)
            continue;
        // Statistics are brought up to date while the track is still owned here, so the list
        // receives finished tracks.
        pTrack->UpdateStatsEntireTrack(__LINE__, true);
        pTracks->AddTail(pTrack.release());
    }
    return GPS_OK;
}
