#pragma once
// Magellan units: the sentence protocol over a serial line (the connection with its version
// query and handshaking, commands, deleting), and the units that exchange GPX files on their
// card instead.

#include "receivers/NMEA.h"

#include <utility>
#include <vector>

class CTrackpoint;

class CMagellan : public CNMEA
{
public:
    explicit CMagellan(CGPSReceiver* pReceiver);

    // Opens the line and asks the unit who it is; a unit acknowledging every sentence is
    // told to stop. Every failure closes the line again.
    int GPSBeginTransaction() override;
    int GPSEndTransaction() override;
    int GPSGetProductString(CString& strProduct) override;
    // 0 waypoints, 1 routes, 2 the track, 3 everything.
    int GPSDelete(int nKind) override;

    // A PMGNCMD with the word and its argument (null for none); 1 without an open line.
    int SendCommand(const char* pszCommand, const char* pszArgument);

    // Waypoints and routes. A receive hands out one object a call, null at the end of the
    // unit's list; a route comes without legs: the names it gives wait in the driver until
    // AddReceivedRouteLegs, on the document's thread, looks them up.
    int GPSBeginReceiveWaypoints() override;
    int GPSReceiveWaypoint(CWaypoint** ppWaypoint, int* pWarnings, int nIndex, double dTime) override;
    int GPSSendWaypoint(CWaypoint* pWaypoint, CTerraDoc* pDoc, int nIndex, int bInRoute) override;
    int GPSBeginReceiveRoutes() override;
    int GPSSendRoute(CRoute* pRoute, CTerraDoc* pDoc, int nFirstStep, int nStepCount, CDlgProgress* pProgress) override;
    int GPSReceiveRoutes(CTerraDoc* pDoc, CRoute** ppRoute, int* pWarnings, CDlgProgress* pProgress,
                         int nToken) override;
    // Appends the legs named for a received route; a name the document lacks sets warning 4.
    void AddReceivedRouteLegs(CTerraDoc* pDoc, CRoute* pRoute, int* pWarnings, int nToken);
    // Drops the names of routes that were not taken.
    void ForgetReceivedRoutes() { m_routeNames.clear(); }

    // Tracks: the whole log into new tracks split by name, one point sent a call.
    int ReceiveTracks(CPtrList* pTracks, int* pWarnings, CDlgProgress* pProgress) override;
    int GPSSendTracks(void* pTrackpoint, bool bNewSegment) override;

    // The sentences of the objects and back; null for a sentence that lacks what is needed
    // or holds an invalid position (noted for PositionReport).
    std::unique_ptr<CNMEAPacket> WaypointToPacket(CWaypoint* pWaypoint, CTerraDoc* pDoc);
    CWaypoint* PacketToWaypoint(const CNMEAPacket& sentence, int* pWarnings, double dTime);
    // The PMGNRTE sentences of the route and the PMGNWPL of each leg's waypoint; false for a
    // leg without its waypoint.
    bool RouteToPackets(CRoute* pRoute, CTerraDoc* pDoc, std::vector<std::unique_ptr<CNMEAPacket>>& routeSentences,
                        std::vector<std::unique_ptr<CNMEAPacket>>& waypointSentences);
    std::unique_ptr<CNMEAPacket> TrackpointToPacket(CTrackpoint* pPoint);
    CTrackpoint* PacketToTrackpoint(const CNMEAPacket& sentence, CPtrList* pTracks, const CString& strDefaultName);
    int ReceiveTrackpoint(CPtrList* pTracks, bool& bDone);
    // The symbol field of a code: one byte up to 255, two above; codes the framing cannot
    // carry become the family's default symbol.
    std::string SymbolText(int nCode) const;

    const std::string& GetProductNumber() const { return m_strProductNumber; }
    const std::string& GetSoftwareVersion() const { return m_strSoftwareVersion; }
    const std::string& GetProductName() const { return m_strProductName; }
    const std::string& GetSerialNumber() const { return m_strSerialNumber; }

private:
    void StoreVersion(const CNMEAPacket& version);
    int FailBegin(int nResult);
    // Starts a download with the command; 0 or the command's result.
    int BeginDownload(const char* pszCommand, const char* pszArgument);
    // 23 when a sentence of the running download was dropped for its checksum.
    bool DownloadLostSentence() const;
    // The next sentence of a download of waypoints or track points, as GetPacketOrTimeout
    // with 2 seconds; one too long to be read is left out (noted once) as a record whose
    // values were refused, and the wait goes on.
    int GetRecordSentence(std::unique_ptr<CNMEAPacket>& pSentence);
    // After a time-out of the running download: when the unit had sent sentences of it, the
    // error box names the silence and what had come (text nTextId) instead of no data at all.
    void NoteSilenceInDownload(UINT nTextId);
    // Fields 0 to 3 as a position; false (noted once) when they do not make a valid one.
    bool ReadPosition(const CNMEAPacket& sentence, double& dLatitude, double& dLongitude);

    std::string m_strProductNumber;
    std::string m_strSoftwareVersion;
    std::string m_strProductName;
    std::string m_strSerialNumber;
    std::vector<std::pair<CRoute*, std::vector<CString>>> m_routeNames;
    // The bad-checksum count when the running download began.
    int m_nBadChecksumsBefore = 0;
    // What the running download has taken: sentences, and the objects handed out.
    int m_nDownloadSentences = 0;
    int m_nDownloadObjects = 0;
};

// Magellan units set to exchange files: sending writes a GPX 1.0 file the user names,
// receiving reads the GPX files the user picks.
class CMagellanFileGPX : public CMagellan
{
public:
    explicit CMagellanFileGPX(CGPSReceiver* pReceiver) : CMagellan(pReceiver) {}
    bool GPSWriteToFile(CTerraDoc* pDoc, CGPSWaypointList* pWaypoints, CGPSRouteList* pRoutes, CGPSTrackList* pTracks,
                        CGPSGeocacheList* pGeocaches, CString& strError, CString& strErrorDetails) override;
    bool GPSReadFromFile(CTerraDoc* pDoc, const GPSReadOptions& options, CString& strError,
                         CString& strErrorDetails) override;
};
