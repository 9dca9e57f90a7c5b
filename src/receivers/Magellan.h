#pragma once
// Magellan units: the sentence protocol over a serial line (the connection with its version
// query and handshaking, commands, deleting), and the units that exchange GPX files on their
// card instead.

#include "receivers/NMEA.h"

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

    const std::string& GetProductNumber() const { return m_strProductNumber; }
    const std::string& GetSoftwareVersion() const { return m_strSoftwareVersion; }
    const std::string& GetProductName() const { return m_strProductName; }
    const std::string& GetSerialNumber() const { return m_strSerialNumber; }

private:
    void StoreVersion(const CNMEAPacket& version);
    int FailBegin(int nResult);

    std::string m_strProductNumber;
    std::string m_strSoftwareVersion;
    std::string m_strProductName;
    std::string m_strSerialNumber;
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
