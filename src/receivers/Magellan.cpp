// The Magellan connection, its commands, and the Magellan file receivers.
#include "receivers/Magellan.h"

#include "afx/AfxCursor.h"
#include "foundation/Errors.h"
#include "foundation/StringUtils.h"

namespace {

constexpr LPCSTR kSourceFile = "src\\gps\\Magellan";
constexpr LPCSTR kFileSource = "MagellanFile";

} // namespace

CMagellan::CMagellan(CGPSReceiver* pReceiver) : CNMEA(pReceiver)
{
    SetLogging(1);
}

int CMagellan::SendCommand(const char* pszCommand, const char* pszArgument)
{
    if (!m_bPortOpen)
        return GPS_ERROR_PROGRAM;
    CNMEAPacket command(NMEA_PMGNCMD);
    command.SetField(0, pszCommand);
    if (pszArgument)
        command.SetField(1, pszArgument);
    const int nResult = SendPacket(command);
    if (IsSuccess(nResult))
        return GPS_OK;
    LogValueA("SendCommand:", static_cast<DWORD>(nResult));
    LogValueA(pszCommand, static_cast<DWORD>(nResult));
    return nResult;
}

void CMagellan::StoreVersion(const CNMEAPacket& version)
{
    version.GetField(0, m_strProductNumber);
    version.GetField(1, m_strSoftwareVersion);
    version.GetField(2, m_strProductName);
    version.GetField(4, m_strSerialNumber);
}

int CMagellan::FailBegin(int nResult)
{
    CloseSerialPort();
    return nResult;
}

int CMagellan::GPSBeginTransaction()
{
    const int nOpen = CNMEA::GPSBeginTransaction();
    if (nOpen != GPS_OK)
        return nOpen;
    std::unique_ptr<CNMEAPacket> pReply;
    for (int nAttempt = 0; nAttempt < 2 && !pReply; ++nAttempt) {
        const int nSent = SendCommand("VERSION", "2");
        if (nSent != GPS_OK)
            return FailBegin(nSent);
        const int nWait = GetPacketOrTimeout(pReply, 4);
        if (nWait != GPS_OK && nWait != GPS_ERROR_NO_DATA)
            return FailBegin(nWait);
    }
    if (!pReply) {
        LogValueA("GPSBeginTransaction - watchdog expired", 0);
        return FailBegin(GPS_ERROR_NO_DATA);
    }
    if (pReply->GetType() == NMEA_PMGNVER) {
        StoreVersion(*pReply);
        return GPS_OK;
    }
    if (pReply->GetType() != NMEA_PMGNCSM)
        return GPS_OK;

    // The unit acknowledges every sentence: its version follows the acknowledgement, then
    // HANDOFF turns the acknowledgements off.
    LogValueA("GPSBeginTransaction - Handshaking On - Disabling!", 0);
    std::unique_ptr<CNMEAPacket> pVersion;
    int nWait = GetPacketOrTimeout(pVersion, 8);
    if (nWait != GPS_OK || !pVersion || pVersion->GetType() != NMEA_PMGNVER) {
        LogValueA("GPSBeginTransaction - Handshaking On - Error Rx!", static_cast<DWORD>(nWait));
        return FailBegin(GPS_ERROR_RECEIVE);
    }
    const int nSent = SendCommand("HANDOFF", nullptr);
    if (nSent != GPS_OK) {
        LogValueA("GPSBeginTransaction - Handshaking On - Error Tx!", static_cast<DWORD>(nSent));
        return FailBegin(nSent);
    }
    std::unique_ptr<CNMEAPacket> pAck;
    nWait = GetPacketOrTimeout(pAck, 8);
    if (nWait != GPS_OK || !pAck || pAck->GetType() != NMEA_PMGNCSM) {
        LogValueA("GPSBeginTransaction - Handshaking On - Error Ack!", static_cast<DWORD>(nWait));
        return FailBegin(GPS_ERROR_RECEIVE);
    }
    StoreVersion(*pVersion);
    return GPS_OK;
}

int CMagellan::GPSEndTransaction()
{
    return CNMEA::GPSEndTransaction();
}

int CMagellan::GPSGetProductString(CString& strProduct)
{
    CStringUtils::FormatResource(strProduct, 2090, AfxAnsiToString(m_strProductName),
                                 AfxAnsiToString(m_strProductNumber), AfxAnsiToString(m_strSoftwareVersion),
                                 AfxAnsiToString(m_strSerialNumber));
    return GPS_OK;
}

int CMagellan::GPSDelete(int nKind)
{
    static const char* const kWhat[] = {"WAYPOINTS", "ROUTES", "TRACK", "ALL"};
    CWaitCursor wait;
    if (nKind < 0 || nKind > 3) {
        if (ReportAssertion(nKind, 3, kSourceFile, __LINE__))
            ExitCurrentThread(-1);
        return GPS_ERROR_PROGRAM;
    }
    CNMEAPacket command(NMEA_PMGNCMD);
    command.SetField(0, "DELETE");
    command.SetField(1, kWhat[nKind]);
    const int nSent = SendPacket(command);
    if (nSent != GPS_OK)
        return nSent;
    std::unique_ptr<CNMEAPacket> pReply;
    return GetPacketOrTimeout(pReply, 2);
}

bool CMagellanFileGPX::GPSWriteToFile(CTerraDoc* pDoc, CGPSWaypointList* pWaypoints, CGPSRouteList* pRoutes,
                                      CGPSTrackList* pTracks, CGPSGeocacheList* pGeocaches, CString& strError, CString&)
{
    return WriteGPX(pDoc, pWaypoints, pRoutes, pTracks, pGeocaches, strError, true, kFileSource, 899);
}

bool CMagellanFileGPX::GPSReadFromFile(CTerraDoc* pDoc, const GPSReadOptions& options, CString& strError,
                                       CString& strErrorDetails)
{
    return ReadGPX(pDoc, options, strError, strErrorDetails, kFileSource, 976);
}
